// Exports and temporary files: never written outside a usable folder, and
// what a killed run leaves behind is removed by the next start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/resources/included_file.h"
#include "core/resources/sound.h"
#include "core/loading/temp_folder.h"
#include "platform/files/file_ops.h"
#include "platform/files/live_lock.h"
#include "platform/files/run_leftovers.h"
#include "tests/support/fixtures/packed_game.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoTempFolder = "Failed to create temp dir. This can cause serious problems with sounds, etc.";

std::string RandomDigits() { return std::to_string(std::random_device()() % 1000000 + 1000000).substr(1); }

void Touch(const fs::path& p, const std::string& text = "x") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// Entries of the file-system root with that name or ending in that suffix;
// removed again, so a failing run leaves no litter in the root.
std::vector<std::string> TakeRootEntries(const std::vector<std::string>& names, const std::string& suffix = "") {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/", ec)) {
    std::string n = e.path().filename().string();
    bool ends = !suffix.empty() && n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (ends || std::find(names.begin(), names.end(), n) != names.end()) found.push_back(n);
  }
  for (const std::string& n : found) fs::remove("/" + n, ec);
  return found;
}

// A sound that can only be played from a file in the temporary folder.
WEntry<CSound> FileOnlySound(const std::string& extension) {
  auto sound = std::make_shared<CSound>();
  sound->kind = 3;
  sound->file_type = extension;
  sound->file_name = "tune" + extension;
  sound->data = std::make_unique<CStream>(std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
  return {true, "tune", sound};
}

using ExportFolders = PackedGame;

// With /tmp and the game's folder read-only (in a mount namespace of its
// own) no base can hold the run's folder: exports to it and sounds that
// need a file are refused instead of landing in the root.
TEST_F(ExportFolders, WithoutATemporaryFolderNothingIsWrittenToTheRoot) {
  auto probe =
      platform::RunAndCapture({"/usr/bin/unshare", "-m", "/bin/sh", "-c", "mount --bind /tmp /tmp"}, {}, {}, "", 20000);
  if (probe.exit_status != 0) GTEST_SKIP() << "no mount namespace here (" << probe.exit_status << "): " << probe.err;
  const std::string tag = RandomDigits();
  const std::string mode1 = "vt_export_temp_" + tag + ".txt", mode3 = "vt_export_nofolder_" + tag + ".txt";
  const std::string extension = ".q" + tag;
  GameDesc game;
  // Kept at the end, so a copy written anywhere is still there to be found.
  game.included_files = {MakeIncludedFile(mode1, "temp", 1, /*remove_at_end=*/false),
                         MakeIncludedFile(mode3, "folder", 3, /*remove_at_end=*/false)};
  game.sounds = {FileOnlySound(extension)};
  launcher_ = {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
               "set -e; for d in /tmp \"$1\"; do mount --bind \"$d\" \"$d\"; mount -o remount,bind,ro \"$d\"; done;"
               " cd \"$1\"; exec \"$2\"",
               "sh", dir_.string()};
  auto r = Run(game);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(ShowedMessage(r, kNoTempFolder));
  EXPECT_EQ(TakeRootEntries({mode1, mode3}, extension), std::vector<std::string>{});
}

TEST_F(ExportFolders, AnEmptyFolderFieldExportsNowhere) {
  const std::string name = "vt_export_nofolder_" + RandomDigits() + ".txt";
  GameDesc game;
  game.included_files = {MakeIncludedFile(name, "folder", 3, /*remove_at_end=*/false)};
  auto r = Run(game);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(TakeRootEntries({name}), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(dir_ / name));
  EXPECT_TRUE(TempLeftovers().empty());
}

// The included file itself answers false and keeps its rule of freeing the
// data after an export, whether it was written or not.
TEST(ExportWithoutFolder, ExportReportsFailure) {
  RemoveTempFolder();
  ASSERT_TRUE(GetTempFolder().empty());
  EXPECT_EQ(TempFileName(".wav"), "");
  const std::string tag = RandomDigits();
  struct Case {
    int32_t mode;
    std::string name;
  } cases[] = {{1, "vt_unit_temp_" + tag + ".txt"}, {3, "vt_unit_nofolder_" + tag + ".txt"}};
  for (const Case& c : cases) {
    auto f = MakeIncludedFile(c.name, "bytes", c.mode);
    EXPECT_FALSE(f->Export()) << c.mode;
    EXPECT_FALSE(f->data_held) << c.mode;
    EXPECT_EQ(TakeRootEntries({c.name}), std::vector<std::string>{}) << c.mode;
  }
}

TEST(LeftoverNames, OnlyTheProgramsOwnFormsCarryAnOwner) {
  struct Case {
    const char* name;
    int64_t partial_owner, run_owner;
  } cases[] = {
      {".vt-part-4242-Ab12Cd", 4242, -1},
      {".vt-part-2147483647-zzzzzz", 2147483647, -1},
      {".vt-part-2147483648-zzzzzz", -1, -1},  // no process has that id
      {".vt-part-0-Ab12Cd", -1, -1},
      {".vt-part-042-Ab12Cd", -1, -1},
      {".vt-part--4-Ab12Cd", -1, -1},
      {".vt-part-42-Ab12C", -1, -1},    // mkstemp always puts six
      {".vt-part-42-Ab1.Cd", -1, -1},
      {".vt-part-42Ab12Cd", -1, -1},
      {"save.dat.Ab12Cd", -1, -1},      // what other writers leave: not ours
      {"vt_ttt_123_4242", -1, 4242},
      {"vt_ttt_0_1", -1, 1},
      {"vt_ttt_123", -1, -1},           // a folder without an owner is nobody's we know
      {"vt_ttt__4242", -1, -1},
      {"vt_ttt_12a_4242", -1, -1},
      {"vt_ttt_123_4242_1", -1, -1},
      {"VT_TTT_123_4242", -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::PartialFileOwner(c.name), c.partial_owner) << c.name;
    EXPECT_EQ(platform::RunFolderOwner(c.name, "vt_ttt_"), c.run_owner) << c.name;
  }
  const std::string mine = platform::RunFolderName("vt_ttt_", 7);
  EXPECT_EQ(platform::RunFolderOwner(mine, "vt_ttt_"), platform::CurrentProcessId());
  EXPECT_EQ(platform::PartialFileOwner(platform::PartialFilePrefix(99) + "a1B2c3"), 99);
}

using Leftovers = PackedGame;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Leftovers of a process that has ended and of one that runs (this test,
// which holds its partial files open and locked as a run does), beside
// look-alikes that are not provably the runner's: a start removes exactly the
// dead process's files and folders, and the first write into another folder
// (an export) removes those there.
TEST_F(Leftovers, AStartRemovesWhatDeadRunsLeftAndNothingElse) {
  auto shell = platform::RunAndCapture({"/bin/sh", "-c", "echo $$"}, {}, {}, "", 20000);
  ASSERT_EQ(shell.exit_status, 0);
  const std::string dead = std::to_string(std::stoll(shell.out));
  const std::string live = std::to_string(platform::CurrentProcessId());
  ASSERT_FALSE(platform::ProcessIsRunning(std::stoll(dead)));

  const fs::path outside = dir_ / "outside";
  Touch(outside / "precious.txt");
  // The game's folder.
  Touch(dir_ / (".vt-part-" + dead + "-Ab12Cd"));
  Touch(dir_ / (".vt-part-" + live + "-Ab12Cd"));
  Touch(dir_ / "save.dat.Ab12Cd");
  Touch(dir_ / (".vt-part-" + dead + "-Ab12"));
  fs::create_directories(dir_ / (".vt-part-" + dead + "-Zz99Yy"));
  fs::create_symlink(outside / "precious.txt", dir_ / (".vt-part-" + dead + "-Qq11Ww"));
  // The temporary base: a dead run's folder goes with what it holds, links
  // deleted and not followed.
  const fs::path dead_run = temp_base_ / ("vt_ttt_17_" + dead);
  Touch(dead_run / "a123.wav");
  Touch(dead_run / "ext" / "lib.so");
  fs::create_directory_symlink(outside, dead_run / "link");
  fs::create_directories(temp_base_ / ("vt_ttt_18_" + live));
  fs::create_directories(temp_base_ / "vt_ttt_19");
  Touch(temp_base_ / ("vt_ttt_20_" + dead));
  fs::create_directory_symlink(outside, temp_base_ / ("vt_ttt_21_" + dead));
  // The key store's folder, a folder an included file is exported to, and
  // one that no run writes into.
  const fs::path store = dir_ / "config" / "vantrel";
  Touch(store / (".vt-part-" + dead + "-Kk22Ll"));
  Touch(store / (".vt-part-" + live + "-Kk22Ll"));
  std::vector<int> held;
  for (const fs::path& p : {dir_ / (".vt-part-" + live + "-Ab12Cd"), store / (".vt-part-" + live + "-Kk22Ll")}) {
    held.push_back(open(p.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(platform::HoldWhileLive(held.back())) << p;
  }
  Touch(dir_ / "levels" / (".vt-part-" + dead + "-Mm33Nn"));
  Touch(dir_ / "untouched" / (".vt-part-" + dead + "-Mm33Nn"));

  GameDesc game;
  auto level = MakeIncludedFile("level.dat", "L", 3, /*remove_at_end=*/false);
  level->folder = "levels";
  game.included_files = {level};
  auto r = Run(game);
  ASSERT_EQ(r.exit_status, 0) << r.err;

  EXPECT_FALSE(fs::exists(dir_ / (".vt-part-" + dead + "-Ab12Cd")));
  EXPECT_TRUE(fs::exists(dir_ / (".vt-part-" + live + "-Ab12Cd")));
  EXPECT_TRUE(fs::exists(dir_ / "save.dat.Ab12Cd"));
  EXPECT_TRUE(fs::exists(dir_ / (".vt-part-" + dead + "-Ab12")));
  EXPECT_TRUE(fs::is_directory(dir_ / (".vt-part-" + dead + "-Zz99Yy")));
  EXPECT_TRUE(fs::is_symlink(dir_ / (".vt-part-" + dead + "-Qq11Ww")));
  EXPECT_TRUE(fs::exists(outside / "precious.txt"));
  EXPECT_EQ(Names(temp_base_), (std::vector<std::string>{"vt_ttt_18_" + live, "vt_ttt_19", "vt_ttt_20_" + dead,
                                                         "vt_ttt_21_" + dead}));
  EXPECT_EQ(Names(store), std::vector<std::string>{".vt-part-" + live + "-Kk22Ll"});
  EXPECT_EQ(Names(dir_ / "levels"), std::vector<std::string>{"level.dat"});
  EXPECT_EQ(Names(dir_ / "untouched"), std::vector<std::string>{".vt-part-" + dead + "-Mm33Nn"});
  for (int fd : held) close(fd);
}

}  // namespace
