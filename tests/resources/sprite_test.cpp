/*
 * Tests sprites from several sides: the sprites section round trip through WriteSpritesSection and
 * LoadSprites, name lookups in the global sprite table, version handling in sprite, image and mask
 * records, frame indices that wrap, and collision masks built from bitmaps. TwoFrameSprite and
 * MaskWithBits build sprites whose frames, bits and boxes all differ, so a field read into the
 * wrong place would show. Picture draws a mask as rows of '#' and '.', so a whole mask can be
 * compared as one string. CreateFromBitmap, MergeBitmap and BuildMasks are exercised with
 * different box modes, shapes and tolerances to check the bits and boxes they produce.
 */
#include <gtest/gtest.h>

#include "core/resources/image_record.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "core/resources/resource_table.h"
#include "core/resources/sprite_mask.h"
#include "tests/support/fixtures/resource_fixtures.h"
#include "tests/support/resource_writers.h"

namespace {

// The box is set as given and not derived from the bits, so a test can tell a loaded box from one
// the loader recomputed.
std::unique_ptr<TMask> MaskWithBits(int32_t w, int32_t h, RBoundingBox box,
                                    std::vector<std::pair<int, int>> solid) {
  auto m = std::make_unique<TMask>();
  m->Allocate(w, h);
  m->bbox = box;
  for (auto [x, y] : solid) m->SetBit(x, y, true);
  return m;
}

// The two masks have boxes {1, 0, 2, 1} and {0, 2, 3, 2}, whose union is {0, 0, 3, 2}; only a
// sprite with separate masks gets the second mask.
std::shared_ptr<CSprite> TwoFrameSprite(bool separate) {
  auto sp = std::make_shared<CSprite>();
  sp->xorigin = 3;
  sp->yorigin = -2;
  sp->frame_count = 2;
  sp->frames.push_back(PatternBitmap(4, 3, 0x80000000));
  sp->frames.push_back(PatternBitmap(4, 3, 0xFF102030));
  sp->separate_masks = separate;
  sp->masks.push_back(MaskWithBits(4, 3, {1, 0, 2, 1}, {{1, 0}, {2, 1}}));
  if (separate) sp->masks.push_back(MaskWithBits(4, 3, {0, 2, 3, 2}, {{0, 2}, {3, 2}}));
  return sp;
}

// The check that nothing is left in the stream runs even when the load fails, so a reader that
// stops short of the section's end is reported as well.
bool LoadSpriteSection(const std::vector<WEntry<CSprite>>& entries) {
  CStream s;
  WriteSpritesSection(s, entries);
  Rewind(s);
  bool ok = LoadSprites(s);
  EXPECT_EQ(s.Remaining(), 0u);
  return ok;
}

}  // namespace

TEST(SpriteSection, RoundTripKeepsFramesMasksAndNames) {
  auto sep = TwoFrameSprite(true);
  auto shared = TwoFrameSprite(false);
  ASSERT_TRUE(LoadSpriteSection({{true, "spr_sep", sep},
                                 {false, "", nullptr},
                                 {true, "spr_shared", shared},
                                 {true, "spr_empty", std::make_shared<CSprite>()}}));
  // The count of 4 includes the absent slot at index 1.
  ASSERT_EQ(SpriteTable().Count(), 4);

  CSprite* a = GetSprite(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->xorigin, 3);
  EXPECT_EQ(a->yorigin, -2);
  ASSERT_EQ(a->frame_count, 2);
  for (int f = 0; f < 2; ++f)
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(a->frames[f]->Pixel(x, y), sep->frames[f]->Pixel(x, y));
  ASSERT_EQ(a->masks.size(), 2u);
  // The second mask keeps its own bits: (3, 2) is set and (1, 0), which only the first mask has,
  // is not.
  EXPECT_TRUE(a->masks[1]->Bit(3, 2));
  EXPECT_FALSE(a->masks[1]->Bit(1, 0));
  EXPECT_EQ(a->masks[1]->bbox, (RBoundingBox{0, 2, 3, 2}));
  // Separate masks: the union of the frames' boxes.
  EXPECT_EQ(a->bbox, (RBoundingBox{0, 0, 3, 2}));
  // One texture slot per frame, each -1 until a texture is made.
  EXPECT_EQ(a->textures, (std::vector<int32_t>{-1, -1}));

  CSprite* c = GetSprite(2);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->separate_masks);
  ASSERT_EQ(c->masks.size(), 1u);
  // With a single shared mask, the sprite's box is that mask's box.
  EXPECT_EQ(c->bbox, (RBoundingBox{1, 0, 2, 1}));

  CSprite* e = GetSprite(3);
  EXPECT_EQ(e->frame_count, 0);
  EXPECT_TRUE(e->masks.empty());
  // A sprite with no frames still reports a size of 1 by 1, and its box stays the default.
  EXPECT_EQ(e->GetWidth(), 1);
  EXPECT_EQ(e->GetHeight(), 1);
  EXPECT_EQ(e->bbox, RBoundingBox{});
}

TEST(SpriteSection, TableNamesAndLookups) {
  // Two entries share the name "player" around an absent slot.
  ASSERT_TRUE(LoadSpriteSection({{true, "player", TwoFrameSprite(false)},
                                 {false, "", nullptr},
                                 {true, "player", TwoFrameSprite(false)}}));
  EXPECT_FALSE(SpriteExists(1));
  EXPECT_EQ(GetSprite(1), nullptr);
  EXPECT_EQ(GetSpriteName(1), "<undefined>");
  // Index 3 lies past the table and -1 is negative; both give the same undefined name as an absent
  // slot.
  EXPECT_EQ(GetSpriteName(3), "<undefined>");
  EXPECT_EQ(GetSpriteName(-1), "<undefined>");
  EXPECT_EQ(GetSprite(3), nullptr);
  EXPECT_EQ(FindSpriteByName("player"), 0);
  // Lookups are case-sensitive.
  EXPECT_EQ(FindSpriteByName("Player"), -1);

  // A new section replaces the old table entirely.
  ASSERT_TRUE(LoadSpriteSection({}));
  EXPECT_EQ(SpriteTable().Count(), 0);
  EXPECT_EQ(FindSpriteByName("player"), -1);
}

TEST(SpriteSection, WrongRecordVersionStopsTheSection) {
  std::vector<uint8_t> rec = BytesOf([](CStream& s) { WriteSpriteRecord(s, *TwoFrameSprite(false)); });
  // Only the first byte of the record is changed, which the existing comment gives as version 799.
  rec[0] = 0x1F;  // version 799
  CStream s = SectionWithRecord(rec);
  EXPECT_FALSE(LoadSprites(s));
  // A sound record inside a section that carries version 700 is refused just the same.
  CStream wrong_section = SectionWithRecord(BytesOf([](CStream& s) { WriteSpriteRecord(s, CSprite()); }), 700);
  EXPECT_FALSE(LoadSprites(wrong_section));
}

TEST(SpriteFrames, IndexWrapsBothWaysAndSharedMaskServesEveryFrame) {
  CSprite sp;
  sp.frame_count = 3;
  for (int i = 0; i < 3; ++i) sp.frames.push_back(PatternBitmap(2, 2, 0));
  sp.masks.push_back(std::make_unique<TMask>());
  // Indices wrap with a positive remainder: with 3 frames, -1 gives 2, 7 gives 1 and -4 gives 2.
  EXPECT_EQ(sp.SelectFrame(-1), 2);
  EXPECT_EQ(sp.SelectFrame(7), 1);
  EXPECT_EQ(sp.SelectFrame(-4), 2);
  // Without separate masks, the one mask serves every frame.
  EXPECT_EQ(sp.MaskForFrame(2), sp.masks[0].get());
  sp.separate_masks = true;
  sp.masks.push_back(std::make_unique<TMask>());
  sp.masks.push_back(std::make_unique<TMask>());
  // With separate masks, frame -1 wraps to 2 and takes the third mask.
  EXPECT_EQ(sp.MaskForFrame(-1), sp.masks[2].get());

  CSprite none;
  // With no frames there is no valid index, so -1 and null come back.
  EXPECT_EQ(none.SelectFrame(0), -1);
  EXPECT_EQ(none.MaskForFrame(0), nullptr);
}

// An image record of version 710 is refused after reading just its 4-byte version, which leaves
// the two following integers unread.
TEST(ImageRecord, OtherVersionConsumesOnlyItsVersion) {
  CStream s;
  s.WriteInteger(710);
  s.WriteInteger(5);
  s.WriteInteger(5);
  Rewind(s);
  TBitmap32 b;
  EXPECT_FALSE(ReadImageRecord(s, b));
  EXPECT_EQ(s.Position(), 4u);
}

TEST(ImageRecord, ExtraBlockBytesAreSkippedAndZeroSizeHasNoBlock) {
  CStream s;
  // First record: version 800, a 1 by 1 size and a block of 8 bytes, of which only the first 4 are
  // the pixel.
  s.WriteInteger(800);
  s.WriteInteger(1);
  s.WriteInteger(1);
  s.WriteInteger(8);
  uint8_t px[8] = {0x11, 0x22, 0x33, 0x44, 9, 9, 9, 9};
  s.WriteBytes(px, 8);
  // Second record: version 800, a width of 0 and a height of 7, with no block following; the
  // stream must then be used up.
  s.WriteInteger(800);
  s.WriteInteger(0);
  s.WriteInteger(7);
  Rewind(s);
  TBitmap32 b;
  ASSERT_TRUE(ReadImageRecord(s, b));
  EXPECT_EQ(b.Pixel(0, 0), 0x44332211u);
  ASSERT_TRUE(ReadImageRecord(s, b));
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(s.Remaining(), 0u);
}

TEST(MaskRecord, OtherVersionLeavesTheMaskEmptyAndTheSpriteGoesOn) {
  CStream s;
  // A sprite record with one frame, then false and a mask record of version 700; the sprite still
  // loads and keeps one empty mask.
  s.WriteInteger(800);  // sprite
  s.WriteInteger(0);
  s.WriteInteger(0);
  s.WriteInteger(1);  // one frame
  WriteImageRecord(s, *PatternBitmap(2, 2, 0xFF000000));
  s.WriteBoolean(false);
  s.WriteInteger(700);  // a mask of another version: nothing more is read
  Rewind(s);
  CSprite sp;
  ASSERT_TRUE(sp.LoadFromStream(s));
  ASSERT_EQ(sp.masks.size(), 1u);
  EXPECT_EQ(sp.masks[0]->width, 0);
  EXPECT_EQ(sp.bbox, RBoundingBox{});
}

TEST(MaskRecord, ZeroWidthWithHugeHeightReadsAtOnce) {
  // A mask of width 0 but the largest int32 height, followed by four zero integers: it reads
  // without an allocation sized by the height and leaves nothing in the stream.
  CStream s;
  s.WriteInteger(800);
  s.WriteInteger(0);
  s.WriteInteger(0x7FFFFFFF);
  for (int i = 0; i < 4; ++i) s.WriteInteger(0);
  Rewind(s);
  TMask m;
  m.LoadFromStream(s);
  EXPECT_TRUE(m.Empty());
  EXPECT_FALSE(m.Bit(0, 5));
  EXPECT_EQ(s.Remaining(), 0u);
}

// Masks built from frames.
namespace {

// Fills every pixel with the value 0xFF000000.
TBitmap32 Opaque(int32_t w, int32_t h) {
  TBitmap32 b;
  b.SetSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixel(x, y, 0xFF000000);
  return b;
}

// One line per row, '#' for a set bit and '.' for a clear one.
std::string Picture(const TMask& m) {
  std::string out;
  for (int32_t y = 0; y < m.height; ++y) {
    for (int32_t x = 0; x < m.width; ++x) out += m.Bit(x, y) ? '#' : '.';
    out += '\n';
  }
  return out;
}

}  // namespace

TEST(MaskBuild, EllipseAndDiamondAreStrictInsideTheBox) {
  TBitmap32 four = Opaque(4, 4);
  // With shape 2 on a 4 by 4 image, the corners are left out.
  TMask ellipse = TMask::CreateFromBitmap(&four, 1, {}, 2, 0);
  EXPECT_EQ(Picture(ellipse), ".##.\n####\n####\n.##.\n");
  TBitmap32 three = Opaque(3, 3);
  TMask diamond = TMask::CreateFromBitmap(&three, 1, {}, 3, 0);
  EXPECT_EQ(Picture(diamond), ".#.\n###\n.#.\n");
  // With second argument 2 the box {1, 1, 5, 1} is clipped to the 3-pixel width, giving {1, 1, 2,
  // 1} and filling only that row's pixels inside it.
  TMask rect = TMask::CreateFromBitmap(&three, 2, {1, 1, 5, 1}, 1, 0);
  EXPECT_EQ(Picture(rect), "...\n.##\n...\n");
  EXPECT_EQ(rect.bbox, (RBoundingBox{1, 1, 2, 1}));
  // Shape 9 sets no bits at all.
  TMask unknown = TMask::CreateFromBitmap(&three, 1, {}, 9, 0);
  EXPECT_EQ(Picture(unknown), "...\n...\n...\n");
}

TEST(MaskBuild, AutomaticBoxFollowsAlphaAboveTheTolerance) {
  TBitmap32 b;
  b.SetSize(10, 8);
  // Only one pixel has a non-zero value, 0x01000000; with tolerance 0 the automatic box shrinks to
  // that pixel.
  b.SetPixel(5, 7, 0x01000000);
  TMask m = TMask::CreateFromBitmap(&b, 0, {}, 0, 0);
  EXPECT_EQ(m.bbox, (RBoundingBox{5, 7, 5, 7}));
  EXPECT_TRUE(m.Bit(5, 7));
  // With tolerance 1 that pixel no longer counts, and the box comes out as {9, 7, 0, 0}, its far
  // corner lying before its near one.
  TMask clear = TMask::CreateFromBitmap(&b, 0, {}, 0, 1);
  EXPECT_EQ(clear.bbox, (RBoundingBox{9, 7, 0, 0}));
  EXPECT_EQ(Picture(clear).find('#'), std::string::npos);

  TBitmap32 big = Opaque(32, 32);
  // A given box larger than the 32 by 32 image is clipped to 0..31 on both axes.
  TMask clipped = TMask::CreateFromBitmap(&big, 2, {-5, -5, 100, 100}, 0, 0);
  EXPECT_EQ(clipped.bbox, (RBoundingBox{0, 0, 31, 31}));

  // A null bitmap gives a mask of width 0 with the default box.
  TMask none = TMask::CreateFromBitmap(nullptr, 1, {}, 1, 0);
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.bbox, RBoundingBox{});

  // An image without pixels has a box outside itself; nothing is read there.
  TBitmap32 empty;
  TMask from_empty = TMask::CreateFromBitmap(&empty, 0, {}, 0, 0);
  EXPECT_EQ(from_empty.width, 0);
}

TEST(MaskBuild, MergingOrsPreciseBitsAndFillsTheWidenedBoxForRectangles) {
  TBitmap32 a, b;
  a.SetSize(4, 2);
  b.SetSize(4, 2);
  a.SetPixel(0, 0, 0xFF000000);
  b.SetPixel(3, 1, 0xFF000000);
  TMask precise = TMask::CreateFromBitmap(&a, 0, {}, 0, 0);
  // Precise masks (shape 0) OR the bits of both frames and widen the box to cover both pixels.
  precise.MergeBitmap(&b, 0, {}, 0, 0);
  EXPECT_EQ(Picture(precise), "#...\n...#\n");
  EXPECT_EQ(precise.bbox, (RBoundingBox{0, 0, 3, 1}));

  // With rectangle masks (shape 1), merging fills the whole widened box, here all 4 by 2 pixels.
  TMask rect = TMask::CreateFromBitmap(&a, 0, {}, 1, 0);
  rect.MergeBitmap(&b, 0, {}, 1, 0);
  EXPECT_EQ(Picture(rect), "####\n####\n");
}

TEST(MaskBuild, SpriteBuildsOneMaskOrOnePerFrame) {
  CSprite sp;
  sp.frame_count = 2;
  sp.frames.push_back(std::make_unique<TBitmap32>());
  sp.frames.push_back(std::make_unique<TBitmap32>());
  sp.frames[0]->SetSize(4, 4);
  sp.frames[1]->SetSize(4, 4);
  sp.frames[0]->SetPixel(1, 1, 0xFF000000);
  sp.frames[1]->SetPixel(2, 3, 0xFF000000);
  // One shared mask: the box spans both frames' pixels, (1, 1) and (2, 3).
  sp.BuildMasks(false, 0, {}, 0, 0);
  ASSERT_EQ(sp.masks.size(), 1u);
  EXPECT_EQ(sp.bbox, (RBoundingBox{1, 1, 2, 3}));
  // One mask per frame: the first frame's mask lacks the second frame's pixel, while the sprite's
  // box is still the union.
  sp.BuildMasks(true, 0, {}, 0, 0);
  ASSERT_EQ(sp.masks.size(), 2u);
  EXPECT_FALSE(sp.masks[0]->Bit(2, 3));
  EXPECT_EQ(sp.bbox, (RBoundingBox{1, 1, 2, 3}));
}
