// Sprites and backgrounds made at run time: image files, GIF frames, sprite
// and background files (good and bad), frame operations and the table.
#include <gtest/gtest.h>

#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "core/resources/resource_table.h"
#include "graphics/bitmap.h"
#include "tests/support/fixtures/image_files.h"
#include "tests/support/fixtures/sprite_fixtures.h"
#include "tests/support/resource_writers.h"

using spritetest::BytesOf;
using spritetest::ScratchFolder;
using spritetest::Solid;
using spritetest::WriteFile;

namespace {

// Colours are ARGB with full alpha in the top byte.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// Two frames 4 x 3: blue with one transparent pixel at (0, 0), and green.
std::vector<uint8_t> TwoFrameSpriteFile(const WSpriteFileMask& mask) {
  CSprite s;
  s.xorigin = 2;
  s.yorigin = -1;
  s.frames.push_back(Solid(4, 3, kBlue));
  // Pixel (0,0) becomes fully transparent black, the one transparent pixel in the file.
  s.frames[0]->SetPixel(0, 0, 0x00000000u);
  s.frames.push_back(Solid(4, 3, kGreen));
  s.frame_count = 2;
  // BytesOf runs the writer on a fresh CStream and returns its bytes; mask chooses the mask
  // settings that are written with the sprite.
  return BytesOf([&](CStream& out) { WriteSpriteFile(out, s, mask); });
}

// One sprite with a frame, to see whether a failed load touched it.
void GiveOneFrame(CSprite& s) {
  // Clear first, so the sprite holds exactly one 2 x 2 red frame and xorigin 7, the values the
  // failed-load checks compare against.
  s.Clear();
  s.frames.push_back(Solid(2, 2, kRed));
  s.frame_count = 1;
  s.xorigin = 7;
}

// The bytes of a single integer as CStream writes it; used as a file holding only a magic number.
std::vector<uint8_t> Int32(int32_t v) {
  return BytesOf([&](CStream& out) { out.WriteInteger(v); });
}

// A PNG file of the bitmap.
std::string WritePng(const std::string& folder, const std::string& name, const TBitmap32& b) {
  const std::string path = folder + "/" + name;
  // EXPECT rather than ASSERT: a failed save marks the test failed but still returns the path, and
  // the later load then fails.
  EXPECT_TRUE(b.SaveToFile(path));
  return path;
}

}  // namespace

TEST(SpriteFile, ReadsFramesOriginAndBuildsMasksFromItsSettings) {
  const std::string dir = ScratchFolder("sprite_file_good");
  WSpriteFileMask mask;
  mask.shape = 1;  // the whole box
  mask.separate = true;
  mask.box_mode = 2;  // a given rectangle
  mask.box = {1, 0, 2, 1};
  const std::string file = WriteFile(dir, "two.vtspr", TwoFrameSpriteFile(mask));
  CSprite s;
  // ASSERT stops the test here, so the later lines never index frames or masks that were not
  // loaded.
  ASSERT_TRUE(s.LoadFromSpriteFile(file));
  ASSERT_EQ(s.frame_count, 2);
  EXPECT_EQ(s.xorigin, 2);
  EXPECT_EQ(s.yorigin, -1);
  EXPECT_TRUE(s.separate_masks);
  ASSERT_EQ(s.masks.size(), 2u);
  // The box comes in the order left, right, bottom, top.
  EXPECT_EQ(s.bbox, (RBoundingBox{1, 0, 2, 1}));
  // Frame 1 is solid green, so the bits come from the box and not from the pixels: column 2 lies
  // inside, column 3 outside.
  EXPECT_TRUE(s.masks[1]->Bit(2, 1));
  EXPECT_FALSE(s.masks[1]->Bit(3, 1));
  // The transparent pixel took its neighbour's colour and kept alpha 0.
  EXPECT_EQ(s.frames[0]->Pixel(0, 0), 0x000000FFu);
  // (3,2) is the last pixel of the 4 x 3 frame.
  EXPECT_EQ(s.frames[1]->Pixel(3, 2), kGreen);
  // Through the table, with a path in the game's own form.
  const int32_t before = SpriteTable().Count();
  // The backslash and the upper-case TWO differ from the written two.vtspr, yet the load succeeds.
  const int32_t index = AddSpriteFromSpriteFile(dir + "\\TWO.vtspr");
  // A new sprite is appended, so its index equals the count taken before.
  ASSERT_EQ(index, before);
  EXPECT_EQ(GetSpriteName(index), "__newsprite" + std::to_string(index));
  EXPECT_EQ(GetSprite(index)->frame_count, 2);
}

TEST(SpriteFile, BadFilesGiveFalseAndLeaveTheSpriteAsTheFormatSays) {
  const std::string dir = ScratchFolder("sprite_file_bad");
  std::vector<uint8_t> version700 = BytesOf([](CStream& out) {
    CStream block;
    block.WriteInteger(700);
    out.WriteInteger(1234321);
    out.WriteCompressedStream(block);
  });
  std::vector<uint8_t> huge_count = BytesOf([](CStream& out) {
    CStream block;
    // After version 800, three more integers end with 0x7FFFFFFF, far more frames than the block
    // holds.
    for (int32_t v : {800, 0, 0, 0x7FFFFFFF}) block.WriteInteger(v);
    out.WriteInteger(1234321);
    out.WriteCompressedStream(block);
  });
  std::vector<uint8_t> not_zlib = Int32(1234321);
  // The right magic, then bytes that are not a zlib stream.
  for (uint8_t b : {8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}) not_zlib.push_back(b);
  std::vector<uint8_t> good = TwoFrameSpriteFile({});
  // Dropping the last 5 bytes cuts the compressed data short.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 5);
  std::vector<uint8_t> cut_block = good;
  cut_block[7] = 0x7F;  // compressed length larger than what follows
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool cleared;  // the magic matched and the block inflated
  } cases[] = {
      {"empty", {}, false},
      {"wrong magic", Int32(1234322), false},
      {"block not zlib", not_zlib, false},
      {"truncated zlib", truncated, false},
      {"block longer than the file", cut_block, false},
      {"version 700", version700, true},
      {"frame count beyond the data", huge_count, true},
  };
  // Each case starts from the same one-frame sprite and rewrites bad.vtspr.
  for (const Case& c : cases) {
    CSprite s;
    GiveOneFrame(s);
    const std::string file = WriteFile(dir, "bad.vtspr", c.bytes);
    EXPECT_FALSE(s.LoadFromSpriteFile(file)) << c.name;
    // A failure before the block inflates leaves frame_count 1 and xorigin 7; a later failure
    // leaves the sprite cleared to 0 frames and origin 0.
    EXPECT_EQ(s.frame_count, c.cleared ? 0 : 1) << c.name;
    // In both outcomes the frame list and frame_count must agree.
    EXPECT_EQ(s.frames.size(), size_t(s.frame_count)) << c.name;
    EXPECT_EQ(s.xorigin, c.cleared ? 0 : 7) << c.name;
  }
  CSprite s;
  EXPECT_FALSE(s.LoadFromSpriteFile(dir + "/missing.vtspr"));
  const int32_t count = SpriteTable().Count();
  // On a failed load the table returns -1 and adds no slot.
  EXPECT_EQ(AddSpriteFromSpriteFile(WriteFile(dir, "v700.vtspr", version700)), -1);
  EXPECT_EQ(SpriteTable().Count(), count);
}

TEST(SpriteFile, FramesWithoutPixelsGetEmptyMasks) {
  // Frames of 0 x 0 and a negative size: masks over them must not read pixels.
  for (bool separate : {true, false}) {
    CSprite s;
    // Create() with no size gives a frame of 0 x 0.
    s.frames.push_back(TBitmap32::Create());
    s.frames.push_back(Solid(3, 3, kRed));
    s.frames.push_back(TBitmap32::CreateSized(-5, 4));
    s.frame_count = 3;
    WSpriteFileMask mask;
    mask.separate = separate;
    CSprite loaded;
    // Loads from bytes in memory, so no file is written.
    ASSERT_TRUE(loaded.LoadFromSpriteFileBytes(BytesOf([&](CStream& out) { WriteSpriteFile(out, s, mask); })));
    ASSERT_EQ(loaded.frame_count, 3);
    // Separate masks give one per frame; otherwise there is a single shared mask.
    EXPECT_EQ(loaded.masks.size(), separate ? 3u : 1u);
    // One shared mask takes the size of frame 0, here none.
    EXPECT_EQ(loaded.CollidesWithPoint(1, {0, 0, 2, 2}, 0, 0, 1, 1, 0, 1, 1), separate);
    EXPECT_FALSE(loaded.CollidesWithPoint(0, {0, 0, 2, 2}, 0, 0, 1, 1, 0, 1, 1));
  }
  CSprite none;
  none.LoadFromBitmap(nullptr, true, true, 0, 0);  // no bitmap: one empty frame
  EXPECT_EQ(none.frame_count, 1);
  EXPECT_EQ(none.GetWidth(), 0);
}

TEST(BackgroundFile, ReadsTheImageAndRejectsBadFiles) {
  const std::string dir = ScratchFolder("background_file");
  CBackground source;
  source.image = Solid(3, 2, kRed);
  // Pixel (1,1) becomes 0, fully transparent.
  source.image->SetPixel(1, 1, 0);
  CBackground b;
  ASSERT_TRUE(b.LoadFromBackgroundFile(
      WriteFile(dir, "good.vtbck", BytesOf([&](CStream& out) { WriteBackgroundFile(out, source); }))));
  ASSERT_EQ(b.GetWidth(), 3);
  EXPECT_EQ(b.image->Pixel(1, 1), 0x00FF0000u);  // bled, still transparent
  EXPECT_EQ(b.image->Pixel(2, 0), kRed);

  std::vector<uint8_t> version800 = BytesOf([](CStream& out) {
    CStream block;
    block.WriteInteger(800);
    out.WriteInteger(1234321);
    out.WriteCompressedStream(block);
  });
  // The later integers describe an image far larger than the bytes that follow, of which there are
  // none.
  std::vector<uint8_t> short_image = BytesOf([](CStream& out) {
    CStream block;
    block.WriteInteger(710);
    block.WriteBoolean(false);
    for (int i = 0; i < 6; ++i) block.WriteInteger(0);
    for (int32_t v : {800, 30000, 30000, 16}) block.WriteInteger(v);
    out.WriteInteger(1234321);
    out.WriteCompressedStream(block);
  });
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool cleared;
  } cases[] = {
      {"wrong magic", Int32(7), false},
      {"version 800", version800, true},
      {"image larger than the data", short_image, true},
  };
  for (const Case& c : cases) {
    // Each case starts from a 2 x 2 image, so a failure that does not clear the background keeps
    // width 2.
    b.FillColor(2, 2, 0x0000FF);
    EXPECT_FALSE(b.LoadFromBackgroundFile(WriteFile(dir, "bad.vtbck", c.bytes))) << c.name;
    EXPECT_EQ(b.GetWidth(), c.cleared ? 0 : 2) << c.name;
  }
  const int32_t count = BackgroundTable().Count();
  // A missing file gives -1 and leaves the table's count unchanged.
  EXPECT_EQ(AddBackgroundFromBackgroundFile(dir + "/missing.vtbck"), -1);
  EXPECT_EQ(BackgroundTable().Count(), count);
}

TEST(SpriteImageFile, StripsAreCutIntoWholeFrames) {
  const std::string dir = ScratchFolder("strip");
  // 100 columns cut into 3 frames give 33 each, 99 columns in all, so column 99 is left over.
  auto strip = Solid(100, 4, kRed);
  // Column 33 is the first column of frame 1, so frame 1 starts green.
  for (int32_t y = 0; y < 4; ++y) strip->SetPixel(33, y, kGreen);  // first column of frame 1
  const std::string file = WritePng(dir, "strip.png", *strip);
  CSprite s;
  ASSERT_TRUE(s.LoadFromImageFile(file, 3, false, false, 5, 6));
  ASSERT_EQ(s.frame_count, 3);
  for (auto& f : s.frames) EXPECT_EQ(f->Width(), 33);  // column 99 is dropped
  EXPECT_EQ(s.frames[1]->Pixel(0, 0), kGreen);
  EXPECT_EQ(s.frames[0]->Pixel(32, 0), kRed);
  EXPECT_EQ(s.xorigin, 5);
  EXPECT_EQ(s.yorigin, 6);
  // 32 and 3 are the last column and row of a 33 x 4 frame: the whole frame is opaque.
  EXPECT_EQ(s.bbox, (RBoundingBox{0, 0, 32, 3}));
  // A count of 0 gives one frame of the whole image.
  ASSERT_TRUE(s.LoadFromImageFile(file, 0, false, false, 0, 0));
  ASSERT_EQ(s.frame_count, 1);
  EXPECT_EQ(s.GetWidth(), 100);
  // More frames than columns: frames without pixels, which draw nothing
  // and meet nothing.
  ASSERT_TRUE(s.LoadFromImageFile(file, 101, false, false, 0, 0));
  EXPECT_EQ(s.frame_count, 101);
  for (auto& f : s.frames) EXPECT_TRUE(f->Empty());
  EXPECT_EQ(s.GetWidth(), 0);
  EXPECT_EQ(s.GetTexture(3), -1);
  EXPECT_FALSE(s.CollidesWithPoint(0, s.bbox, 0, 0, 1, 1, 0, 0, 0));
  // A count no strip could hold is refused.
  EXPECT_FALSE(s.LoadFromImageFile(file, 10001, false, false, 0, 0));
  EXPECT_EQ(s.frame_count, 0);
  // A file that is no image: false, the sprite cleared.
  const std::string junk = WriteFile(dir, "junk.png", {1, 2, 3, 4, 5, 6, 7, 8});
  GiveOneFrame(s);
  EXPECT_FALSE(s.LoadFromImageFile(junk, 1, false, false, 0, 0));
  EXPECT_EQ(s.frame_count, 0);
}

TEST(SpriteImageFile, RemoveBackMakesTheBottomLeftColourTransparent) {
  const std::string dir = ScratchFolder("remove_back");
  // A 6 x 5 blue image with a red 2 x 2 block at x 2 to 3 and y 1 to 2.
  auto image = Solid(6, 5, kBlue);
  for (int32_t y = 1; y < 3; ++y)
    for (int32_t x = 2; x < 4; ++x) image->SetPixel(x, y, kRed);
  image->SetPixel(5, 0, 0xFF0000FEu);  // nearly the corner colour: stays
  const std::string file = WritePng(dir, "figure.png", *image);
  CSprite s;
  ASSERT_TRUE(s.LoadFromImageFile(file, 1, true, false, 0, 0));
  const TBitmap32& f = *s.frames[0];
  EXPECT_EQ(f.Pixel(2, 1), kRed);
  EXPECT_EQ(f.Pixel(5, 0), 0xFF0000FEu);
  // (0,4) is the bottom-left corner, so its blue is the colour removed.
  EXPECT_EQ(f.Pixel(0, 4) >> 24, 0u);
  // Transparent pixels took a neighbour's colour: red beside the figure.
  EXPECT_EQ(f.Pixel(1, 1), 0x00FF0000u);
  // The mask follows the opaque pixels.
  EXPECT_EQ(s.bbox, (RBoundingBox{2, 0, 5, 2}));
  CBackground b;
  ASSERT_TRUE(b.LoadFromImageFile(file, true, false));
  EXPECT_EQ(b.image->Pixel(0, 4) >> 24, 0u);
  EXPECT_EQ(b.image->Pixel(2, 2), kRed);
}

TEST(SpriteImageFile, GifFramesAreComposedOverTheFillColourWhateverTheExtensionCase) {
  const std::string dir = ScratchFolder("gif");
  const std::string file =
      WriteFile(dir, "ANIM.GIF", std::vector<uint8_t>(kAnimatedGif, kAnimatedGif + sizeof(kAnimatedGif)));
  CSprite s;
  ASSERT_TRUE(s.LoadFromImageFile(file, 1, false, false, 0, 0));  // the frame count is ignored
  ASSERT_EQ(s.frame_count, 3);
  EXPECT_EQ(s.frames[0]->Pixel(3, 3), kRed);
  // Frame 0 is kept: frame 1's transparent pixel shows it.
  EXPECT_EQ(s.frames[1]->Pixel(2, 2), kRed);
  EXPECT_EQ(s.frames[1]->Pixel(3, 3), kBlue);
  EXPECT_EQ(s.frames[1]->Pixel(0, 0), kRed);
  // Frame 1 is disposed: frame 2 lies on the fill colour, opaque.
  EXPECT_EQ(s.frames[2]->Pixel(0, 0), kGreen);
  EXPECT_EQ(s.frames[2]->Pixel(3, 3), 0xFF408000u);
  // With remove back the fill colour in the bottom-left corner goes.
  ASSERT_TRUE(s.LoadFromImageFile(file, 1, true, false, 0, 0));
  EXPECT_EQ(s.frames[2]->Pixel(3, 3) >> 24, 0u);
  EXPECT_EQ(s.frames[2]->Pixel(0, 0), kGreen);
}

TEST(SpriteFrames, SelectionWrapsAndEmptySpritesDoNothing) {
  CSprite s;
  // A sprite without frames reports a size of 1 x 1.
  EXPECT_EQ(s.GetWidth(), 1);
  EXPECT_EQ(s.GetHeight(), 1);
  EXPECT_EQ(s.GetTexture(0), -1);
  EXPECT_EQ(s.bbox, RBoundingBox{});
  EXPECT_FALSE(s.CollidesWithPoint(0, {0, 0, 10, 10}, 0, 0, 1, 1, 0, 0, 0));
  EXPECT_EQ(s.GetFrameBitmap32(0), nullptr);
  for (uint32_t c : {kRed, kGreen, kBlue}) s.frames.push_back(Solid(2, 2, c));
  s.frame_count = 3;
  // With false, one mask is shared by all frames.
  s.BuildMasks(false, 0, {}, 0, 0);
  s.textures = {-5, -6, -7};  // stand-ins: only selection is looked at
  // Selection wraps modulo the 3 textures: -1 gives index 2, 7 gives 1 and -4 gives 2.
  EXPECT_EQ(s.GetTexture(-1), -7);
  EXPECT_EQ(s.GetTexture(7), -6);
  EXPECT_EQ(s.GetTexture(-4), -7);
  // Masks shared: every index tests mask 0.
  EXPECT_EQ(s.MaskForFrame(2), s.masks[0].get());
  EXPECT_TRUE(s.CollidesWithPoint(-1, {0, 0, 1, 1}, 0, 0, 1, 1, 0, 1, 1));
  // Frame bitmaps do not wrap: index 2 is the last one, and 3 gives nullptr.
  EXPECT_EQ(s.GetFrameBitmap32(2)->Pixel(0, 0), kBlue);
  EXPECT_EQ(s.GetFrameBitmap32(3), nullptr);
  EXPECT_EQ(s.GetFrameTBitmap(-1), nullptr);
  s.textures.clear();
}

TEST(SpriteFrames, MergeAddFrameAndAlphaResampleToFrameZero) {
  CSprite empty, other;
  other.frames.push_back(Solid(8, 8, kRed));
  other.frames.push_back(Solid(8, 8, kGreen));
  other.frame_count = 2;
  // Merging into a sprite with no frames takes both frames.
  empty.Merge(other);
  ASSERT_EQ(empty.frame_count, 2);
  // Merged into a sprite without frames, they keep the first one's size.
  EXPECT_EQ(empty.frames[0]->Width(), 8);
  EXPECT_EQ(empty.frames[1]->Height(), 8);

  CSprite s;
  s.frames.push_back(Solid(32, 32, kBlue));
  s.frame_count = 1;
  s.separate_masks = true;
  TPlatformBitmap big(64, 64, TPlatformBitmap::Format::k32);
  // Filling with 0x00FF00 gives opaque green, equal to kGreen once loaded.
  big.FillColor(0x00FF00);
  // The 64 x 64 bitmap is resampled to the 32 x 32 size of frame 0.
  s.AddFrameFromBitmap(&big, false, false);
  ASSERT_EQ(s.frame_count, 2);
  EXPECT_EQ(s.frames[1]->Width(), 32);
  EXPECT_EQ(s.frames[1]->Pixel(5, 5), kGreen);
  EXPECT_TRUE(s.separate_masks);
  // With separate masks on, adding a frame adds its mask: 2 in all.
  EXPECT_EQ(s.masks.size(), 2u);

  CSprite shade;
  shade.frames.push_back(Solid(32, 32, 0xFF000000u));  // black: alpha becomes 0
  shade.frame_count = 1;
  // The shade's black pixels give alpha 0 in every frame of s.
  s.SetAlphaFromSprite(shade);
  EXPECT_EQ(s.frames[1]->Pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(s.masks.size(), 2u);  // masks are kept

  CSprite from_bitmap;
  from_bitmap.LoadFromBitmap(&big, false, false, 3, 4);
  EXPECT_EQ(from_bitmap.frame_count, 1);
  EXPECT_EQ(from_bitmap.yorigin, 4);
  // 63 is the last column and row of the 64 x 64 frame.
  EXPECT_EQ(from_bitmap.bbox, (RBoundingBox{0, 0, 63, 63}));
}

TEST(SpriteTable, AddDeleteDuplicateAssignAndReplace) {
  const std::string dir = ScratchFolder("sprite_table");
  const std::string png = WritePng(dir, "one.png", *Solid(4, 4, kRed));
  const int32_t first = SpriteTable().Count();
  // A missing file gives -1 and adds no slot.
  EXPECT_EQ(AddSpriteFromImageFile(dir + "/none.png", 1, false, false, 0, 0), -1);
  EXPECT_EQ(SpriteTable().Count(), first);
  const int32_t a = AddSpriteFromImageFile(png, 1, false, false, 0, 0);
  ASSERT_EQ(a, first);
  EXPECT_EQ(GetSpriteName(a), "__newsprite" + std::to_string(a));
  EXPECT_EQ(FindSpriteByName("__newsprite" + std::to_string(a)), a);
  // Name lookup is case sensitive: the upper-case name is not found.
  EXPECT_EQ(FindSpriteByName("__NEWsprite" + std::to_string(a)), -1);

  const int32_t copy = DuplicateSprite(a);
  // The copy is appended right after the source.
  ASSERT_EQ(copy, a + 1);
  // The copy holds its own frame bitmaps, not the source's.
  EXPECT_NE(GetSprite(copy)->frames[0].get(), GetSprite(a)->frames[0].get());
  EXPECT_EQ(GetSprite(copy)->frames[0]->Pixel(1, 1), kRed);
  EXPECT_EQ(GetSprite(copy)->bbox, GetSprite(a)->bbox);
  EXPECT_EQ(DuplicateSprite(-1), -1);

  ASSERT_TRUE(DeleteSprite(a));
  // A second delete of the same slot fails.
  EXPECT_FALSE(DeleteSprite(a));
  EXPECT_FALSE(SpriteExists(a));
  EXPECT_EQ(GetSpriteName(a), "<undefined>");
  EXPECT_EQ(DuplicateSprite(a), -1);

  const int32_t empty = AddEmptySprite();
  // The first argument is the destination and the second the source; the deleted slot a cannot be
  // a source.
  EXPECT_FALSE(AssignSprite(copy, a));  // the source slot is empty
  // A destination one past the end of the table is refused.
  EXPECT_FALSE(AssignSprite(SpriteTable().Count(), copy));
  ASSERT_TRUE(AssignSprite(a, copy));  // an empty destination gets a new sprite
  EXPECT_EQ(GetSprite(a)->frames[0]->Pixel(0, 0), kRed);
  // Assigning into a deleted slot gives a sprite with an empty name; assigning into a live slot
  // keeps its name.
  EXPECT_EQ(GetSpriteName(a), "");
  ASSERT_TRUE(AssignSprite(empty, copy));
  EXPECT_EQ(GetSpriteName(empty), "__newsprite" + std::to_string(empty));

  EXPECT_FALSE(ReplaceSpriteFromImageFile(SpriteTable().Count(), png, 1, false, false, 0, 0));
  ASSERT_TRUE(DeleteSprite(copy));
  // Replacing works on a deleted slot and fills it with 2 frames.
  ASSERT_TRUE(ReplaceSpriteFromImageFile(copy, png, 2, false, false, 0, 0));
  EXPECT_EQ(GetSprite(copy)->frame_count, 2);
  EXPECT_FALSE(ReplaceSpriteFromSpriteFile(copy, png));
  EXPECT_EQ(GetSprite(copy)->frame_count, 2);  // the magic did not match: untouched
}

TEST(BackgroundTable, AddDeleteDuplicateAssignAndReplace) {
  const std::string dir = ScratchFolder("background_table");
  const std::string png = WritePng(dir, "one.png", *Solid(3, 5, kGreen));
  const int32_t first = BackgroundTable().Count();
  EXPECT_EQ(AddBackgroundFromImageFile(dir + "/none.png", false, false), -1);
  const int32_t a = AddBackgroundFromImageFile(png, false, false);
  ASSERT_EQ(a, first);
  EXPECT_EQ(GetBackgroundName(a), "__newbackground" + std::to_string(a));
  const int32_t copy = DuplicateBackground(a);
  ASSERT_EQ(copy, a + 1);
  EXPECT_EQ(GetBackground(copy)->GetHeight(), 5);
  ASSERT_TRUE(DeleteBackground(a));
  EXPECT_EQ(GetBackgroundName(a), "<undefined>");
  // The deleted slot a cannot be a source.
  EXPECT_FALSE(AssignBackground(copy, a));
  // A negative destination is refused.
  EXPECT_FALSE(AssignBackground(-1, copy));
  ASSERT_TRUE(AssignBackground(a, copy));
  EXPECT_EQ(GetBackground(a)->image->Pixel(2, 4), kGreen);
  const int32_t e = AddEmptyBackground();
  EXPECT_EQ(GetBackground(e)->GetWidth(), 0);
  ASSERT_TRUE(ReplaceBackgroundFromImageFile(e, png, false, false));
  EXPECT_EQ(GetBackground(e)->GetWidth(), 3);
  EXPECT_FALSE(ReplaceBackgroundFromImageFile(e, dir + "/none.png", false, false));
  EXPECT_EQ(GetBackground(e)->GetWidth(), 0);  // cleared before the load failed
}
