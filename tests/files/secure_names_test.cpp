// Secure mode's one decision on names, tried through every built-in that
// writes, deletes, copies, renames or makes files and folders: whatever the
// spelling (drive letters, backslashes, "..", UNC names, a link in the game's
// folder that points out of it, control characters), nothing outside the
// game's folder is touched while it is on; while it is off the same calls
// reach the names as the path translator maps them.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/loop/run_state.h"
#include "core/resources/sprite_table.h"
#include "tests/support/fixtures/resource_call_fixture.h"

namespace {

namespace fs = std::filesystem;
using restest::Args;

// The game's folder is <dir_>/game, the current folder while a case runs;
// <dir_> itself stands for everything outside it.
class SecureNames : public restest::ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    game_ = dir_ / "game";
    fs::create_directories(game_ / "a");
    old_folder_ = fs::current_path();
    fs::current_path(game_);
    std::ofstream(game_ / "src.txt") << "source";
    std::ofstream(dir_ / "outside.txt") << "outside";
    fs::create_symlink(dir_ / "outside.txt", game_ / "link");
    fs::create_symlink(dir_ / "no_such_file", game_ / "dangling");
    fs::create_symlink(game_ / "src.txt", game_ / "inner_link");
    sprite_ = AddTestSprite(2, 2, 0, 0);
    background_ = Real("background_create_color", {2, 2, 0});
  }
  void TearDown() override {
    g_run.secure_mode = false;
    Call("file_text_close", {1});
    Call("file_close", {});
    Call("file_bin_close", {1});
    fs::current_path(old_folder_);
    ResourceTest::TearDown();
  }

  // Every entry under dir_ outside the game's folder, and the root's
  // entries that carry the probe's token.
  std::vector<std::string> Outside() const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != "game") found.push_back(e.path().filename().string());
    for (const auto& e : fs::directory_iterator("/"))
      if (e.path().filename().string().find(token_) != std::string::npos) found.push_back(e.path().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  // The writers with the name in each place it can take, and the refusal
  // each shows for it.
  struct RWriter {
    std::string function;
    Args args;
    std::string message;
  };
  std::vector<RWriter> Writers(const std::string& n) const {
    const std::string w = "In secure mode you cannot write file " + n;
    return {
        {"file_text_open_write", {n}, w},
        {"file_text_open_append", {n}, "In secure mode you cannot append to file " + n},
        {"file_open_write", {n}, w},
        {"file_open_append", {n}, "In secure mode you cannot append to file " + n},
        {"file_bin_open", {n, 1}, w},
        {"file_bin_open", {n, 2}, w},
        {"file_delete", {n}, "In Secure mode you cannot delete file " + n},
        {"file_rename", {"src.txt", n}, "In Secure mode you cannot rename file src.txt into " + n},
        {"file_rename", {n, "moved.txt"}, "In Secure mode you cannot rename file " + n + " into moved.txt"},
        {"file_copy", {"src.txt", n}, "In Secure mode you cannot copy file src.txt to " + n},
        {"file_copy", {n, "copied.txt"}, "In Secure mode you cannot copy file " + n + " to copied.txt"},
        {"directory_create", {n}, "In Secure mode you cannot create directory " + n},
        {"game_save", {n}, "In secure mode you cannot save game to file " + n},
        {"sprite_save", {sprite_, 0, n}, w},
        {"sprite_save_strip", {sprite_, n}, w},
        {"background_save", {background_, n}, w},
        {"screen_save", {n}, w},
        {"screen_save_part", {n, 0, 0, 1, 1}, w},
    };
  }

  fs::path game_;
  fs::path old_folder_;
  double sprite_ = -1, background_ = -1;
  const std::string token_ = "vt_probe_" + std::to_string(getpid());
};

TEST_F(SecureNames, SecureModeRefusesEveryNameThatLeavesTheGameFolder) {
  const std::string t = token_;
  const std::string names[] = {
      "C:" + t,          "c:\\" + t,        "C:..\\" + t, "\\\\server\\" + t, "/" + t, "../" + t,
      "a/../../" + t,    "a\\..\\..\\" + t, "link",       "LINK",             "dangling",
      std::string("x\0y", 3), "x\x01y",     "x\ny",       "..",               "C:",
  };
  const std::vector<std::string> before = Outside();
  g_run.secure_mode = true;
  for (const std::string& n : names) {
    for (const RWriter& c : Writers(n)) {
      Call(c.function, c.args);
      EXPECT_EQ(TakeErrors(), std::vector<std::string>{c.message}) << c.function << " " << n;
    }
  }
  EXPECT_EQ(Outside(), before);
  std::ifstream in(dir_ / "outside.txt");
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "outside");
  // Names that stay in the folder pass, a link that stays inside included.
  for (const std::string n : {"plain.txt", "inner_link"}) {
    EXPECT_EQ(Real("file_text_open_write", {n}), 1) << n;
    Call("file_text_close", {1});
    EXPECT_TRUE(TakeErrors().empty()) << n;
  }
  EXPECT_TRUE(fs::exists(game_ / "plain.txt"));
}

TEST_F(SecureNames, WithoutSecureModeTheCallsReachTheTranslatedNames) {
  const std::string t = token_;
  struct RCase {
    const char* function;
    Args args;
    std::string made;  // under dir_
  };
  const RCase cases[] = {
      {"directory_create", {"..\\" + t + "_dir"}, t + "_dir"},
      {"file_copy", {"src.txt", "a/../../" + t + "_copy"}, t + "_copy"},
      {"game_save", {"..\\" + t + "_save"}, t + "_save"},
      {"sprite_save", {sprite_, 0, "../" + t + "_sprite.png"}, t + "_sprite.png"},
      {"background_save", {background_, "../" + t + "_back.png"}, t + "_back.png"},
  };
  for (const RCase& c : cases) {
    Call(c.function, c.args);
    EXPECT_TRUE(TakeErrors().empty()) << c.function;
    EXPECT_TRUE(fs::exists(dir_ / c.made)) << c.function;
  }
  EXPECT_EQ(Real("file_text_open_write", {"../" + t + "_text"}), 1);
  Call("file_text_write_string", {1, "new"});
  Call("file_text_close", {1});
  EXPECT_TRUE(fs::exists(dir_ / (t + "_text")));
  // Written through the link's name, the link is replaced, its target kept.
  EXPECT_EQ(Real("file_text_open_write", {"link"}), 1);
  Call("file_text_close", {1});
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_FALSE(fs::is_symlink(game_ / "link"));
  std::ifstream in(dir_ / "outside.txt");
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "outside");
}

}  // namespace
