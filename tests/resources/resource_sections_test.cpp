// Round trips of the background, font and sound sections and their tables.
#include <gtest/gtest.h>

#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/resources/font.h"
#include "core/resources/font_table.h"
#include "core/resources/sound.h"
#include "core/resources/sound_table.h"
#include "core/resources/resource_table.h"
#include "tests/support/fixtures/resource_fixtures.h"
#include "tests/support/resource_writers.h"

// A background with pixels, an absent slot and a present entry without an image, which must keep
// its name and read as width 0.
TEST(BackgroundSection, RoundTripKeepsPixelsAndEmptyImages) {
  auto bg = std::make_shared<CBackground>();
  bg->image = PatternBitmap(5, 3, 0xC0FFEE00);
  CStream s;
  WriteBackgroundsSection(s, {{true, "bg_sky", bg}, {false, "", nullptr}, {true, "bg_blank", nullptr}});
  Rewind(s);
  ASSERT_TRUE(LoadBackgrounds(s));
  // The count of 3 includes the absent slot.
  ASSERT_EQ(BackgroundTable().Count(), 3);
  CBackground* b = GetBackground(0);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->GetWidth(), 5);
  ASSERT_EQ(b->GetHeight(), 3);
  // Every pixel is compared, and PatternBitmap makes each one differ, so a shifted or swapped row
  // would show.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(b->image->Pixel(x, y), bg->image->Pixel(x, y));
  // A loaded background has no texture yet, shown as -1.
  EXPECT_EQ(b->GetTexture(), -1);
  EXPECT_EQ(GetBackgroundName(1), "<undefined>");
  EXPECT_EQ(GetBackground(2)->GetWidth(), 0);
  EXPECT_EQ(FindBackgroundByName("bg_blank"), 2);
}

TEST(BackgroundSection, RecordOfSpriteVersionFails) {
  // The record begins with 800 followed by an image record, and LoadBackgrounds refuses it.
  CStream s = SectionWithRecord(BytesOf([](CStream& r) {
    r.WriteInteger(800);
    WriteImageRecord(r, *PatternBitmap(1, 1, 0));
  }));
  EXPECT_FALSE(LoadBackgrounds(s));
}

TEST(BackgroundSection, ImageOfAnotherVersionLeavesItEmpty) {
  // A background record of version 710 whose image record has version 700: the load reports
  // success but leaves the image empty.
  CStream r;
  r.WriteInteger(710);
  r.WriteInteger(700);
  r.SetPosition(0);
  CBackground b;
  EXPECT_TRUE(b.LoadFromStream(r));
  EXPECT_EQ(b.GetWidth(), 0);
}

// Each of the 256 glyph entries gets its own values, so a table read out of order or cut short
// would fail the whole-array comparisons below.
TEST(FontSection, RoundTripKeepsGlyphTablesAndAtlas) {
  auto f = std::make_shared<CFont>();
  f->name = "Arial";
  f->size = 14;
  f->bold = true;
  f->first = 0;
  f->last = 255;
  for (int c = 0; c < 256; ++c) {
    f->glyph_x[c] = c;
    f->glyph_y[c] = 2 * c;
    f->glyph_width[c] = c % 7;
    f->glyph_height[c] = 16;
    f->advance[c] = c % 9;
    f->offset[c] = -(c % 3);
  }
  f->atlas_width = 4;
  f->atlas_height = 2;
  f->alpha = {0, 1, 2, 3, 252, 253, 254, 255};
  CStream s;
  // The absent first entry puts the font at index 1, and FontExists(0) is false for the empty
  // slot.
  WriteFontsSection(s, {{false, "", nullptr}, {true, "fnt_title", f}});
  Rewind(s);
  ASSERT_TRUE(LoadFonts(s));
  CFont* g = GetFont(1);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->name, "Arial");
  EXPECT_EQ(g->size, 14);
  EXPECT_TRUE(g->bold);
  EXPECT_FALSE(g->italic);
  EXPECT_EQ(g->first, 0);
  EXPECT_EQ(g->last, 255);
  // After loading, sprite and texture are both -1 and italic stays at false, since it was never
  // set.
  EXPECT_EQ(g->sprite, -1);
  EXPECT_EQ(g->glyph_x, f->glyph_x);
  EXPECT_EQ(g->glyph_y, f->glyph_y);
  EXPECT_EQ(g->glyph_width, f->glyph_width);
  EXPECT_EQ(g->glyph_height, f->glyph_height);
  EXPECT_EQ(g->advance, f->advance);
  EXPECT_EQ(g->offset, f->offset);
  EXPECT_EQ(g->atlas_width, 4);
  EXPECT_EQ(g->atlas_height, 2);
  EXPECT_EQ(g->alpha, f->alpha);
  EXPECT_EQ(g->texture, -1);
  EXPECT_FALSE(FontExists(0));
  EXPECT_EQ(FindFont("fnt_title"), 1);
}

TEST(FontSection, OnlyTheFirstWidthTimesHeightBytesAreTheAtlas) {
  // A block longer than the atlas: the rest is skipped and the next entry reads.
  CFont f;
  f.atlas_width = 2;
  f.atlas_height = 1;
  f.alpha = {7, 8, 9, 10};
  CStream r;
  // The record gives a 2 by 1 atlas but carries four alpha bytes; only the first two are kept, and
  // the 123 written after the record must be the next value read.
  WriteFontRecord(r, f);
  r.WriteInteger(123);
  r.SetPosition(0);
  CFont g;
  ASSERT_TRUE(g.LoadFromStream(r));
  EXPECT_EQ(g.alpha, (std::vector<uint8_t>{7, 8}));
  EXPECT_EQ(r.ReadInteger(), 123);
}

TEST(SoundSection, RoundTripKeepsRecordAndFileBytes) {
  auto snd = std::make_shared<CSound>();
  snd->kind = 1;
  snd->file_type = ".mid";
  snd->file_name = "theme.mid";
  // The data bytes are compared as they are, and the loaded stream must start at position 0.
  snd->data = std::make_unique<CStream>(std::vector<uint8_t>{'M', 'T', 'h', 'd', 0, 0, 0, 6});
  snd->effects = 5;
  snd->volume = 0.25;
  snd->pan = -0.5;
  snd->preload = false;
  auto nodata = std::make_shared<CSound>();
  nodata->kind = 3;
  CStream s;
  // Both present entries share one name, so the lookup below must give the first one, index 0.
  WriteSoundsSection(s, {{true, "snd_theme", snd}, {true, "snd_theme", nodata}, {false, "", nullptr}});
  Rewind(s);
  ASSERT_TRUE(LoadSounds(s));
  ASSERT_EQ(GetSoundCount(), 3);
  CSound* a = GetSound(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, 1);
  EXPECT_EQ(a->file_type, ".mid");
  EXPECT_EQ(a->file_name, "theme.mid");
  ASSERT_NE(a->data, nullptr);
  EXPECT_EQ(a->data->Bytes(), snd->data->Bytes());
  EXPECT_EQ(a->data->Position(), 0u);
  EXPECT_EQ(a->effects, 5);
  EXPECT_EQ(a->volume, 0.25);
  EXPECT_EQ(a->pan, -0.5);
  EXPECT_FALSE(a->preload);
  EXPECT_EQ(a->sample, -1);
  // A sound written without data loads with a null data stream.
  EXPECT_EQ(GetSound(1)->data, nullptr);
  EXPECT_EQ(FindSoundByName("snd_theme"), 0);
  EXPECT_FALSE(SoundExists(2));
  EXPECT_EQ(GetSoundName(2), "<undefined>");
  // Index 3 lies past the three slots, so the lookup gives null.
  EXPECT_EQ(GetSound(3), nullptr);
}

TEST(SoundSection, EmptySectionReadsAndClearsTheTable) {
  // A section with one sound is loaded first, so the empty section below has something to clear.
  CStream s;
  WriteSoundsSection(s, {{true, "x", std::make_shared<CSound>()}});
  Rewind(s);
  ASSERT_TRUE(LoadSounds(s));
  CStream empty;
  WriteSoundsSection(empty, {});
  Rewind(empty);
  EXPECT_TRUE(LoadSounds(empty));
  EXPECT_EQ(GetSoundCount(), 0);
  EXPECT_EQ(FindSoundByName("x"), -1);
}

TEST(SoundRecord, OtherVersionLeavesTheSoundCleared) {
  // Fields are set before the load to show that a failed load resets them: kind back to -1 and
  // volume back to 1.0.
  CSound snd;
  snd.kind = 2;
  snd.volume = 0.1;
  CStream r;
  r.WriteInteger(700);
  r.SetPosition(0);
  EXPECT_FALSE(snd.LoadFromStream(r));
  EXPECT_EQ(snd.kind, -1);
  EXPECT_EQ(snd.volume, 1.0);
}
