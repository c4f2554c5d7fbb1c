// End to end: games packed behind the runner, run headless as child processes.
#include <filesystem>
#include <fstream>

#include "core/resources/included_file.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/game_writer.h"

namespace fs = std::filesystem;

namespace {

// Builds games with the test writer, packs them behind the runner through the PackedGame fixture
// and runs each one as a child process. Each test checks the exit status, the message shown and
// that no temporary folder is left behind. A valid game must end with status 0. A damaged header,
// container, section or included-file block must end with status 1 and one of these two messages.
// kCorrupted covers blocks that cannot be read, and kResourceError covers versions and counts the
// loader refuses.
constexpr const char* kCorrupted = "Failed to load the game data. File seems corrupted.";
constexpr const char* kResourceError = "Error: Error in resource data.";

// Reads the whole file as bytes; a missing file gives an empty string, because a failed ifstream
// yields no characters.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each value is written as a four-byte int32, so a raw section can be spelled word by word, for
// example {800, 1} for a version and a count.
std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
  CStream s;
  for (int32_t w : words) s.WriteInteger(w);
  return s.Bytes();
}

using Startup = PackedGame;

TEST_F(Startup, EmptyGameLoadsAndEndsCleanly) {
  GameDesc game;
  auto r = Run(game);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(TempLeftovers().empty());
}

TEST_F(Startup, MarkerIsFoundAtALaterCandidate) {
  GameDesc game;
  // Two candidates past the runner's end are skipped before the marker.
  auto r = RunData(WriteGameData(game), {}, size_t(fs::file_size(RUNNER_EXE)) + 20000);
  EXPECT_EQ(r.exit_status, 0) << r.err;
}

TEST_F(Startup, RunnerWithoutGameDataIsNotAGame) {
  // The bare runner is copied as the game with no data appended, and it must refuse to start.
  fs::copy_file(RUNNER_EXE, exe_);
  auto r = platform::RunAndCapture({exe_}, {"SDL_VIDEODRIVER=dummy", "VANTREL_MESSAGES=stderr",
                                            "TMPDIR=" + temp_base_.string()},
                                   {"DISPLAY"}, dir_.string(), 60000);
  EXPECT_NE(r.exit_status, 0);
  EXPECT_LT(r.exit_status, 128);
  EXPECT_TRUE(ShowedMessage(r, "Error: Not a valid game file."));
  EXPECT_TRUE(ShowedMessage(r, "game: "));  // the title is the executable's name
  EXPECT_TRUE(TempLeftovers().empty());
}

TEST_F(Startup, HeaderFailures) {
  struct Case {
    const char* what;
    void (*damage)(GameDesc&);
    const char* message;
  } cases[] = {
      {"wrong version", [](GameDesc& g) { g.version = 810; }, "Error: Wrong version number."},
      {"settings version", [](GameDesc& g) { g.settings_version = 700; }, kResourceError},
      {"settings block cut short", [](GameDesc& g) { g.raw_settings = Words({800, 6, 1, 2}); }, kCorrupted},
      {"scrambling table no permutation", [](GameDesc& g) { g.table[200] = g.table[100]; }, kCorrupted},
      {"filler count past the data", [](GameDesc& g) {
         // A filler count near the int32 maximum, with only two words actually written, must be
         // reported as corrupt and not read past the data.
         g.resource_filler = 0x7fffffff;
         g.resource_filler_written = 2;
       },
       kCorrupted},
  };
  for (const Case& c : cases) {
    GameDesc game;
    c.damage(game);
    auto r = Run(game);
    EXPECT_EQ(r.exit_status, 1) << c.what << "\n" << r.err;
    EXPECT_TRUE(ShowedMessage(r, c.message)) << c.what;
    EXPECT_TRUE(TempLeftovers().empty()) << c.what;
  }
}

TEST_F(Startup, ContainerCutShortOrOversized) {
  GameDesc game;
  std::vector<uint8_t> data = WriteGameData(game);
  // Cut inside the settings, the D3DX block and the scrambled block.
  for (size_t cut : {size_t(10), size_t(40), data.size() - 300, data.size() - 1}) {
    // Each prefix ends the container early; even the cut that drops only the last byte must be
    // reported.
    auto r = RunData(std::vector<uint8_t>(data.begin(), data.begin() + long(cut)));
    EXPECT_EQ(r.exit_status, 1) << cut << "\n" << r.err;
    EXPECT_TRUE(ShowedMessage(r, kCorrupted)) << cut;
  }
  // A D3DX length larger than the file.
  CStream s(data);
  // Skipping 8 bytes, an int32, the compressed block and a string leaves the position on the D3DX
  // length, which the next write replaces.
  s.SetPosition(8);
  s.ReadInteger();
  s.ReadCompressedStream();
  s.ReadString();
  s.WriteInteger(0x7ffffff0);
  auto r = RunData(s.Bytes());
  EXPECT_TRUE(ShowedMessage(r, kCorrupted));
}

TEST_F(Startup, EverySectionWithAWrongVersionStopsTheLoad) {
  // The loop relies on the section constants running in order from the extension packages to the
  // room order.
  for (int section = kSectionExtensionPackages; section <= kSectionRoomOrder; ++section) {
    GameDesc game;
    // A version word of 1 followed by zeros, which every section's reader must refuse.
    game.raw_sections[section] = Words({1, 0, 0, 0});
    auto r = Run(game);
    EXPECT_EQ(r.exit_status, 1) << "section " << section << "\n" << r.err;
    EXPECT_TRUE(ShowedMessage(r, kResourceError)) << "section " << section;
  }
}

TEST_F(Startup, TruncationInsideEverySectionIsReported) {
  GameDesc probe;
  GameLayout layout;
  WriteResourceContent(probe, &layout);
  for (int section = kSectionExtensionPackages; section <= kSectionRoomOrder; ++section) {
    GameDesc game;
    // Cutting two bytes into a section leaves its first int32 incomplete, so either message is
    // accepted.
    game.content_limit = layout.section_start[size_t(section)] + 2;
    auto r = Run(game);
    EXPECT_EQ(r.exit_status, 1) << "section " << section << "\n" << r.err;
    bool reported = r.err.find(kCorrupted) != std::string::npos || r.err.find(kResourceError) != std::string::npos;
    EXPECT_TRUE(reported) << "section " << section << ": " << r.err;
  }
}

TEST_F(Startup, BadBlocksAndCountsInTheIncludedFiles) {
  struct Case {
    const char* what;
    std::vector<uint8_t> section;
    const char* message;
  } cases[] = {
      {"compressed block that is no zlib stream", Words({800, 1, 8, 0x12345678, 0x1abcdef0}), kCorrupted},
      {"count larger than the bytes left", Words({800, 0x10000000}), kResourceError},
      {"block length larger than the bytes left", Words({800, 1, 0x7fff0000}), kCorrupted},
  };
  for (const Case& c : cases) {
    GameDesc game;
    // Each case replaces the whole section with raw words: version 800, then a count, then a block
    // length and its bytes.
    game.raw_sections[kSectionIncludedFiles] = c.section;
    auto r = Run(game);
    EXPECT_EQ(r.exit_status, 1) << c.what;
    EXPECT_TRUE(ShowedMessage(r, c.message)) << c.what;
  }
}

TEST_F(Startup, RoomOrder) {
  GameDesc empty_order;
  empty_order.room_order.clear();
  auto r = Run(empty_order);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(ShowedMessage(r, kResourceError));
  // An order naming a room that does not exist is refused while loading.
  GameDesc dangling;
  dangling.room_order = {0, 5};
  r = Run(dangling);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(ShowedMessage(r, kResourceError));
}

TEST_F(Startup, IncludedFilesAreExportedAndOnlyOurCopiesRemoved) {
  {
    // The player's own file, which the included file of the same name, marked not to overwrite,
    // must leave alone.
    std::ofstream(dir_ / "highscores.dat") << "player data";
  }
  GameDesc game;
  game.included_files = {
      MakeIncludedFile("readme.txt", "kept after the run", 2, /*remove_at_end=*/false),
      MakeIncludedFile("music.mid", "removed at the end", 2, /*remove_at_end=*/true),
      MakeIncludedFile("highscores.dat", "game default", 2, /*remove_at_end=*/true, /*overwrite=*/false),
      MakeIncludedFile("temp.bin", "in the temporary folder", 1),
  };
  auto sub = MakeIncludedFile("level1.dat", "level", 3, false);
  // A backslash-separated folder must come out as nested folders beside the game.
  sub->folder = "Levels\\Set A";
  game.included_files.push_back(sub);
  auto r = Run(game);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(ReadText(dir_ / "readme.txt"), "kept after the run");
  EXPECT_FALSE(fs::exists(dir_ / "music.mid"));
  // The player's file was not overwritten, and remove_at_end did not delete it, so only the run's
  // own copies are removed.
  EXPECT_EQ(ReadText(dir_ / "highscores.dat"), "player data");
  EXPECT_EQ(ReadText(dir_ / "Levels" / "Set A" / "level1.dat"), "level");
  EXPECT_TRUE(TempLeftovers().empty());
}

TEST_F(Startup, DebugModeGameEndsCleanly) {
  GameDesc game;
  game.debug = true;
  // In debug mode the message goes to the debugger's window, not to
  // standard error.
  game.library_init_code = {"show_debug_message(\"for the debugger\");"};
  auto r = Run(game);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err.find("for the debugger"), std::string::npos) << r.err;
  EXPECT_TRUE(TempLeftovers().empty());
}

TEST_F(Startup, TempdirFileBesideTheExecutableChoosesTheBase) {
  fs::path base = dir_ / "my temp";
  {
    // Only the first line names the base, and its CR LF ending must not become part of the folder
    // name checked below.
    std::ofstream(dir_ / "tempdir.txt") << base.string() << "\r\nsecond line ignored\r\n";
  }
  GameDesc game;
  auto keep = MakeIncludedFile("probe.txt", "x", 1, /*remove_at_end=*/false);
  game.included_files = {keep};
  auto r = Run(game);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // The base was made (with its parents) and the run's folder removed from it.
  ASSERT_TRUE(fs::is_directory(base));
  EXPECT_TRUE(fs::is_empty(base));
  EXPECT_TRUE(TempLeftovers().empty());

  // A base that cannot be made falls back to the next choice silently.
  {
    // No folder can be made under /proc, so the runner must fall back with nothing written to
    // standard error.
    std::ofstream(dir_ / "tempdir.txt") << "/proc/no/such/place\n";
  }
  r = Run(game);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST_F(Startup, LoadingWindowWithImagesRunsHeadless) {
  GameDesc game;
  game.debug = true;
  // Sets every loading picture and an alpha of 200 so the loading window has images; the headless
  // run must still end with status 0.
  game.settings.loading_image = SolidPicture(120, 60, 0xFF336699);
  game.settings.bar_back = SolidPicture(8, 8, 0xFF000000);
  game.settings.bar_front = SolidPicture(8, 8, 0xFF00FF00);
  game.settings.loading_alpha = 200;
  auto r = Run(game);
  EXPECT_EQ(r.exit_status, 0) << r.err;
}

TEST_F(Startup, WithoutADisplayTheDeviceFailureEndsTheRun) {
  // The dummy video driver has windows without drawing: no device can be
  // made, the player is told so and the runner ends without a game.
  GameDesc game;
  auto r = Run(game, {"SDL_VIDEODRIVER=dummy"});
  EXPECT_EQ(r.exit_status, 1) << r.err;
  EXPECT_TRUE(ShowedMessage(r, "game: Failed to initialize Direct3D."));
  EXPECT_TRUE(TempLeftovers().empty());
}

}  // namespace
