// The joystick built-ins: their answers without a joystick, the exact
// limits of directions and points of view through a reader that gives set
// values, and SDL's virtual devices read through the platform's reader as
// the runner installs it (two of them, one unplugged in play).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>

#include "core/loop/step_input_events.h"
#include "platform/events/joystick.h"
#include "tests/support/fixtures/registry_support.h"
#include "tests/support/fixtures/virtual_joysticks.h"
#include "runner/process_reset.h"

namespace {

using joytest::CVirtualJoystick;

RJoystickState g_set[2];
bool g_present[2] = {false, false};
// The same reader shape: 1-based numbers, a set state copy and presence.
bool SetValues(int32_t joystick, RJoystickState& state) {
  state = g_set[joystick - 1];
  return g_present[joystick - 1];
}

// Each test starts with reset process state, the recording reporter and the platform reader
// installed as the runner installs it. Any recorded message fails the test.
class JoystickFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    registry_test::UseRecordingReporter();
    platform::SetJoystickDevices(nullptr);
    SetJoystickReader(platform::ReadJoystick);
  }
  void TearDown() override {
    SetJoystickReader(nullptr);
    EXPECT_EQ(registry_test::LastMessage(), "");
  }
  static RValue Call(const std::string& name, std::vector<RValue> args) {
    return registry_test::Call(name, std::move(args));
  }
  static double Real(const std::string& name, std::vector<RValue> args) { return Call(name, std::move(args)).real; }
  // A real joystick would change what ids 1 and 2 answer.
  static void SkipOnAMachineWithJoysticks() {
    joytest::StartJoysticks();
    if (joytest::MachineHasJoysticks()) GTEST_SKIP() << "this machine has joysticks of its own";
  }
  // Every answer of one id when no joystick answers there.
  static void ExpectNoJoystick(double id) {
    EXPECT_EQ(Real("joystick_exists", {id}), 0) << id;
    EXPECT_EQ(Real("joystick_direction", {id}), 101) << id;
    EXPECT_EQ(Call("joystick_name", {id}).Str(), "") << id;
    EXPECT_TRUE(Call("joystick_name", {id}).IsString()) << id;
    for (const char* name : {"joystick_axes", "joystick_buttons", "joystick_has_pov", "joystick_xpos", "joystick_ypos",
                             "joystick_zpos", "joystick_rpos", "joystick_upos", "joystick_vpos"})
      EXPECT_EQ(Real(name, {id}), 0) << name << " " << id;
    EXPECT_EQ(Real("joystick_pov", {id}), -1) << id;
    EXPECT_EQ(Real("joystick_check_button", {id, 1.0}), 0) << id;
  }
};

TEST_F(JoystickFunctions, WithoutAJoystickEveryAnswerIsTheNoJoystickOne) {
  platform::CJoystickNone none;
  platform::SetJoystickDevices(&none);
  for (double id : {1.0, 2.0, 0.0, 3.0, -1.0, 2.4}) ExpectNoJoystick(id);
  platform::SetJoystickDevices(nullptr);
  // With no reader installed, the answers are the same as with a device list of none.
  SetJoystickReader(nullptr);  // no reader installed: the same
  ExpectNoJoystick(1);
}

TEST_F(JoystickFunctions, DirectionsPositionsPointOfViewAndButtonsAtTheirLimits) {
  SetJoystickReader(SetValues);
  g_present[0] = true;
  g_present[1] = false;
  RJoystickState& s = g_set[0];
  struct DirectionCase {
    int32_t x, y;
    double key;
  };
  // Below 20000 counts as left or up and above 44000 as right or down, with 20000 and 44000
  // themselves centred. The keys form a grid: 103, 104, 105 on the top row, 100, 101, 102 in the
  // middle and 97, 98, 99 on the bottom.
  for (DirectionCase c : {DirectionCase{19999, 19999, 103}, {20000, 19999, 104}, {44000, 19999, 104},
                          {44001, 19999, 105}, {0, 20000, 100}, {32767, 32767, 101}, {65535, 44000, 102},
                          {0, 44001, 97}, {32767, 65535, 98}, {65535, 65535, 99}}) {
    s.x = c.x;
    s.y = c.y;
    EXPECT_EQ(Real("joystick_direction", {1.0}), c.key) << c.x << "," << c.y;
  }

  // Positions read as raw / 32767 - 1, so 0 gives -1, 32767 gives 0, and 65535 gives slightly
  // above 1.
  s.x = 0, s.y = 32767, s.z = 65535, s.r = 1, s.u = 49151, s.v = 16383;
  EXPECT_EQ(Real("joystick_xpos", {1.0}), -1);
  EXPECT_EQ(Real("joystick_ypos", {1.0}), 0);
  EXPECT_DOUBLE_EQ(Real("joystick_zpos", {1.0}), 65535.0 / 32767 - 1);
  EXPECT_DOUBLE_EQ(Real("joystick_rpos", {1.0}), 1.0 / 32767 - 1);
  EXPECT_DOUBLE_EQ(Real("joystick_upos", {1.0}), 49151.0 / 32767 - 1);
  EXPECT_DOUBLE_EQ(Real("joystick_vpos", {1.0}), 16383.0 / 32767 - 1);

  struct PovCase {
    int32_t pov;
    double degrees;
  };
  // The point of view is in hundredths of a degree: 4550 gives 45.5. Anything past 36000 gives -1.
  for (PovCase c : {PovCase{0, 0}, {9000, 90}, {4550, 45.5}, {36000, 360}, {36001, -1}, {65535, -1}}) {
    s.pov = c.pov;
    EXPECT_EQ(Real("joystick_pov", {1.0}), c.degrees) << c.pov;
  }

  // Bits 0 and 31 set buttons 1 and 32. 1.4 reads as button 1 but 0.5 does not, and 0, 33, -31 and
  // 2^32 + 1 are not wrapped onto a real button.
  s.buttons = 0x80000001u;
  struct ButtonCase {
    double button, down;
  };
  for (ButtonCase c : {ButtonCase{1, 1}, {2, 0}, {32, 1}, {0, 0}, {33, 0}, {-31, 0}, {1.4, 1}, {0.5, 0},
                       {4294967297.0, 0}, {1e300, 0}}) {
    EXPECT_EQ(Real("joystick_check_button", {1.0, c.button}), c.down) << c.button;
  }
}

TEST_F(JoystickFunctions, VirtualJoysticksReadAsOneAndTwo) {
  SkipOnAMachineWithJoysticks();
  CVirtualJoystick first(6, 12, 1, "first pad");
  CVirtualJoystick second(2, 4, 0, "second pad");
  first.Axis(0, -32768);  // left
  first.Axis(1, 32767);   // down
  // The pad is left at x and down at y, so its direction is 97, the bottom-left key.
  first.Axis(2, 32767);
  first.Hat(SDL_HAT_RIGHT);
  first.Button(11, true);
  second.Axis(0, 32767);  // right
  second.Button(0, true);

  // Exactly 2 is the second joystick; every other id the first.
  for (double id : {1.0, 0.0, 3.0, -1.0, 2.4, 1.9999}) {
    EXPECT_EQ(Real("joystick_exists", {id}), 1) << id;
    EXPECT_EQ(Call("joystick_name", {id}).Str(), "first pad") << id;
    EXPECT_EQ(Real("joystick_xpos", {id}), -1) << id;
    EXPECT_EQ(Real("joystick_direction", {id}), 97) << id;
  }
  EXPECT_EQ(Call("joystick_name", {2.0}).Str(), "second pad");
  EXPECT_EQ(Real("joystick_direction", {2.0}), 102);
  EXPECT_DOUBLE_EQ(Real("joystick_xpos", {2.0}), 65535.0 / 32767 - 1);
  // SDL's centred axis value reads as exactly 0.
  EXPECT_EQ(Real("joystick_ypos", {2.0}), 0) << "centred";

  EXPECT_EQ(Real("joystick_axes", {1.0}), 6);
  EXPECT_EQ(Real("joystick_buttons", {1.0}), 12);
  EXPECT_EQ(Real("joystick_has_pov", {1.0}), 1);
  EXPECT_EQ(Real("joystick_pov", {1.0}), 90);
  EXPECT_DOUBLE_EQ(Real("joystick_zpos", {1.0}), 65535.0 / 32767 - 1);
  EXPECT_EQ(Real("joystick_vpos", {1.0}), 0);
  // Device button 11 is button 12 here, since buttons are counted from 1.
  EXPECT_EQ(Real("joystick_check_button", {1.0, 12.0}), 1);
  EXPECT_EQ(Real("joystick_check_button", {1.0, 1.0}), 0);
  EXPECT_EQ(Real("joystick_axes", {2.0}), 2);
  EXPECT_EQ(Real("joystick_buttons", {2.0}), 4);
  EXPECT_EQ(Real("joystick_has_pov", {2.0}), 0);
  EXPECT_EQ(Real("joystick_pov", {2.0}), -1);
  EXPECT_EQ(Real("joystick_check_button", {2.0, 1.0}), 1);

  // Unplugged in play: its reads fail, the other goes on.
  first.Unplug();
  ExpectNoJoystick(1);
  // The second pad still reads after the first is unplugged.
  EXPECT_EQ(Real("joystick_check_button", {2.0, 1.0}), 1);
}

}  // namespace
