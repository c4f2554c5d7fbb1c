// The files the runner itself writes or makes on a game's word, played for
// real behind the packed runner: the error log never follows a link out of
// the folder it lies in, nor writes a file with other hard links, and in
// secure mode the game's "tempdir.txt" makes no folders.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "core/world/room.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"

namespace {

namespace fs = std::filesystem;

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

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
}

class RunnerOwnFiles : public PackedGame {
 protected:
  void SetUp() override {
    PackedGame::SetUp();
    outside_ = fs::temp_directory_path() / ("outside_" + std::to_string(std::random_device()()));
    fs::create_directories(outside_);
    std::ofstream(outside_ / "precious.txt") << "precious";
  }
  void TearDown() override {
    fs::remove_all(outside_);
    PackedGame::TearDown();
  }
  void SetSecureMode() {
    fs::create_directories(dir_ / "config" / "vantrel");
    std::ofstream(dir_ / "config" / "vantrel" / "HKEY_CURRENT_USER.reg")
        << "[Software\\Vantrel\\Version 8\\Preferences]\n\"Warning\"=dword:00000001\n";
  }
  fs::path outside_;
};

TEST_F(RunnerOwnFiles, TheErrorLogNeverReachesAFileOutsideItsFolder) {
  const GameDesc game = GameRunning("show_error(\"chosen by the game\", false); game_end();");
  for (bool secure : {false, true}) {
    if (secure) SetSecureMode();
    // A link out, and a hard link to a file outside: the file keeps its
    // contents, and the error still reaches standard error.
    for (bool hard : {false, true}) {
      fs::remove(dir_ / "game_errors.log");
      if (hard)
        ASSERT_EQ(link((outside_ / "precious.txt").c_str(), (dir_ / "game_errors.log").c_str()), 0);
      else
        fs::create_symlink(outside_ / "precious.txt", dir_ / "game_errors.log");
      auto r = Run(game);
      EXPECT_EQ(r.exit_status, 0) << r.err;
      EXPECT_EQ(ReadText(outside_ / "precious.txt"), "precious") << secure << hard;
      EXPECT_TRUE(ShowedMessage(r, "chosen by the game"));
    }
  }
  // A link to a file inside the folder is followed.
  fs::remove(dir_ / "game_errors.log");
  std::ofstream(dir_ / "errors.txt") << "old";
  fs::create_symlink("errors.txt", dir_ / "game_errors.log");
  auto r = Run(game);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(ReadText(dir_ / "errors.txt").find("chosen by the game"), std::string::npos);
  EXPECT_EQ(ReadText(dir_ / "errors.txt").find("old"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(dir_ / "game_errors.log"));
}

TEST_F(RunnerOwnFiles, InSecureModeTempdirTxtMakesNoFolders) {
  SetSecureMode();
  const GameDesc game = GameRunning("game_end();");
  for (const std::string& line : {(outside_ / "made" / "deeper").string(), std::string("relative/made")}) {
    std::ofstream(dir_ / "tempdir.txt") << line << "\r\n";
    auto r = Run(game);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_FALSE(fs::exists(outside_ / "made")) << line;
    EXPECT_FALSE(fs::exists(dir_ / "relative")) << line;
    EXPECT_TRUE(TempLeftovers().empty());
  }
}

}  // namespace
