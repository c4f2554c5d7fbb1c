// Saved games in the packed runner, run as a child process: a game saves,
// changes itself and loads the save back; a corrupt save is refused with the
// game left as it was; a runner killed while it saves leaves a whole save.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "core/world/room.h"
#include "core/saved_state/saved_game.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kCreate = 0, kAlarm = 2, kStep = 3;
constexpr int32_t kGameId = 424242;

std::shared_ptr<CObject> ObjectWith(const std::string& create, const std::string& step) {
  auto o = std::make_shared<CObject>();
  if (!create.empty()) o->GetOrAddEvent(kCreate, 0)->actions.push_back(CodeAction(create));
  if (!step.empty()) o->GetOrAddEvent(kStep, 0)->actions.push_back(CodeAction(step));
  return o;
}

// One room holding one instance of object 0.
GameDesc GameOf(std::shared_ptr<CObject> controller) {
  GameDesc game;
  game.settings.show_errors = false;
  game.settings.write_error_log = true;
  game.objects = {{true, "obj_controller", std::move(controller)},
                  {true, "obj_thing", ObjectWith("", "")}};
  auto room = std::make_shared<CRoom>();
  room->speed = 1000;
  room->instance_records = {{0, 0, 0, 100001, ""}};
  game.rooms = {{true, "rm_only", room}};
  game.last_instance_id = 100001;
  return game;
}

class PackedSave : public PackedGame {
 protected:
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
};

// First step: save, change the game, load. Second step: write what the game
// looks like, then ask for a corrupt save. Third step: write it again.
constexpr const char* kRoundTripCreate = R"(x = 10; global.g = "kept"; score = 5; alarm[3] = 20;)";
constexpr const char* kRoundTripStep = R"(
var f;
if (!file_exists("s.sav")) {
  game_save("s.sav");
  x = 999; score = 0; global.g = "lost"; instance_create(0, 0, 1);
  game_load("s.sav");
} else if (!file_exists("after.txt")) {
  f = file_text_open_write("after.txt");
  file_text_write_string(f, string(x) + " " + string(score) + " " + global.g + " " + string(alarm[3]) + " "
    + string(instance_number(1)) + " " + string(instance_create(0, 0, 1)));
  file_text_close(f);
  game_load("bad.sav");
} else {
  f = file_text_open_write("end.txt");
  file_text_write_string(f, string(x) + " " + global.g + " " + string(instance_number(1)));
  file_text_close(f);
  game_end();
}
)";

TEST_F(PackedSave, AGameSavedAndLoadedComesBackWhereItWas) {
  // A file of this game whose rooms are missing.
  std::string bad(8, '\0');
  const int32_t header[2] = {kSavedGameVersion, kGameId};
  std::memcpy(bad.data(), header, 8);
  WriteFile("bad.sav", bad + "xx");
  auto controller = ObjectWith(kRoundTripCreate, kRoundTripStep);
  controller->GetOrAddEvent(kAlarm, 3)->actions.push_back(CodeAction("var n; n = 0;"));
  auto r = Run(GameOf(controller), {"VANTREL_MAX_STEPS=20"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // The alarm counted down once more in the step after the load; the
  // instance made before the load is gone and its id is given out again.
  EXPECT_EQ(ReadFile("after.txt"), "10 5 kept 18 0 100002");
  // The refused load left the game as it was.
  EXPECT_EQ(ReadFile("end.txt"), "10 kept 1");
  const std::string log = ReadFile("game_errors.log");
  EXPECT_NE(log.find("Failed to load game from file bad.sav"), std::string::npos) << log;
}

// Saves a large game every step; once "loop.flag" exists it never ends.
constexpr const char* kBigCreate = R"(
var i;
for (i = 0; i < 20000; i += 1) global.a[i] = "a line of text that makes the saved game large " + string(i);
)";
constexpr const char* kBigStep = R"(
global.a[0] = string(global.a[0]) + "+";
game_save("k.sav");
if (!file_exists("loop.flag")) game_end();
)";

TEST_F(PackedSave, ARunnerKilledWhileSavingLeavesAWholeSave) {
  const GameDesc game = GameOf(ObjectWith(kBigCreate, kBigStep));
  auto first = Run(game);
  ASSERT_EQ(first.exit_status, 0) << first.err;
  WriteFile("loop.flag", "");
  // Killed (SIGKILL) at whatever point it has reached after a while,
  // between saves or in the middle of one.
  std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "VANTREL_MESSAGES=stderr",
                                  "TMPDIR=" + temp_base_.string(), "XDG_CONFIG_HOME=" + (dir_ / "config").string()};
  auto killed = platform::RunAndCapture({exe_}, env, {"DISPLAY", "WAYLAND_DISPLAY", "VANTREL_MAX_STEPS"},
                                        dir_.string(), 4000);
  EXPECT_EQ(killed.exit_status, 128 + 9) << killed.err;
  const std::string saved = ReadFile("k.sav");
  EXPECT_EQ(CheckSavedGame(std::vector<uint8_t>(saved.begin(), saved.end()), kGameId), ESavedGameCheck::kOk);
}

}  // namespace
