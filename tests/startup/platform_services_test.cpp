// The platform services of start-up: path translation, the key store and
// secure mode, the temporary folder and program launching.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <fstream>

#include "core/loop/game_state.h"
#include "core/loading/secure_mode.h"
#include "core/loading/temp_folder.h"
#include "platform/key_store.h"
#include "platform/path_translate.h"
#include "platform/process_launch.h"

namespace fs = std::filesystem;

namespace {

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("svc_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(std::random_device()()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Touch(const fs::path& p, const std::string& text = "x") {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  fs::path dir_;
};

using PathTranslation = ScratchDir;

TEST_F(PathTranslation, SeparatorsDrivesAndCase) {
  EXPECT_EQ(platform::NativeSeparators("C:\\temp\\a.txt"), "/temp/a.txt");
  EXPECT_EQ(platform::NativeSeparators("d:/x"), "/x");
  EXPECT_EQ(platform::NativeSeparators("c:"), "/");
  EXPECT_EQ(platform::NativeSeparators("C:foo"), "/foo");  // drive-relative, no separator
  EXPECT_EQ(platform::NativeSeparators("sub\\file.txt"), "sub/file.txt");
  Touch(dir_ / "Data" / "Levels" / "One.TXT");
  std::string win = dir_.string() + "\\data\\LEVELS\\one.txt";
  EXPECT_EQ(platform::NativePath(win), (dir_ / "Data" / "Levels" / "One.TXT").string());
  // A missing last part keeps its spelling after the matched folders.
  EXPECT_EQ(platform::NativePath(dir_.string() + "\\DATA\\new.txt"), (dir_ / "Data" / "new.txt").string());
  // An exact name is taken as is.
  EXPECT_EQ(platform::NativePath((dir_ / "Data").string()), (dir_ / "Data").string());
}

using KeyStore = ScratchDir;

TEST_F(KeyStore, ParsesValuesOfEveryKind) {
  auto entries = platform::ParseKeyStoreText(
      "[Software\\A]\n\"S\"=\"q\\\"x\\\\y\\n\"\r\n\"D\"=dword:0000002a\n\"B\"=hex:01,ff\n"
      "junk line\n\"Bad\"=dword:12\n[\\Software\\Empty\\]\n");
  ASSERT_EQ(entries.size(), 5u);  // key A, its three values, key Empty
  EXPECT_EQ(entries[1].value.text, "q\"x\\y\n");
  EXPECT_EQ(entries[2].value.dword, 42u);
  EXPECT_EQ(entries[3].value.bytes, (std::vector<uint8_t>{1, 255}));
  EXPECT_EQ(entries[4].key, "Software\\Empty");
  EXPECT_TRUE(entries[4].key_only);
}

TEST_F(KeyStore, SecureModeFollowsThePreferences) {
  std::string old = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  struct Case {
    const char* file;  // nullptr: no store at all
    bool secure;
  } cases[] = {
      {nullptr, false},
      {"[Software\\Vantrel\\Version 8\\Preferences]\n\"Warning\"=dword:00000001\n", true},
      {"[software\\vantrel\\version 8\\PREFERENCES]\n\"warning\"=dword:00000001\n", true},
      {"[Software\\Vantrel\\Version 8\\Preferences]\n\"Warning\"=dword:00000000\n", false},
      {"[Software\\Vantrel\\Version 8\\Preferences]\n\"Warning\"=dword:00000001\n\"VantrelRunning\"=dword:00000000\n",
       false},
      {"[Software\\Vantrel\\Version 8\\Preferences]\n\"Warning\"=dword:00000001\n\"VantrelRunning\"=dword:00000001\n",
       true},
      {"[Software\\Other]\n\"Warning\"=dword:00000001\n", false},
      // A binary flag is set when any of its first four bytes is.
      {"[Software\\Vantrel\\Version 8\\Preferences]\n\"Warning\"=hex:00,00,00,01\n", true},
      {"[Software\\Vantrel\\Version 8\\Preferences]\n\"Warning\"=hex:00,00,00,00,01\n", false},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "vantrel");
    if (c.file) Touch(dir_ / "vantrel" / "HKEY_CURRENT_USER.reg", c.file);
    GameState.secure_mode = false;
    ReadSecureMode();
    EXPECT_EQ(GameState.secure_mode, c.secure) << (c.file ? c.file : "(none)");
  }
  GameState.secure_mode = false;
  if (old.empty())
    unsetenv("XDG_CONFIG_HOME");
  else
    setenv("XDG_CONFIG_HOME", old.c_str(), 1);
}

using TempFolder = ScratchDir;

TEST_F(TempFolder, NamesAreFreshAndDeletionStaysInsideTheFolder) {
  CreateTempFolder();
  const std::string& tmp = GetTempFolder();
  ASSERT_FALSE(tmp.empty());
  EXPECT_EQ(fs::status(tmp).permissions() & fs::perms::all, fs::perms::owner_all);
  std::string name = TempFileName(".wav");
  EXPECT_EQ(name.substr(name.size() - 4), ".wav");
  EXPECT_EQ(name.compare(0, tmp.size(), tmp), 0);
  EXPECT_FALSE(fs::exists(name));

  // A folder outside the temporary folder loses only its empty sub-folders:
  // its files, and files behind links, are left alone.
  Touch(dir_ / "outside" / "keep.txt");
  fs::create_directories(dir_ / "outside" / "empty" / "deeper");
  DeleteFolderTree((dir_ / "outside").string());
  EXPECT_TRUE(fs::exists(dir_ / "outside" / "keep.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "outside" / "empty"));

  fs::path inside = fs::path(tmp) / "work";
  Touch(inside / "a" / "b.txt");
  Touch(dir_ / "target" / "precious.txt");
  fs::create_directory_symlink(dir_ / "target", inside / "link");
  DeleteFolderTree(inside.string());
  EXPECT_FALSE(fs::exists(inside));
  EXPECT_TRUE(fs::exists(dir_ / "target" / "precious.txt"));

  std::string made = tmp;
  RemoveTempFolder();
  EXPECT_FALSE(fs::exists(made));
  EXPECT_TRUE(GetTempFolder().empty());
}

TEST(ProgramLaunch, ArgumentsSplitLikeACommandLine) {
  EXPECT_EQ(platform::SplitArguments("  a \"b c\" d\\\"e \"\" f"),
            (std::vector<std::string>{"a", "b c", "d\"e", "", "f"}));
  EXPECT_TRUE(platform::SplitArguments("   ").empty());
}

using ProgramLaunchFiles = ScratchDir;

TEST_F(ProgramLaunchFiles, RunsWithoutShellAndWaits) {
  // No shell: the ";" and "$HOME" reach the program as plain text.
  fs::path out = dir_ / "out.txt";
  EXPECT_TRUE(RunProgram("/usr/bin/touch", "\"" + out.string() + "\" ;rm", dir_.string(), true));
  EXPECT_TRUE(fs::exists(out));
  EXPECT_TRUE(fs::exists(dir_ / ";rm"));
  EXPECT_FALSE(RunProgram(dir_.string() + "\\no_such_program", "", "", true));
}

}  // namespace
