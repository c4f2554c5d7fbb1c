// What an end cut short removes (the forced end, the display lost): the
// kept files, and the kept folders with everything in them, links removed as
// names and never followed; what was forgotten, or never kept, stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/process/end_removals.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(EndRemovals, RemovesWhatIsKeptAndNothingElse) {
  const fs::path base = fs::temp_directory_path() / ("end_removals_" + std::to_string(std::random_device()()));
  fs::create_directories(base / "run" / "deep" / "deeper");
  fs::create_directories(base / "outside");
  Write(base / "included.mid");
  Write(base / "forgotten.mid");
  Write(base / "players.txt");
  Write(base / "outside" / "kept.txt");
  Write(base / "run" / "d3dx.dll");
  Write(base / "run" / "deep" / "deeper" / "sound.wav");
  fs::create_directory_symlink(base / "outside", base / "run" / "deep" / "link_to_outside");
  fs::create_symlink(base / "players.txt", base / "run" / "link_to_file");

  const platform::KeptRemoval file = platform::KeepFileForRemoval((base / "included.mid").string());
  const platform::KeptRemoval folder = platform::KeepFolderForRemoval((base / "run").string());
  ASSERT_NE(file, platform::kNotKept);
  ASSERT_NE(folder, platform::kNotKept);
  EXPECT_EQ(platform::KeepFileForRemoval((base / "included.mid").string()), file) << "kept once";
  platform::KeepFileForRemoval((base / "forgotten.mid").string());
  platform::ForgetFileRemoval((base / "forgotten.mid").string());

  platform::RemoveKeptPaths();

  EXPECT_FALSE(fs::exists(base / "included.mid"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(base / "run")));
  EXPECT_TRUE(fs::exists(base / "forgotten.mid"));
  EXPECT_TRUE(fs::exists(base / "players.txt"));
  EXPECT_TRUE(fs::exists(base / "outside" / "kept.txt")) << "a link is removed, not followed";
  platform::ForgetRemoval(file);
  platform::ForgetRemoval(folder);
  fs::remove_all(base);
}

}  // namespace
