// The game-data reader in process: section order, progress texts, globals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/resources/resource_table.h"
#include "core/resources/included_files.h"
#include "core/loop/run_state.h"
#include "core/loading/game_data_loader.h"
#include "core/loading/loading_progress.h"
#include "graphics/bitmap.h"
#include "tests/support/game_writer.h"

namespace {

// Progress texts in the order the reader shows them, one for each of the 16 sections, from
// extension packages to room order.
const std::vector<std::string> kSectionTexts = {
    "Loading extension packages", "Loading triggers", "Loading constants",   "Loading sounds",
    "Loading sprites",            "Loading backgrounds", "Loading paths",    "Loading scripts",
    "Loading fonts",              "Loading time lines", "Loading objects",   "Loading rooms",
    "Loading included files",     "Loading help",       "Loading library init code", "Loading room order"};

// Returns the texts the loader should have shown once it has begun `sections` sections: "Loading"
// first, then the first `sections` section texts. For example, Expected(2) is {"Loading", "Loading
// extension packages", "Loading triggers"}.
std::vector<std::string> Expected(size_t sections) {
  std::vector<std::string> t = {"Loading"};
  t.insert(t.end(), kSectionTexts.begin(), kSectionTexts.begin() + long(sections));
  return t;
}

// A default game with one included file is read whole. All 16 section texts appear, and the
// header's debug flag and game id land in the shared run state. Only index 0 holds an included
// file.
TEST(GameLoader, ReadsEverySectionInOrderAndSetsTheGlobals) {
  GameDesc game;
  game.debug = true;
  game.game_id = 77001;
  game.included_files = {MakeIncludedFile("a.txt", "abc", 0)};
  std::string message;
  bool ok = ReadGameDataVector(WriteGameData(game), message);
  EXPECT_TRUE(ok) << message << " after " << g_load_form.progress_texts.back();
  EXPECT_EQ(message, "");
  EXPECT_EQ(g_load_form.progress_texts, Expected(16));
  EXPECT_TRUE(g_run.debug_mode);
  EXPECT_EQ(g_run.game_id, 77001);
  EXPECT_EQ(g_run.game_guid[15], 16);
  EXPECT_NE(GetIncludedFile(0), nullptr);
  EXPECT_EQ(GetIncludedFile(1), nullptr);
  // g_run is process-wide, so debug mode is turned back off here; otherwise later tests in the
  // same run would inherit it.
  g_run.debug_mode = false;
}

// Each section in turn is replaced by a record the reader refuses. The texts shown must then equal
// Expected(section), which ties each section constant to its place in kSectionTexts and proves
// that no later section was begun.
TEST(GameLoader, AWrongSectionShowsNoLaterProgress) {
  for (int section = kSectionExtensionPackages; section <= kSectionRoomOrder; ++section) {
    GameDesc game;
    game.raw_sections[section] = {9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::string message;
    EXPECT_FALSE(ReadGameDataVector(WriteGameData(game), message));
    EXPECT_EQ(message, "Error: Error in resource data.") << section;
    EXPECT_EQ(g_load_form.progress_texts, Expected(size_t(section))) << section;
  }
}

// A version of 799 is refused by the header check with its own message. Empty data fails earlier,
// with the corrupted-file message.
TEST(GameLoader, HeaderMessages) {
  GameDesc game;
  game.version = 799;
  std::string message;
  EXPECT_FALSE(ReadGameDataVector(WriteGameData(game), message));
  EXPECT_EQ(message, "Error: Wrong version number.");
  EXPECT_FALSE(ReadGameDataVector({}, message));
  EXPECT_EQ(message, "Failed to load the game data. File seems corrupted.");
}

}  // namespace

namespace {

// The fuzzer's committed seed games still read.
TEST(GameLoader, SeedCorpusReads) {
  // The seed games live in the fuzzer's corpus folder, found relative to TEST_DATA_DIR.
  std::string dir = std::string(TEST_DATA_DIR) + "/../../fuzz/corpus/gamedata_fuzz/";
  for (const char* name : {"empty", "included_files", "settings_pictures", "code"}) {
    FILE* f = std::fopen((dir + name).c_str(), "rb");
    ASSERT_NE(f, nullptr) << name;
    std::vector<uint8_t> bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
    std::fclose(f);
    std::string message;
    // Every seed must read without error; the message names the seed that failed.
    EXPECT_TRUE(ReadGameDataVector(bytes, message)) << name << ": " << message;
  }
  // A seed may carry the debug flag, so it is cleared before later tests run.
  g_run.debug_mode = false;
}

}  // namespace

namespace {

// Pixels that do not compress to nothing, different for every image.
std::shared_ptr<CBackground> NoisyBackground(int side, uint32_t seed) {
  auto b = std::make_shared<CBackground>();
  b->image = TBitmap32::CreateSized(side, side);
  uint32_t* px = b->image->Pixels();
  for (size_t i = 0; i < size_t(side) * size_t(side); ++i) {
    // A linear congruential step. From seed 1 it gives 1015568748, whose top 24 bits (3967065,
    // 0x3C8859) become the colour, so the first pixel is 0xFF3C8859 with alpha always opaque.
    seed = seed * 1664525u + 1013904223u;
    px[i] = 0xFF000000u | (seed >> 8);
  }
  return b;
}

}  // namespace

// Large images are decoded into memory of their own while the read part of the
// game data is given back to the system: every pixel must still arrive, also
// those of images whose bytes lie next to released pages.
TEST(GameLoader, LargeImagesArriveWhole) {
  GameDesc game;
  std::vector<std::shared_ptr<CBackground>> made;
  for (int i = 0; i < 4; ++i) {
    // Three 1024-pixel images and one 700-pixel image, each seeded differently, so no two images
    // match and the sizes differ.
    made.push_back(NoisyBackground(i == 2 ? 700 : 1024, uint32_t(i + 1)));
    game.backgrounds.push_back({true, "bg" + std::to_string(i), made.back()});
  }
  std::string message;
  ASSERT_TRUE(ReadGameDataVector(WriteGameData(game), message)) << message;
  // Exactly the four written backgrounds are loaded.
  ASSERT_EQ(BackgroundTable().Count(), 4);
  for (int i = 0; i < 4; ++i) {
    const TBitmap32& got = *GetBackground(i)->image;
    const TBitmap32& want = *made[size_t(i)]->image;
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    // Four bytes per pixel are compared over the whole image, so a single wrong pixel fails the
    // test for that index.
    EXPECT_EQ(0, std::memcmp(got.Pixels(), want.Pixels(), size_t(want.Width()) * size_t(want.Height()) * 4)) << i;
  }
}
