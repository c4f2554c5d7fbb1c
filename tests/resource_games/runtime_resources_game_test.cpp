// End to end: a packed game that builds an object with events, a time line
// and a room from code, goes to that room and plays it. What it did is read
// from the event trace the runner writes, from the error log and from the
// exit status.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "core/world/room.h"
#include "platform/process/process_capture.h"
#include "tests/support/game_writer.h"
#include "tests/support/packer.h"
#include "tests/support/test_parts.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kCreate = 0, kStep = 3, kMoment = 100000;

// The builder runs in the first room: an object whose create and step
// events are added as code, a time line whose moment creates the checker,
// and a room with a layer, a view, an instance of the new object and a tile.
// The parent it tries to give the new object would close a cycle.
constexpr const char* kBuild = R"(
global.steps = 0; global.made = -1; global.code_ran = 0;
global.o = object_add();
object_event_add(global.o, 0, 0, "global.made = id; timeline_index = global.t; timeline_running = true;");
object_event_add(global.o, 3, 0, "global.steps += 1;");
object_set_parent(global.o, global.o);
global.t = timeline_add();
timeline_moment_add(global.t, 30, "game_end();");
timeline_moment_add(global.t, 2, "instance_create(0, 0, 1);");
global.b = background_create_color(16, 16, c_red);
global.r = room_add();
room_set_width(global.r, 320); room_set_height(global.r, 200);
room_set_caption(global.r, "Built at run time");
room_set_background_color(global.r, c_blue, 1);
room_set_background(global.r, 0, 1, 0, global.b, 5, 6, 1, 1, 0, 0, 1);
room_set_view(global.r, 0, 1, 0, 0, 160, 100, 0, 0, 320, 200, 32, 32, -1, -1, -1);
room_set_view_enabled(global.r, 1);
global.i = room_instance_add(global.r, 40, 50, global.o);
global.tile = room_tile_add(global.r, global.b, 0, 0, 16, 16, 100, 60, 10);
room_set_code(global.r, "global.code_ran = 1;");
room_goto(global.r);
)";

// The checker, made by the moment at step 2 of the built room: the pass
// object's create event shows in the trace only when the room is as built.
constexpr const char* kCheck = R"(
if (room == global.r && room_width == 320 && room_height == 200 && room_caption == "Built at run time"
    && background_color == c_blue && background_visible[0] && background_index[0] == global.b
    && background_x[0] == 5 && view_enabled && view_visible[0] && view_wview[0] == 160
    && instance_number(global.o) == 1 && global.made == global.i && global.steps >= 1
    && tile_exists(global.tile) && tile_get_x(global.tile) == 100 && tile_get_depth(global.tile) == 10
    && global.code_ran == 1 && object_get_parent(global.o) == -1)
  instance_create(0, 0, 2);
)";

class RuntimeResourcesGame : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("resource_game_" + std::string(info->name()) + "_" + std::to_string(std::random_device()()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }

  platform::RChildResult Run(const GameDesc& game) {
    const std::string exe = (dir_ / "game.exe").string();
    EXPECT_NE(PackGame(RUNNER_EXE, WriteGameData(game), exe), 0u);
    const std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen",
                                          "SDL_AUDIODRIVER=dummy",
                                          "VANTREL_MESSAGES=stderr",
                                          "VANTREL_MAX_STEPS=200",
                                          "TMPDIR=" + (dir_ / "tmp").string(),
                                          "XDG_CONFIG_HOME=" + (dir_ / "cfg").string(),
                                          "VANTREL_EVENT_TRACE=" + (dir_ / "trace.txt").string()};
    return platform::RunAndCapture({exe}, env, {"DISPLAY", "WAYLAND_DISPLAY"}, dir_.string(), 60000);
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Each traced event: type, number, object of self, owner, instance id.
  std::vector<std::array<int32_t, 5>> Trace() const {
    std::istringstream in(ReadFile("trace.txt"));
    std::vector<std::array<int32_t, 5>> out;
    std::array<int32_t, 5> e;
    while (in >> e[0] >> e[1] >> e[2] >> e[3] >> e[4]) out.push_back(e);
    return out;
  }
  bool Traced(const std::array<int32_t, 5>& wanted) const {
    for (const auto& e : Trace())
      if (e == wanted) return true;
    return false;
  }

  fs::path dir_;
};

std::shared_ptr<CObject> ObjectWithCode(int32_t type, const std::string& code) {
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(type, 0)->actions.push_back(CodeAction(code));
  return o;
}

TEST_F(RuntimeResourcesGame, BuiltObjectTimeLineAndRoomArePlayed) {
  GameDesc game;
  game.settings.show_errors = false;
  game.settings.write_error_log = true;
  game.objects = {{true, "obj_builder", ObjectWithCode(kCreate, kBuild)},
                  {true, "obj_check", ObjectWithCode(kCreate, kCheck)},
                  {true, "obj_pass", ObjectWithCode(kCreate, "var n; n = 0;")}};
  auto start = std::make_shared<CRoom>();
  start->speed = 1000;
  start->instance_records = {{0, 0, 0, 100001, ""}};
  game.rooms = {{true, "rm_start", start}};
  game.last_instance_id = 100001;
  auto r = Run(game);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // The new object is number 3, its instance the next id of the game; the
  // time line (number 0) ran its moments for that instance.
  EXPECT_TRUE(Traced({kCreate, 0, 3, 3, 100002}));
  EXPECT_TRUE(Traced({kStep, 0, 3, 3, 100002}));
  EXPECT_TRUE(Traced({kMoment, 2, 3, 0, 100002}));
  EXPECT_TRUE(Traced({kMoment, 30, 3, 0, 100002}));  // the game ended by its moment
  EXPECT_TRUE(Traced({kCreate, 0, 1, 1, 100003}));
  EXPECT_TRUE(Traced({kCreate, 0, 2, 2, 100004})) << "the built room was not as built\n" << ReadFile("trace.txt");
  // The refused parent is reported, not fatal.
  const std::string log = ReadFile("game_errors.log");
  EXPECT_NE(log.find("Creating a cycle in the parent relation."), std::string::npos) << log;
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
}

TEST_F(RuntimeResourcesGame, EventThatClearsAndDeletesItselfKeepsRunning) {
  // Each step the object's own step event clears itself, then deletes its
  // object and its time line: the code that is running stays intact until
  // the event is over, and the game goes on.
  GameDesc game;
  game.settings.show_errors = false;
  game.settings.write_error_log = true;
  const char* build = R"(
global.o = object_add();
object_event_add(global.o, 3, 0, "object_event_clear(object_index, 3, 0); x = 7; object_delete(object_index); global.after = x;");
instance_create(0, 0, global.o);
global.after = 0;
)";
  game.objects = {{true, "obj_builder", ObjectWithCode(kCreate, build)},
                  {true, "obj_end", ObjectWithCode(kStep, "if (global.after == 7) game_end();")}};
  auto start = std::make_shared<CRoom>();
  start->speed = 1000;
  start->instance_records = {{0, 0, 0, 100001, ""}, {0, 0, 1, 100002, ""}};
  game.rooms = {{true, "rm_start", start}};
  game.last_instance_id = 100002;
  auto r = Run(game);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(Traced({kStep, 0, 2, 2, 100003}));
  size_t runs = 0;
  for (const auto& e : Trace()) runs += e[0] == kStep && e[2] == 2;
  EXPECT_EQ(runs, 1u);  // cleared: it never ran again
  EXPECT_FALSE(fs::exists(dir_ / "game_errors.log")) << ReadFile("game_errors.log");
}

}  // namespace
