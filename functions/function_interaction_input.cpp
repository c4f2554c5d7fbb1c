// The keyboard, mouse and joystick built-ins: reads of the input state, the
// system keyboard asked directly, synthesised key strokes, the key map,
// joysticks 1 and 2, clearing, and waiting for a key or a click. None
// reports an error: codes outside their ranges give 0 or are ignored.
#include <span>

#include "core/loop/input_state.h"
#include "core/loop/step_input_events.h"
#include "functions/function_frame.h"
#include "functions/function_interaction.h"
#include "core/loop/desktop_events.h"
#include "platform/events/key_codes.h"
#include "platform/time/mono_clock.h"

namespace {

#define HANDLER(name) bool name(CInstance*, CInstance*, int, RValue* a, RValue& result)

constexpr int64_t kNoKey = 0;         // vk_nokey
constexpr int64_t kAnyKey = 1;        // vk_anykey
constexpr int64_t kAnyButton = -1;    // mb_any
constexpr int64_t kNoButton = 0;      // mb_none
constexpr int32_t kNumLockKey = 144;
constexpr int32_t kNumpad5 = 101;     // the joystick at rest, or none
constexpr int64_t kWaitMicros = 50000;

// Codes are rounded in 64 bits, so a huge value never wraps into a range.
int64_t Code(const RValue* a, int i) { return ArgInt64(a, i); }
bool IsKey(int64_t key) { return key >= 0 && key < kKeyCount; }

// One kind of key flag (down, pressed or released) with vk_nokey and
// vk_anykey scanning all 256 codes.
bool CheckKey(int64_t key, bool (*flag)(int32_t)) {
  if (key == kNoKey || key == kAnyKey) {
    bool any = false;
    for (int32_t k = 0; k < kKeyCount && !any; ++k) any = flag(k);
    return key == kAnyKey ? any : !any;
  }
  return key >= 2 && key < kKeyCount && flag(int32_t(key));
}

// One kind of button flag with mb_any and mb_none over buttons 1 to 3.
bool CheckButton(int64_t button, bool (*flag)(int32_t)) {
  if (button == kAnyButton || button == kNoButton) {
    const bool any = flag(1) || flag(2) || flag(3);
    return button == kAnyButton ? any : !any;
  }
  return button >= 1 && button <= kMouseButtonCount && flag(int32_t(button));
}

// --- keyboard

HANDLER(F_keyboard_get_numlock) {
  (void)a;
  SetResultBool(result, platform::IsNumLockOn());
  return true;
}

// Toggling Num Lock is a key stroke of its own: the game sees key 144 go
// down and up with the next message handling.
HANDLER(F_keyboard_set_numlock) {
  (void)result;
  const bool on = ArgBool(a, 0);
  if (platform::IsNumLockOn() == on) return true;
  platform::SetNumLock(on);
  QueueSyntheticKeyPress(kNumLockKey);
  QueueSyntheticKeyRelease(kNumLockKey);
  return true;
}

HANDLER(F_keyboard_key_press) {
  (void)result;
  QueueSyntheticKeyPress(int32_t(Code(a, 0) & 0xFF));
  return true;
}

HANDLER(F_keyboard_key_release) {
  (void)result;
  QueueSyntheticKeyRelease(int32_t(Code(a, 0) & 0xFF));
  return true;
}

HANDLER(F_keyboard_set_map) {
  (void)result;
  const int64_t key = Code(a, 0);
  if (IsKey(key)) SetKeyMap(int32_t(key), ArgInt(a, 1));
  return true;
}

HANDLER(F_keyboard_get_map) {
  const int64_t key = Code(a, 0);
  SetResultReal(result, IsKey(key) ? double(GetKeyMap(int32_t(key))) : double(key));
  return true;
}

HANDLER(F_keyboard_unset_map) {
  (void)a, (void)result;
  ResetKeyMap();
  return true;
}

HANDLER(F_keyboard_check) {
  SetResultBool(result, CheckKey(Code(a, 0), IsKeyDown));
  return true;
}

HANDLER(F_keyboard_check_pressed) {
  SetResultBool(result, CheckKey(Code(a, 0), IsKeyPressed));
  return true;
}

HANDLER(F_keyboard_check_released) {
  SetResultBool(result, CheckKey(Code(a, 0), IsKeyReleased));
  return true;
}

HANDLER(F_keyboard_check_direct) {
  const int64_t key = Code(a, 0);
  SetResultBool(result, IsKey(key) && QueryKeyDirect(int32_t(key)));
  return true;
}

// --- mouse

HANDLER(F_mouse_check_button) {
  SetResultBool(result, CheckButton(Code(a, 0), IsMouseButtonDown));
  return true;
}

HANDLER(F_mouse_check_button_pressed) {
  SetResultBool(result, CheckButton(Code(a, 0), IsMouseButtonPressed));
  return true;
}

HANDLER(F_mouse_check_button_released) {
  SetResultBool(result, CheckButton(Code(a, 0), IsMouseButtonReleased));
  return true;
}

HANDLER(F_mouse_wheel_up) {
  (void)a;
  SetResultBool(result, IsWheelUp());
  return true;
}

HANDLER(F_mouse_wheel_down) {
  (void)a;
  SetResultBool(result, IsWheelDown());
  return true;
}

// --- joysticks

// Exactly 2 is the second joystick; every other id (2.4 and 3 too) the first.
bool ReadJoystickArg(const RValue* a, RJoystickState& state) {
  return ReadJoystickState(a[0].real == 2.0 ? 2 : 1, state);
}

// A position 0..65535 as -1..1 (the centre 32767 is 0); 0 without a joystick.
double Position(const RValue* a, int32_t RJoystickState::*axis) {
  RJoystickState s;
  return ReadJoystickArg(a, s) ? double(s.*axis) / 32767.0 - 1.0 : 0.0;
}

HANDLER(F_joystick_exists) {
  RJoystickState s;
  SetResultBool(result, ReadJoystickArg(a, s));
  return true;
}

// The numeric-keypad key of the direction: rows up, middle, down and columns
// left, middle, right split at 20000 and 44000.
HANDLER(F_joystick_direction) {
  RJoystickState s;
  if (!ReadJoystickArg(a, s)) {
    SetResultReal(result, kNumpad5);
    return true;
  }
  const int32_t row = s.y < 20000 ? 6 : s.y <= 44000 ? 3 : 0;
  const int32_t column = s.x < 20000 ? 1 : s.x <= 44000 ? 2 : 3;
  SetResultReal(result, 96 + row + column);
  return true;
}

HANDLER(F_joystick_name) {
  RJoystickState s;
  SetResultString(result, ReadJoystickArg(a, s) ? s.name.substr(0, platform::kJoystickNameLimit) : std::string());
  return true;
}

HANDLER(F_joystick_axes) {
  RJoystickState s;
  SetResultReal(result, ReadJoystickArg(a, s) ? s.axis_count : 0);
  return true;
}

HANDLER(F_joystick_buttons) {
  RJoystickState s;
  SetResultReal(result, ReadJoystickArg(a, s) ? s.button_count : 0);
  return true;
}

HANDLER(F_joystick_has_pov) {
  RJoystickState s;
  SetResultBool(result, ReadJoystickArg(a, s) && s.has_pov);
  return true;
}

HANDLER(F_joystick_check_button) {
  RJoystickState s;
  const int64_t button = Code(a, 1);
  SetResultBool(result, button >= 1 && button <= 32 && ReadJoystickArg(a, s) && ((s.buttons >> (button - 1)) & 1u));
  return true;
}

HANDLER(F_joystick_xpos) {
  SetResultReal(result, Position(a, &RJoystickState::x));
  return true;
}

HANDLER(F_joystick_ypos) {
  SetResultReal(result, Position(a, &RJoystickState::y));
  return true;
}

HANDLER(F_joystick_zpos) {
  SetResultReal(result, Position(a, &RJoystickState::z));
  return true;
}

HANDLER(F_joystick_rpos) {
  SetResultReal(result, Position(a, &RJoystickState::r));
  return true;
}

HANDLER(F_joystick_upos) {
  SetResultReal(result, Position(a, &RJoystickState::u));
  return true;
}

HANDLER(F_joystick_vpos) {
  SetResultReal(result, Position(a, &RJoystickState::v));
  return true;
}

// Degrees clockwise from up; -1 when centred or without a joystick.
HANDLER(F_joystick_pov) {
  RJoystickState s;
  const double degrees = ReadJoystickArg(a, s) ? s.pov / 100.0 : -1.0;
  SetResultReal(result, degrees > 360 ? -1.0 : degrees);
  return true;
}

// --- clearing and waiting: each first lets the window's pending messages be
// handled, so input that has arrived is recorded before it is cleared.

HANDLER(F_keyboard_clear) {
  (void)result;
  ProcessMessages();
  const int64_t key = Code(a, 0);
  if (IsKey(key)) ClearKey(int32_t(key));
  return true;
}

HANDLER(F_mouse_clear) {
  (void)result;
  ProcessMessages();
  const int64_t button = Code(a, 0);
  if (button >= 1 && button <= kMouseButtonCount) ClearMouseButton(int32_t(button));
  return true;
}

HANDLER(F_io_clear) {
  (void)a, (void)result;
  ProcessMessages();
  ClearInput();
  return true;
}

HANDLER(F_io_handle) {
  (void)a, (void)result;
  ProcessMessages();
  return true;
}

// Blocks until the handlers record a new key-down or button-down: the last
// one is forgotten first, and messages already pending count as new.
void WaitUntilRecorded(int32_t& last) {
  last = 0;
  ProcessMessages();
  while (last == 0) {
    platform::SleepMicros(kWaitMicros);
    ProcessMessages();
  }
}

HANDLER(F_keyboard_wait) {
  (void)a, (void)result;
  WaitUntilRecorded(g_input.keyboard_lastkey);
  return true;
}

HANDLER(F_mouse_wait) {
  (void)a, (void)result;
  WaitUntilRecorded(g_input.mouse_lastbutton);
  return true;
}

#undef HANDLER

constexpr RFunctionRow kRows[] = {
    {"keyboard_get_numlock", F_keyboard_get_numlock, 0, ""},
    {"keyboard_set_numlock", F_keyboard_set_numlock, 1, "on"},
    {"keyboard_key_press", F_keyboard_key_press, 1, "key"},
    {"keyboard_key_release", F_keyboard_key_release, 1, "key"},
    {"keyboard_set_map", F_keyboard_set_map, 2, "key1, key2"},
    {"keyboard_get_map", F_keyboard_get_map, 1, "key"},
    {"keyboard_unset_map", F_keyboard_unset_map, 0, ""},
    {"keyboard_check", F_keyboard_check, 1, "key"},
    {"keyboard_check_pressed", F_keyboard_check_pressed, 1, "key"},
    {"keyboard_check_released", F_keyboard_check_released, 1, "key"},
    {"keyboard_check_direct", F_keyboard_check_direct, 1, "key"},
    {"mouse_check_button", F_mouse_check_button, 1, "button"},
    {"mouse_check_button_pressed", F_mouse_check_button_pressed, 1, "button"},
    {"mouse_check_button_released", F_mouse_check_button_released, 1, "button"},
    {"mouse_wheel_up", F_mouse_wheel_up, 0, ""},
    {"mouse_wheel_down", F_mouse_wheel_down, 0, ""},
    {"joystick_exists", F_joystick_exists, 1, "id"},
    {"joystick_direction", F_joystick_direction, 1, "id"},
    {"joystick_name", F_joystick_name, 1, "id"},
    {"joystick_axes", F_joystick_axes, 1, "id"},
    {"joystick_buttons", F_joystick_buttons, 1, "id"},
    {"joystick_has_pov", F_joystick_has_pov, 1, "id"},
    {"joystick_check_button", F_joystick_check_button, 2, "id, button"},
    {"joystick_xpos", F_joystick_xpos, 1, "id"},
    {"joystick_ypos", F_joystick_ypos, 1, "id"},
    {"joystick_zpos", F_joystick_zpos, 1, "id"},
    {"joystick_rpos", F_joystick_rpos, 1, "id"},
    {"joystick_upos", F_joystick_upos, 1, "id"},
    {"joystick_vpos", F_joystick_vpos, 1, "id"},
    {"joystick_pov", F_joystick_pov, 1, "id"},
    {"keyboard_clear", F_keyboard_clear, 1, "key"},
    {"mouse_clear", F_mouse_clear, 1, "button"},
    {"io_clear", F_io_clear, 0, ""},
    {"io_handle", F_io_handle, 0, ""},
    {"keyboard_wait", F_keyboard_wait, 0, ""},
    {"mouse_wait", F_mouse_wait, 0, ""},
};

}  // namespace

std::span<const RFunctionRow> InteractionInputRows() { return kRows; }
