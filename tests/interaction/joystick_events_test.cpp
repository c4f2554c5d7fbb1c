// The joystick events of the step pass: the directions beyond 20000 and
// 44000 and buttons 1 to 8 of both joysticks, from set values and from a
// virtual device that is unplugged in play.
#include <map>

#include "core/loop/step_input_events.h"
#include "platform/events/joystick.h"
#include "tests/support/fixtures/loop_fixture.h"
#include "tests/support/fixtures/virtual_joysticks.h"

namespace looptest {
namespace {

// In the watcher below, joystick events are numbers 16 to 43 of the mouse event type.
constexpr int32_t kStep = 3, kMouse = 6;

RJoystickState g_state[2];
bool g_present[2];
// The reader takes 1-based joystick numbers. It copies that joystick's set state and reports
// whether it is present.
bool SetValues(int32_t joystick, RJoystickState& state) {
  state = g_state[joystick - 1];
  return g_present[joystick - 1];
}

// The watcher registers the step event and every joystick number with trivial code, so each firing
// is recorded. One instance is placed in the room.
class JoystickEvents : public LoopGame {
 protected:
  void SetUp() override {
    LoopGame::SetUp();
    ObjectBuilder b;
    b.On(kStep, 0, Code("var n; n = 0"));
    for (int32_t n = 16; n <= 43; ++n) b.On(kMouse, n, Code("var n; n = 0"));
    AddObject("pad_watcher", b);
    Place(AddRoom("r"), 0, 10, 10);
  }
  void TearDown() override {
    SetJoystickReader(nullptr);
    LoopGame::TearDown();
  }
  // The joystick numbers fired in each step, in order.
  std::map<int32_t, std::vector<int32_t>> NumbersByStep() const {
    std::map<int32_t, std::vector<int32_t>> out;
    int32_t step = 0;
    for (const RFired& f : Fired()) {
      if (f.type == kStep) ++step;
      if (f.type == kMouse) out[step].push_back(f.number);
    }
    return out;
  }
};

TEST_F(JoystickEvents, DirectionsBeyondTheLimitsAndTheFirstEightButtons) {
  SetJoystickReader(SetValues);
  // The values only count strictly below 20000 or above 44000, so the exact 20000 and 44000 of
  // step 1 fire nothing. Only buttons 1 to 8 fire: bit 8 in step 0 and the bits above 8 in step 2
  // add no events.
  on_pump_ = [](int64_t steps) {
    RJoystickState& one = g_state[0];
    RJoystickState& two = g_state[1];
    one = two = RJoystickState();
    g_present[0] = true;
    g_present[1] = steps != 0;
    switch (steps) {
      case 0:
        one.x = 19999, one.y = 44001, one.buttons = 1u | 1u << 7 | 1u << 8;
        break;
      case 1:
        one.x = 20000, one.y = 44000;
        two.x = 44001, two.y = 0, two.buttons = 2u;
        break;
      default:
        one.x = 65535, one.y = 19999;
        two.buttons = 0xFFFFFFFFu;
        break;
    }
  };
  Play(3);
  std::map<int32_t, std::vector<int32_t>> expected = {
      {0, {16, 19, 21, 28}}, {1, {32, 33, 37}}, {2, {17, 18, 36, 37, 38, 39, 40, 41, 42, 43}}};
  EXPECT_EQ(NumbersByStep(), expected);
}

TEST_F(JoystickEvents, AVirtualPadFiresUntilItIsUnplugged) {
  joytest::StartJoysticks();
  // A real device would take the joystick slots, so the test only runs without one.
  if (joytest::MachineHasJoysticks()) GTEST_SKIP() << "this machine has joysticks of its own";
  joytest::CVirtualJoystick pad(2, 10, 0);
  pad.Axis(0, -32768);
  pad.Button(0, true);
  pad.Button(8, true);  // button 9: no event
  SetJoystickReader(platform::ReadJoystick);
  on_pump_ = [&pad](int64_t steps) {
    // Unplugged once a step has been played, so only step 0 sees the held left and button 1 (16
    // and 21).
    if (steps == 1) pad.Unplug();
  };
  Play(2);
  std::map<int32_t, std::vector<int32_t>> expected = {{0, {16, 21}}};
  EXPECT_EQ(NumbersByStep(), expected);
}

}  // namespace
}  // namespace looptest
