// A packed game started from another folder than its own: in secure mode
// every plain name it writes, appends, copies, renames, deletes, makes or
// opens as an INI file lands in the game's folder and the folder it was
// started from stays as it was; outside secure mode the runner keeps the
// folder it was started from as its working directory.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "core/world/room.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPlainNames = R"(
var f;
f = file_text_open_write("written.txt"); file_text_write_string(f, "written"); file_text_close(f);
f = file_text_open_append("appended.txt"); file_text_write_string(f, "+more"); file_text_close(f);
f = file_bin_open("binary.dat", 1); file_bin_write_byte(f, 65); file_bin_close(f);
file_copy("source.txt", "copied.txt");
file_rename("old.txt", "renamed.txt");
file_delete("doomed.txt");
directory_create("made");
ini_open("game.ini"); ini_write_string("s", "k", "v"); ini_close();
f = file_text_open_write("where.txt"); file_text_write_string(f, working_directory); file_text_close(f);
game_end();
)";

GameDesc GameRunning(const std::string& create) {
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(0, 0)->actions.push_back(CodeAction(create));
  GameDesc game;
  game.settings.show_errors = false;
  game.settings.write_error_log = true;
  game.objects = {{true, "obj_writer", o}};
  auto room = std::make_shared<CRoom>();
  room->instance_records = {{0, 0, 0, 100001, ""}};
  game.rooms = {{true, "rm_only", room}};
  game.last_instance_id = 100001;
  return game;
}

class SecureFolder : public PackedGame {
 protected:
  void SetUp() override {
    PackedGame::SetUp();
    start_folder_ = fs::temp_directory_path() / ("start_" + std::to_string(std::random_device()()));
    fs::create_directories(start_folder_);
    for (const fs::path& folder : {dir_, start_folder_}) {
      const std::string tag = folder == dir_ ? "game's " : "start's ";
      for (const char* name : {"appended.txt", "source.txt", "old.txt", "doomed.txt"})
        std::ofstream(folder / name) << tag << name;
    }
    std::ofstream(start_folder_ / "written.txt") << "precious";
  }
  void TearDown() override {
    fs::remove_all(start_folder_);
    PackedGame::TearDown();
  }
  void SetSecureMode() {
    fs::create_directories(dir_ / "config" / "vantrel");
    std::ofstream(dir_ / "config" / "vantrel" / "HKEY_CURRENT_USER.reg")
        << "[Software\\Vantrel\\Version 8\\Preferences]\n\"Warning\"=dword:00000001\n";
  }
  // Every entry of a folder (the game's own files left out) with its contents.
  static std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      if (name == "game.exe" || name == "tmpbase" || name == "config" || name == "game_errors.log") continue;
      if (e.is_directory()) {
        found[name] = "<folder>";
        continue;
      }
      std::ifstream in(e.path(), std::ios::binary);
      found[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
    }
    return found;
  }
};

TEST_F(SecureFolder, PlainNamesLandInTheGamesFolderWhereverItWasStarted) {
  SetSecureMode();
  const auto start_before = Contents(start_folder_);
  auto r = Run(GameRunning(kPlainNames), {"VANTREL_MAX_STEPS=50"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(Contents(start_folder_), start_before);
  const std::map<std::string, std::string> game = {
      {"appended.txt", "game's appended.txt+more"},
      {"binary.dat", "A"},
      {"copied.txt", "game's source.txt"},
      {"game.ini", "[s]\r\nk=v\r\n"},
      {"made", "<folder>"},
      {"renamed.txt", "game's old.txt"},
      {"source.txt", "game's source.txt"},
      {"where.txt", fs::canonical(dir_).string()},
      {"written.txt", "written"},
  };
  EXPECT_EQ(Contents(dir_), game);
  EXPECT_FALSE(fs::exists(dir_ / "game_errors.log")) << "nothing was refused";
}

// The store a link to a drive that is not mounted: it may hold the
// preference, so the game runs in secure mode, and the runner says why.
TEST_F(SecureFolder, AStoreLinkedToNothingKeepsSecureModeOn) {
  fs::create_directories(dir_ / "config" / "vantrel");
  const fs::path store = dir_ / "config" / "vantrel" / "HKEY_CURRENT_USER.reg";
  fs::create_symlink(dir_ / "unmounted" / "HKEY_CURRENT_USER.reg", store);
  auto r = Run(GameRunning("var f; f = file_text_open_write('mode.txt'); file_text_write_string(f, string(secure_mode));"
                           "file_text_close(f); game_end();"),
               {"VANTREL_MAX_STEPS=50"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_FALSE(fs::exists(start_folder_ / "mode.txt"));
  std::ifstream in(dir_ / "mode.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{}), "1");
  EXPECT_TRUE(ShowedMessage(r, store.string()));
  EXPECT_TRUE(ShowedMessage(r, "secure mode is on"));
  EXPECT_TRUE(fs::is_symlink(store));
}

TEST_F(SecureFolder, OutsideSecureModeTheStartFolderStaysTheWorkingDirectory) {
  auto r = Run(GameRunning(kPlainNames), {"VANTREL_MAX_STEPS=50"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  const auto start = Contents(start_folder_);
  ASSERT_EQ(start.count("where.txt"), 1u);
  EXPECT_EQ(start.at("where.txt"), fs::canonical(start_folder_).string());
  EXPECT_EQ(start.at("written.txt"), "written");
  EXPECT_EQ(start.count("doomed.txt"), 0u);
  EXPECT_EQ(Contents(dir_).count("written.txt"), 0u);
}

}  // namespace
