// The platform's joysticks over SDL, driven through SDL's virtual devices:
// the ranges a read gives, the two places and what happens when devices
// come and go.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/events/joystick.h"
#include "tests/support/fixtures/virtual_joysticks.h"

namespace {

using joytest::CVirtualJoystick;
using platform::RJoystickState;

class Joysticks : public ::testing::Test {
 protected:
  void SetUp() override {
    // Passing nullptr selects the default backend again in case an earlier test replaced it; the
    // test skips if real joysticks would take the places.
    platform::SetJoystickDevices(nullptr);
    joytest::StartJoysticks();
    if (joytest::MachineHasJoysticks()) GTEST_SKIP() << "this machine has joysticks of its own";
  }

  // Places are numbered from 1; Read fails the test if the place does not answer, while Answers
  // only reports whether it does.
  static RJoystickState Read(int32_t joystick) {
    RJoystickState s;
    EXPECT_TRUE(platform::ReadJoystick(joystick, s)) << "joystick " << joystick;
    return s;
  }
  static bool Answers(int32_t joystick) {
    RJoystickState s;
    return platform::ReadJoystick(joystick, s);
  }
};

TEST_F(Joysticks, AxesHatAndButtonsInTheGamesRanges) {
  // The pad has six axes, 40 buttons, one hat and a name longer than 32 bytes.
  CVirtualJoystick pad(6, 40, 1, "A product name much longer than thirty-two characters");
  RJoystickState s = Read(1);
  EXPECT_EQ(s.name, "A product name much longer than ");  // 32 characters
  EXPECT_EQ(s.axis_count, 6);
  EXPECT_EQ(s.button_count, 40);
  EXPECT_TRUE(s.has_pov);
  // Before the hat moves, the point of view reads as centred.
  EXPECT_EQ(s.pov, platform::kJoystickPovCentred);
  EXPECT_EQ(s.buttons, 0u);

  struct AxisCase {
    int16_t sdl;
    int32_t position;
  };
  // The full SDL axis range becomes 0..65535, with SDL 0 reading 32767: -16384 gives 16383 and
  // 16384 gives 49151.
  for (AxisCase c : {AxisCase{-32768, 0}, {0, 32767}, {32767, 65535}, {-16384, 16383}, {16384, 49151}}) {
    for (int axis = 0; axis < 6; ++axis) pad.Axis(axis, c.sdl);
    s = Read(1);
    EXPECT_EQ(s.x, c.position) << c.sdl;
    EXPECT_EQ(s.y, c.position);
    EXPECT_EQ(s.z, c.position);
    EXPECT_EQ(s.r, c.position);
    EXPECT_EQ(s.u, c.position);
    EXPECT_EQ(s.v, c.position);
  }
  pad.Axis(0, -32768);
  pad.Axis(5, 32767);
  s = Read(1);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.v, 65535) << "each axis in its own field";

  struct HatCase {
    uint8_t hat;
    int32_t pov;
  };
  // The eight hat directions read in steps of 4500 clockwise from up at 0, and a centred hat reads
  // 65535.
  for (HatCase c : {HatCase{SDL_HAT_UP, 0}, {SDL_HAT_RIGHTUP, 4500}, {SDL_HAT_RIGHT, 9000}, {SDL_HAT_RIGHTDOWN, 13500},
                    {SDL_HAT_DOWN, 18000}, {SDL_HAT_LEFTDOWN, 22500}, {SDL_HAT_LEFT, 27000}, {SDL_HAT_LEFTUP, 31500},
                    {SDL_HAT_CENTERED, 65535}}) {
    pad.Hat(c.hat);
    EXPECT_EQ(Read(1).pov, c.pov) << int(c.hat);
  }

  // The first 32 buttons are bits; buttons beyond have none.
  for (int b : {0, 7, 31, 32, 39}) pad.Button(b, true);
  // Buttons 32 and 39 are down but have no bit, so only bits 0, 7 and 31 show.
  EXPECT_EQ(Read(1).buttons, (1u << 0) | (1u << 7) | (1u << 31));
  pad.Button(7, false);
  EXPECT_EQ(Read(1).buttons, (1u << 0) | (1u << 31));
}

TEST_F(Joysticks, MissingAxesReadCentredAndNoHatNoPointOfView) {
  // One axis and no hat: y and v read 32767 like a centred axis, and the name is the fixture's
  // default.
  CVirtualJoystick pad(1, 2, 0);
  pad.Axis(0, 32767);
  RJoystickState s = Read(1);
  EXPECT_EQ(s.x, 65535);
  EXPECT_EQ(s.y, 32767);
  EXPECT_EQ(s.v, 32767);
  EXPECT_FALSE(s.has_pov);
  EXPECT_EQ(s.pov, platform::kJoystickPovCentred);
  EXPECT_EQ(s.name, "Test Pad");
}

TEST_F(Joysticks, TwoPlacesKeptWhileDevicesComeAndGo) {
  EXPECT_FALSE(Answers(1));
  EXPECT_FALSE(Answers(2));
  CVirtualJoystick first(2, 1, 0, "first");
  CVirtualJoystick second(2, 1, 0, "second");
  EXPECT_EQ(Read(1).name, "first");
  EXPECT_EQ(Read(2).name, "second");

  // Unplugged in play: its place answers no more, the other keeps its own.
  first.Unplug();
  // The unplugged place stops answering, while place 2 keeps its device.
  EXPECT_FALSE(Answers(1));
  EXPECT_EQ(Read(2).name, "second");
  // A new device takes the free place, and a third finds none.
  CVirtualJoystick third(2, 1, 0, "third");
  // "fourth" finds both places taken and waits; it takes place 2 once "second" is unplugged.
  CVirtualJoystick fourth(2, 1, 0, "fourth");
  EXPECT_EQ(Read(1).name, "third");
  EXPECT_EQ(Read(2).name, "second");
  second.Unplug();
  EXPECT_EQ(Read(2).name, "fourth");
}

TEST_F(Joysticks, DeviceEventsOfTheQueueFillThePlaces) {
  // The queue is flushed so that the events peeked below come only from this pad.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  CVirtualJoystick pad(2, 1, 0, "evented");
  SDL_PumpEvents();
  SDL_Event e;
  ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_JOYDEVICEADDED, SDL_JOYDEVICEADDED), 1);
  EXPECT_TRUE(platform::HandleJoystickDeviceEvent(e));
  pad.Unplug();
  SDL_PumpEvents();
  ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_JOYDEVICEREMOVED, SDL_JOYDEVICEREMOVED), 1);
  EXPECT_TRUE(platform::HandleJoystickDeviceEvent(e));
  EXPECT_FALSE(Answers(1));
  e.type = SDL_KEYDOWN;
  // An event of any other type is not handled and returns false.
  EXPECT_FALSE(platform::HandleJoystickDeviceEvent(e));
}

TEST_F(Joysticks, TheBackendWithoutDevicesAnswersForNone) {
  CVirtualJoystick pad(2, 1, 0);
  EXPECT_TRUE(Answers(1));
  platform::CJoystickNone none;
  // This backend reports no device even while the pad is plugged in; passing nullptr restores the
  // default backend, and place 1 answers again.
  platform::SetJoystickDevices(&none);
  EXPECT_FALSE(Answers(1));
  EXPECT_FALSE(Answers(2));
  platform::SetJoystickDevices(nullptr);
  EXPECT_TRUE(Answers(1));
}

}  // namespace
