// End to end: games packed behind the runner and run headless as child
// processes; what they did is read from the event trace the runner writes
// when VANTREL_EVENT_TRACE names a file, from the error log and from the exit
// status.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/process/process_capture.h"
#include "tests/support/fixtures/loop_fixture.h"
#include "tests/support/packer.h"

namespace fs = std::filesystem;

namespace looptest {
namespace {

constexpr int32_t kCreate = 0, kAlarm = 2, kStep = 3, kOther = 7;

class PackedLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A name of its own per run: checkouts side by side run the same tests.
    dir_ = fs::temp_directory_path() / ("loop_e2e_" + std::string(info->name()) + "_" + std::to_string(std::random_device()()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
    game_.rooms.clear();
    game_.room_order.clear();
    game_.settings.show_errors = false;
    game_.settings.write_error_log = true;
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // Runs the packed game; unless a step limit is given the game must end
  // by itself.
  platform::RChildResult Run(const std::string& max_steps = "") {
    const std::string exe = (dir_ / "game.exe").string();
    EXPECT_NE(PackGame(RUNNER_EXE, WriteGameData(game_), exe), 0u);
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen",
                                    "SDL_AUDIODRIVER=dummy",
                                    "VANTREL_MESSAGES=stderr",
                                    "TMPDIR=" + (dir_ / "tmp").string(),
                                    "XDG_CONFIG_HOME=" + (dir_ / "cfg").string(),
                                    "VANTREL_EVENT_TRACE=" + (dir_ / "trace.txt").string()};
    std::vector<std::string> unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    if (max_steps.empty())
      unset.push_back("VANTREL_MAX_STEPS");
    else
      env.push_back("VANTREL_MAX_STEPS=" + max_steps);
    return platform::RunAndCapture({exe}, env, unset, dir_.string(), 60000);
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The trace as (type, number) pairs.
  std::vector<std::pair<int32_t, int32_t>> Trace() {
    std::istringstream in(ReadFile("trace.txt"));
    std::vector<std::pair<int32_t, int32_t>> out;
    int32_t type, number, object, owner, id;
    while (in >> type >> number >> object >> owner >> id) out.emplace_back(type, number);
    return out;
  }
  int32_t AddObject(ObjectBuilder& b) {
    game_.objects.push_back(WEntry<CObject>{true, "obj" + std::to_string(game_.objects.size()), b.obj});
    return int32_t(game_.objects.size()) - 1;
  }
  int32_t AddRoom(const std::string& creation_code = "") {
    auto r = std::make_shared<CRoom>();
    r->speed = 1000;  // a fast room keeps the test short
    r->creation_code = creation_code;
    game_.rooms.push_back(WEntry<CRoom>{true, "room" + std::to_string(game_.rooms.size()), r});
    game_.room_order.push_back(int32_t(game_.rooms.size()) - 1);
    return int32_t(game_.rooms.size()) - 1;
  }
  void Place(int32_t room, int32_t object, int32_t x, int32_t y) {
    RRoomInstance i;
    i.x = x, i.y = y, i.object = object, i.id = ++game_.last_instance_id;
    game_.rooms[size_t(room)].res->instance_records.push_back(i);
  }

  GameDesc game_;
  fs::path dir_;
};

std::unique_ptr<CAction> Nop() { return Code("var n; n = 0"); }

TEST_F(PackedLoop, GameRunsItsEventsInOrderAndEndsByGameEnd) {
  ObjectBuilder b;
  b.On(kCreate, 0, Code("global.steps = 0"));
  b.On(kStep, 1, Nop()).On(kStep, 0, Code("global.steps += 1; if (global.steps == 2) game_end()"));
  b.On(kStep, 2, Nop());
  b.On(kOther, 2, Nop()).On(kOther, 3, Nop()).On(kOther, 4, Nop()).On(kOther, 5, Nop());
  AddObject(b);
  Place(AddRoom(), 0, 10, 10);
  auto r = Run();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  std::vector<std::pair<int32_t, int32_t>> expected = {
      {kCreate, 0}, {kOther, 2}, {kOther, 4},                     // create, game start, room start
      {kStep, 1},   {kStep, 0},  {kStep, 2},                      // step 1
      {kStep, 1},   {kStep, 0},                                    // step 2 stops after game_end
      {kOther, 5},  {kOther, 3}};                                  // room end, game end
  EXPECT_EQ(Trace(), expected);
  EXPECT_FALSE(fs::exists(dir_ / "game_errors.log"));
}

TEST_F(PackedLoop, UnknownRoomIsAFatalErrorInTheLog) {
  ObjectBuilder b;
  b.On(kStep, 0, Code("room_goto(999)")).On(kStep, 0, Nop());
  b.On(kOther, 3, Nop());
  AddObject(b);
  Place(AddRoom(), 0, 0, 0);
  auto r = Run();
  EXPECT_LT(r.exit_status, 128) << r.err;
  std::string log = ReadFile("game_errors.log");
  EXPECT_NE(log.find("FATAL ERROR in"), std::string::npos) << log;
  EXPECT_NE(log.find("Unexisting room number: 999"), std::string::npos) << log;
  // The abort ends the game: only the first step event ran, then game end.
  auto trace = Trace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), std::make_pair(kOther, 3));
}

TEST_F(PackedLoop, CreationCodeErrorsAreReportedAndTheRoomGoesOn) {
  ObjectBuilder b;
  b.On(kCreate, 0, Nop()).On(kAlarm, 0, Code("game_end()"));
  b.On(kCreate, 0, Call("action_set_alarm", {{0, "2"}, {0, "0"}}));
  AddObject(b);
  int32_t room = AddRoom("this is not code");
  Place(room, 0, 0, 0);
  game_.rooms[size_t(room)].res->instance_records[0].creation_code = "nope += 1";
  auto r = Run();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  std::string log = ReadFile("game_errors.log");
  EXPECT_NE(log.find("EXECUTION ERROR in creation code for instance 100001 in room room0"), std::string::npos)
      << log;
  EXPECT_NE(log.find("COMPILATION ERROR in creation code of room room0"), std::string::npos) << log;
  auto trace = Trace();
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[0], std::make_pair(kCreate, 0));  // the create event still ran
  EXPECT_EQ(trace.back(), std::make_pair(kAlarm, 0));
}

TEST_F(PackedLoop, StepLimitEndsAGameThatNeverEndsByItself) {
  ObjectBuilder b;
  b.On(kStep, 0, Nop()).On(kOther, 3, Nop());
  AddObject(b);
  Place(AddRoom(), 0, 0, 0);
  auto r = Run("3");
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(Trace(), (std::vector<std::pair<int32_t, int32_t>>{{kStep, 0}, {kStep, 0}, {kStep, 0}, {kOther, 3}}));
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

}  // namespace
}  // namespace looptest
