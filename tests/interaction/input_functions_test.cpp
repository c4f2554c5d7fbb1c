// The keyboard and mouse built-ins against the input state, with the real
// message handling of the game window (SDL's queue and the synthesised key
// strokes) behind the built-ins that handle pending messages.
#include <gtest/gtest.h>

#include <SDL.h>

#include <thread>

#include "core/loop/input_state.h"
#include "core/loop/desktop_events.h"
#include "platform/events/event_pump.h"
#include "tests/support/fixtures/registry_support.h"
#include "runner/process_reset.h"

namespace {

class InputFunctions : public ::testing::Test {
 protected:
  // The events subsystem is started once for the whole suite, and its failure stops the suite with
  // SDL's own error text.
  static void SetUpTestSuite() { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
  // Each test starts from reset process state, with the recording reporter, the input handlers
  // installed, window id 0, and the game's event pump standing in as the message pump, so
  // io_handle, the clears and the waits drain SDL's real queue.
  void SetUp() override {
    ResetProcessState();
    registry_test::UseRecordingReporter();
    InstallInputHandlers();
    platform::SetInputWindowId(0);
    // Flushing the queue and clearing SDL's modifier state keeps events or a modifier left by an
    // earlier test from reaching this one; numlock therefore starts off.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_SetModState(KMOD_NONE);
    SetTestMessagePump(PumpGameEvents);
  }
  void TearDown() override {
    // The pump is unset and the synthesised strokes are dropped, so queued input cannot leak into
    // the next test.
    SetTestMessagePump(nullptr);
    ClearSyntheticInput();
    SDL_SetModState(KMOD_NONE);
    // None of the built-ins used here should report anything, so any recorded message fails the
    // test.
    EXPECT_EQ(registry_test::LastMessage(), "") << "these built-ins report no errors";
  }
  static double Real(const std::string& name, std::vector<RValue> args = {}) {
    return registry_test::Call(name, std::move(args)).real;
  }
  // Builds a zeroed event. Key types take the code as the key symbol, and every other type takes
  // it as a mouse button cut to 8 bits. SDL_PushEvent returns 1 when the event is queued.
  static void PushSdl(Uint32 type, Sint32 code) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_KEYDOWN || type == SDL_KEYUP) e.key.keysym.sym = code;
    else e.button.button = Uint8(code);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
};

// A code and what the down, pressed and released checks give for it.
struct FlagCase {
  // A double, so that fractional and out-of-range arguments reach the built-ins as code passes
  // them.
  double code;
  double down, pressed, released;
};
using FlagChecks = const char* const[3];
// The three names are in the same order as the down, pressed and released fields of FlagCase,
// which ExpectFlags depends on.
constexpr FlagChecks kKeyChecks = {"keyboard_check", "keyboard_check_pressed", "keyboard_check_released"};
constexpr FlagChecks kButtonChecks = {"mouse_check_button", "mouse_check_button_pressed",
                                      "mouse_check_button_released"};

// Calls every check with each case's code and compares its result against the matching field. A
// failure names the phase, the built-in and the code.
void ExpectFlags(const FlagChecks& checks, const std::vector<FlagCase>& cases, const char* when) {
  for (const FlagCase& c : cases) {
    const double expected[3] = {c.down, c.pressed, c.released};
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(registry_test::Call(checks[k], {c.code}).real, expected[k])
          << when << ": " << checks[k] << "(" << c.code << ")";
  }
}

TEST_F(InputFunctions, KeyChecksReadTheirFlagWithNoKeyAndAnyKey) {
  // With nothing pressed, code 0 (no key) is true for all three checks. Code 1 (any key), a
  // letter, 256 and -1 all answer 0.
  ExpectFlags(kKeyChecks, {{0, 1, 1, 1}, {1, 0, 0, 0}, {65, 0, 0, 0}, {256, 0, 0, 0}, {-1, 0, 0, 0}}, "no key");
  InputKeyDown(65);
  // 255 goes down and up within the same step, so it reads as pressed and released but not down.
  InputKeyDown(255);
  InputKeyUp(255);
  // 65.4 answers like 65 but 64.5 does not. 65 + 2^32 and -191 (65 - 256) answer 0, so the code is
  // not wrapped to 32 or 8 bits. Any key is true for all three checks because some key is down,
  // pressed and released.
  ExpectFlags(kKeyChecks,
              {{0, 0, 0, 0}, {1, 1, 1, 1}, {65, 1, 1, 0}, {65.4, 1, 1, 0}, {64.5, 0, 0, 0}, {255, 0, 1, 1},
               {256, 0, 0, 0}, {65 + 4294967296.0, 0, 0, 0}, {-191, 0, 0, 0}},
              "A held, 255 tapped");
  // A new step drops the pressed and released flags and keeps held keys, so code 0 gives 0,1,1: a
  // key is down, but none was pressed or released.
  ResetStepInput();
  ExpectFlags(kKeyChecks, {{0, 0, 1, 1}, {1, 1, 0, 0}, {65, 1, 0, 0}, {255, 0, 0, 0}}, "next step");
}

TEST_F(InputFunctions, MouseChecksWithAnyAndNoButtonAndTheWheel) {
  // For buttons, -1 is any button and 0 is no button. Left (1), 4 and -2 answer 0.
  ExpectFlags(kButtonChecks, {{-1, 0, 0, 0}, {0, 1, 1, 1}, {1, 0, 0, 0}, {4, 0, 0, 0}, {-2, 0, 0, 0}}, "no button");
  InputMouseDown(2);
  InputMouseDown(3);
  InputMouseUp(3);
  // 2.5 answers like 2, the held right button.
  ExpectFlags(kButtonChecks,
              {{-1, 1, 1, 1}, {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 1, 1, 0}, {3, 0, 1, 1}, {2.5, 1, 1, 0}, {4, 0, 0, 0}},
              "right held, middle clicked");

  EXPECT_EQ(Real("mouse_wheel_up"), 0);
  InputMouseWheelUp();
  EXPECT_EQ(Real("mouse_wheel_up"), 1);
  EXPECT_EQ(Real("mouse_wheel_down"), 0);
  InputMouseWheelDown();
  EXPECT_EQ(Real("mouse_wheel_down"), 1);
  ResetStepInput();
  // A new step clears both wheel flags.
  EXPECT_EQ(Real("mouse_wheel_up") + Real("mouse_wheel_down"), 0);
}

TEST_F(InputFunctions, SynthesisedKeysReachTheGameThroughTheKeyMapWithTheNextMessageHandling) {
  Real("keyboard_set_map", {37.0, 39.0});
  EXPECT_EQ(Real("keyboard_get_map", {37.0}), 39);
  // Codes that are unmapped or outside 0..255 map to themselves.
  EXPECT_EQ(Real("keyboard_get_map", {300.0}), 300);
  EXPECT_EQ(Real("keyboard_get_map", {-5.0}), -5);
  Real("keyboard_set_map", {300.0, 65.0});  // outside 0..255: nothing
  EXPECT_EQ(Real("keyboard_get_map", {300.0}), 300);
  Real("keyboard_set_map", {256 + 40.0, 65.0});
  EXPECT_EQ(Real("keyboard_get_map", {40.0}), 40) << "the map's index does not wrap";

  // A press is only queued; the input state changes when messages are handled by io_handle.
  Real("keyboard_key_press", {37.0});
  Real("keyboard_key_press", {256 + 66.0});  // the low 8 bits: B
  EXPECT_EQ(Real("keyboard_check", {39.0}), 0) << "not before messages are handled";
  Real("io_handle");
  EXPECT_EQ(Real("keyboard_check", {39.0}), 1);
  // The mapped key is replaced, not added to: 37 itself never reads as down.
  EXPECT_EQ(Real("keyboard_check", {37.0}), 0);
  EXPECT_EQ(Real("keyboard_check_pressed", {66.0}), 1);
  EXPECT_EQ(GetKeyboardString(), "b");
  // Releasing 37 releases 39 through the map.
  Real("keyboard_key_release", {37.0});
  Real("io_handle");
  EXPECT_EQ(Real("keyboard_check", {39.0}), 0);
  EXPECT_EQ(Real("keyboard_check_released", {39.0}), 1);

  Real("keyboard_unset_map");
  // After the unset, every code maps to itself again.
  EXPECT_EQ(Real("keyboard_get_map", {37.0}), 37);
  Real("keyboard_key_press", {37.0});
  Real("io_handle");
  EXPECT_EQ(Real("keyboard_check", {37.0}), 1);
}

// keyboard_clear handles the queued A and B strokes and the pushed right click first, then clears
// only A. That is why B, the last key 66 and the right button still show.
TEST_F(InputFunctions, ClearingHandlesPendingMessagesFirst) {
  QueueSyntheticKeyPress(65);
  QueueSyntheticKeyPress(66);
  PushSdl(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
  Real("keyboard_clear", {65.0});
  EXPECT_EQ(Real("keyboard_check", {65.0}) + Real("keyboard_check_pressed", {65.0}), 0);
  EXPECT_EQ(Real("keyboard_check", {66.0}), 1) << "other keys stay";
  EXPECT_EQ(GetKeyboardLastKey(), 66);
  EXPECT_EQ(Real("mouse_check_button", {2.0}), 1);
  // 66 + 2^32 is not taken as 66, and mouse_clear(0), the no-button code, clears nothing, so the
  // sum stays 2.
  Real("keyboard_clear", {66 + 4294967296.0});  // no key: nothing cleared
  Real("mouse_clear", {0.0});
  EXPECT_EQ(Real("keyboard_check", {66.0}) + Real("mouse_check_button", {2.0}), 2);
  Real("mouse_clear", {2.0});
  EXPECT_EQ(Real("mouse_check_button", {2.0}) + Real("mouse_check_button_pressed", {2.0}), 0);

  QueueSyntheticKeyPress(67);
  PushSdl(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
  // io_clear leaves nothing pending and no key or button down, with the last key and the keyboard
  // string emptied.
  Real("io_clear");
  EXPECT_EQ(CountSyntheticInput(), 0u);
  EXPECT_EQ(Real("keyboard_check", {1.0}) + Real("mouse_check_button", {-1.0}), 0);
  EXPECT_EQ(GetKeyboardLastKey(), 0);
  EXPECT_EQ(GetKeyboardString(), "");
}

// The setter counts 0.5 as on and 0.49 as off. It queues a stroke of 144 only when the state
// changes, and get_numlock reports the new state before the stroke is handled.
TEST_F(InputFunctions, NumLockIsToggledByAKeyStrokeOnlyWhenItChanges) {
  EXPECT_EQ(Real("keyboard_get_numlock"), 0);
  Real("keyboard_set_numlock", {0.0});
  EXPECT_EQ(CountSyntheticInput(), 0u) << "already off: nothing sent";
  Real("keyboard_set_numlock", {0.5});
  EXPECT_EQ(Real("keyboard_get_numlock"), 1);
  Real("io_handle");
  // The one synthesised stroke reads as both pressed and released in the same step.
  EXPECT_EQ(Real("keyboard_check_pressed", {144.0}), 1);
  EXPECT_EQ(Real("keyboard_check_released", {144.0}), 1);
  // This clears 144's flags before the next toggle.
  ResetStepInput();
  Real("keyboard_set_numlock", {1.0});
  EXPECT_EQ(CountSyntheticInput(), 0u) << "already on: nothing sent";
  Real("keyboard_set_numlock", {0.49});
  EXPECT_EQ(Real("keyboard_get_numlock"), 0);
  EXPECT_GT(CountSyntheticInput(), 0u);
}

TEST_F(InputFunctions, CheckDirectAsksTheKeyboardNotTheInputState) {
  InputKeyDown(70);
  // Setting the input state directly does not reach check_direct, which answers only for keys that
  // came through message handling.
  EXPECT_EQ(Real("keyboard_check_direct", {70.0}), 0) << "the input state is not asked";
  Real("keyboard_key_press", {71.0});
  Real("io_handle");
  EXPECT_EQ(Real("keyboard_check_direct", {71.0}), 1);
  // The code is not wrapped: 71 + 2^32 answers 0.
  EXPECT_EQ(Real("keyboard_check_direct", {71 + 4294967296.0}), 0);
  Real("keyboard_key_release", {71.0});
  Real("io_handle");
  EXPECT_EQ(Real("keyboard_check_direct", {71.0}), 0);
  // Pressed and released between two queries: seen by the next one only.
  Real("keyboard_check_direct", {72.0});
  Real("keyboard_key_press", {72.0});
  Real("keyboard_key_release", {72.0});
  Real("io_handle");
  EXPECT_EQ(Real("keyboard_check_direct", {72.0}), 1);
  EXPECT_EQ(Real("keyboard_check_direct", {72.0}), 0);
}

// A key already marked down does not end the wait, but a synthesised stroke still pending does, so
// the last key becomes 90.
TEST_F(InputFunctions, WaitsReturnOnTheNextKeyOrButtonNotOneRecordedBefore) {
  // A key recorded before the call does not count; one already pending does.
  InputKeyDown(65);
  QueueSyntheticKeyPress(90);
  Real("keyboard_wait");
  EXPECT_EQ(GetKeyboardLastKey(), 90);

  // A key that arrives while waiting, from another thread.
  std::thread typist([] { PushSdl(SDL_KEYDOWN, SDLK_q); });
  Real("keyboard_wait");
  typist.join();
  EXPECT_EQ(GetKeyboardLastKey(), 'Q');

  // Button 1 already down does not end mouse_wait; the middle click pushed from the thread does,
  // and it reads as button 3.
  InputMouseDown(1);
  std::thread clicker([] { PushSdl(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE); });
  Real("mouse_wait");
  clicker.join();
  EXPECT_EQ(GetMouseLastButton(), 3);
}

}  // namespace
