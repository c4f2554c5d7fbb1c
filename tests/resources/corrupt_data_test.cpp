// Bad resource data: every reader gives false, without a crash and without
// allocating for sizes the data cannot back.
#include <gtest/gtest.h>

#include <functional>

#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/resources/font.h"
#include "core/resources/font_table.h"
#include "core/resources/path.h"
#include "core/resources/path_table.h"
#include "core/resources/sound.h"
#include "core/resources/sound_table.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "tests/support/fixtures/resource_fixtures.h"
#include "tests/support/resource_writers.h"

namespace {

using Loader = std::function<bool(CStream&)>;
using Bytes = std::vector<uint8_t>;

// Pairs a loader with one valid record of its kind; the tests below change or cut that record and
// expect the loader to return false.
struct Kind {
  const char* name;
  Loader load;
  Bytes record;  // a valid record of this kind
};

// Each record is produced by running the matching writer on a small in-memory resource. Any later
// failure can then be traced to the change made to these bytes.
std::vector<Kind> ValidRecords() {
  auto sprite = std::make_shared<CSprite>();
  // Two frames with different alpha, so a cut can also land inside the second frame.
  sprite->frame_count = 2;
  sprite->frames.push_back(PatternBitmap(3, 2, 0xFF000000));
  sprite->frames.push_back(PatternBitmap(3, 2, 0x7F000000));
  sprite->separate_masks = true;
  auto bg = std::make_shared<CBackground>();
  bg->image = PatternBitmap(2, 2, 0xFF00FF00);
  CFont font;
  font.atlas_width = 3;
  font.atlas_height = 2;
  // Six alpha values, one per atlas cell of the 3 by 2 atlas.
  font.alpha = {1, 2, 3, 4, 5, 6};
  CPath path;
  path.points = {{0, 0, 100}, {5, 5, 100}, {9, 0, 100}};
  CSound sound;
  sound.file_name = "a.wav";
  sound.data = std::make_unique<CStream>(Bytes{'R', 'I', 'F', 'F'});
  return {
      {"sprite", LoadSprites, BytesOf([&](CStream& s) { WriteSpriteRecord(s, *sprite); })},
      {"background", LoadBackgrounds, BytesOf([&](CStream& s) { WriteBackgroundRecord(s, *bg); })},
      {"font", LoadFonts, BytesOf([&](CStream& s) { WriteFontRecord(s, font); })},
      {"path", LoadPaths, BytesOf([&](CStream& s) { WritePathRecord(s, path); })},
      {"sound", LoadSounds, BytesOf([&](CStream& s) { WriteSoundRecord(s, sound); })},
  };
}

}  // namespace

// Baseline check: without it, the failures below could come from a bad record rather than from the
// fault each case adds.
TEST(CorruptResources, ValidRecordsReadSoTheCasesBelowFailForTheirFault) {
  for (const Kind& k : ValidRecords()) {
    CStream s = SectionWithRecord(k.record);
    EXPECT_TRUE(k.load(s)) << k.name;
  }
}

// Every strict prefix, from empty up to one byte short, must be rejected. ASSERT stops at the
// first accepted cut instead of reporting each later one.
TEST(CorruptResources, RecordCutAnywhereFails) {
  for (const Kind& k : ValidRecords()) {
    for (size_t cut = 0; cut < k.record.size(); ++cut) {
      CStream s = SectionWithRecord(Bytes(k.record.begin(), k.record.begin() + cut));
      ASSERT_FALSE(k.load(s)) << k.name << " cut at " << cut;
    }
  }
}

// The section layout seen in the garbage case below is version at offset 0, count at 4, entry
// length at 8 and entry bytes from 12. The cuts at 3, 7 and 8 therefore end inside the version,
// inside the count and right before the length.
TEST(CorruptResources, SectionCutOrMisdeclaredFails) {
  for (const Kind& k : ValidRecords()) {
    CStream whole = SectionWithRecord(k.record);
    const Bytes& b = whole.Bytes();
    for (size_t cut : {size_t(0), size_t(3), size_t(4), size_t(7), size_t(8), size_t(12), b.size() / 2,
                       b.size() - 1}) {
      CStream s(Bytes(b.begin(), b.begin() + cut));
      EXPECT_FALSE(k.load(s)) << k.name << " cut at " << cut;
    }
    // 810 differs from the 800 section version written in the garbage case.
    CStream wrong_version = SectionWithRecord(k.record, 810);
    EXPECT_FALSE(k.load(wrong_version)) << k.name;
    // The count at offset 4 is overwritten with three bad values: negative, one more than the
    // single entry present, and a value far too large to allocate for.
    for (int32_t count : {-1, 2, 0x7FFFFFFF}) {
      CStream s(b);
      s.SetPosition(4);
      s.WriteInteger(count);
      // Writing moved the position past the count, so the stream is rewound before loading.
      s.SetPosition(0);
      EXPECT_FALSE(k.load(s)) << k.name << " count " << count;
    }
    // An entry whose block is not zlib data.
    CStream garbage;
    // Version 800, one entry, then a length of 4 covering exactly the four bytes of 0x12345678.
    garbage.WriteInteger(800);
    garbage.WriteInteger(1);
    garbage.WriteInteger(4);
    garbage.WriteInteger(0x12345678);
    garbage.SetPosition(0);
    EXPECT_FALSE(k.load(garbage)) << k.name;
  }
}

TEST(CorruptResources, WrongRecordVersionFails) {
  for (const Kind& k : ValidRecords()) {
    Bytes rec = k.record;
    // Flipping the low bit of the record's first byte changes the version value the record starts
    // with.
    rec[0] ^= 0x01;
    CStream s = SectionWithRecord(rec);
    EXPECT_FALSE(k.load(s)) << k.name;
  }
}

namespace {

// Hand-made records whose sizes and counts exceed the bytes that follow.
struct Crafted {
  const char* what;
  Loader load;
  // Writes only the record body; the test wraps it with SectionWithRecord.
  std::function<void(CStream&)> write;
};

// Version 800, width, height and declared block length, followed by only 16 zero bytes. For
// example, 65536 by 65536 gives 2^32 pixels, which does not fit in 32 bits.
void ImageHeader(CStream& s, int32_t w, int32_t h, int32_t block) {
  s.WriteInteger(800);
  s.WriteInteger(w);
  s.WriteInteger(h);
  s.WriteInteger(block);
  for (int i = 0; i < 4; ++i) s.WriteInteger(0);
}

// Version 800, two zero integers, then the frame count. No frames follow unless the caller writes
// them.
void SpriteHeader(CStream& s, int32_t frame_count) {
  s.WriteInteger(800);
  s.WriteInteger(0);
  s.WriteInteger(0);
  s.WriteInteger(frame_count);
}

// Frame, then a false flag, then the mask, matching the order the sprite loader reads.
void SpriteWithOneFrame(CStream& s, std::function<void(CStream&)> frame, std::function<void(CStream&)> mask) {
  SpriteHeader(s, 1);
  frame(s);
  s.WriteBoolean(false);
  mask(s);
}

void SmallFrame(CStream& s) { WriteImageRecord(s, *PatternBitmap(1, 1, 0xFF000000)); }
void SmallMask(CStream& s) { WriteMaskRecord(s, TMask()); }

void MaskHeader(CStream& s, int32_t w, int32_t h) {
  s.WriteInteger(800);
  s.WriteInteger(w);
  s.WriteInteger(h);
  for (int i = 0; i < 4; ++i) s.WriteInteger(0);
  s.WriteInteger(1);
}

// Writes a default font, then steps back 12 bytes to overwrite the three integers that end that
// record: atlas width, atlas height and block length. It then appends 16 zero bytes as the block.
void FontWithAtlas(CStream& s, int32_t w, int32_t h, int32_t block) {
  CFont f;
  WriteFontRecord(s, f);
  // Rewrite the atlas fields and the block at the end of the record.
  s.SetPosition(s.Size() - 12);
  s.WriteInteger(w);
  s.WriteInteger(h);
  s.WriteInteger(block);
  for (int i = 0; i < 4; ++i) s.WriteInteger(0);
}

// Declares n points, but only three reals follow.
void PathWithCount(CStream& s, int32_t n) {
  s.WriteInteger(530);
  s.WriteInteger(0);
  s.WriteBoolean(true);
  s.WriteInteger(4);
  s.WriteInteger(n);
  s.WriteReal(1);
  s.WriteReal(2);
  s.WriteReal(3);
}

// Declares n bytes of sound data, but only a single zero integer follows.
void SoundWithData(CStream& s, int32_t n) {
  s.WriteInteger(800);
  s.WriteInteger(0);
  s.WriteString(".wav");
  s.WriteString("a.wav");
  s.WriteBoolean(true);
  s.WriteInteger(n);
  s.WriteInteger(0);
}

}  // namespace

TEST(CorruptResources, SizesAndCountsBeyondTheDataFail) {
  const std::vector<Crafted> cases = {
      {"frame count huge", LoadSprites,
       [](CStream& s) {
         // One small frame follows a count of 0x7FFFFFFF, so the read must fail without reserving
         // space for the whole count.
         SpriteHeader(s, 0x7FFFFFFF);
         SmallFrame(s);
       }},
      {"frame count negative", LoadSprites,
       [](CStream& s) { SpriteHeader(s, -1); }},
      {"image size overflowing 32 bits", LoadSprites,
       [](CStream& s) { SpriteWithOneFrame(s, [](CStream& f) { ImageHeader(f, 65536, 65536, 16); }, SmallMask); }},
      {"image block shorter than the pixels", LoadSprites,
       [](CStream& s) { SpriteWithOneFrame(s, [](CStream& f) { ImageHeader(f, 2, 2, 8); }, SmallMask); }},
      {"image block longer than the data", LoadSprites,
       [](CStream& s) { SpriteWithOneFrame(s, [](CStream& f) { ImageHeader(f, 1, 1, 0x7FFFFFF0); }, SmallMask); }},
      {"mask larger than the data", LoadSprites,
       [](CStream& s) { SpriteWithOneFrame(s, SmallFrame, [](CStream& m) { MaskHeader(m, 100000, 100000); }); }},
      {"mask size overflowing 32 bits", LoadSprites,
       [](CStream& s) { SpriteWithOneFrame(s, SmallFrame, [](CStream& m) { MaskHeader(m, 65536, 65536); }); }},
      {"mask size negative", LoadSprites,
       [](CStream& s) { SpriteWithOneFrame(s, SmallFrame, [](CStream& m) { MaskHeader(m, -1, 5); }); }},
      {"background image huge", LoadBackgrounds,
       [](CStream& s) {
         // Background record version 710, then an image that claims 100000 by 100000 pixels but is
         // backed by 16 bytes.
         s.WriteInteger(710);
         ImageHeader(s, 100000, 100000, 16);
       }},
      {"font atlas beyond its block", LoadFonts, [](CStream& s) { FontWithAtlas(s, 70000, 70000, 16); }},
      {"font atlas negative", LoadFonts, [](CStream& s) { FontWithAtlas(s, -4, 4, 16); }},
      {"font block longer than the data", LoadFonts, [](CStream& s) { FontWithAtlas(s, 1, 1, 0x7FFFFFFF); }},
      {"font block negative with an atlas", LoadFonts, [](CStream& s) { FontWithAtlas(s, 2, 2, -16); }},
      {"path point count huge", LoadPaths, [](CStream& s) { PathWithCount(s, 0x10000000); }},
      {"path point count negative", LoadPaths, [](CStream& s) { PathWithCount(s, -1); }},
      {"sound data longer than the data", LoadSounds, [](CStream& s) { SoundWithData(s, 0x7FFFFFFF); }},
  };
  // Each crafted body is put in a normal one-entry section, so only the record's own fields are
  // wrong.
  for (const Crafted& c : cases) {
    CStream s = SectionWithRecord(BytesOf(c.write));
    EXPECT_FALSE(c.load(s)) << c.what;
  }
}
