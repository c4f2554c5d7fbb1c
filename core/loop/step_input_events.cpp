/*
 * Fires the step's keyboard, joystick and mouse events for the objects listed under each event
 * number. The keyboard pass runs held, pressed and released keys in turn. Joysticks are read
 * through an installable reader, and their stick and buttons map onto mouse-type event numbers.
 * The mouse pass stores this step's room mouse position and keeps the last one, then fires the
 * button, press, release, enter, leave and wheel events. g_step_input holds the plugs and the
 * positions that the cursor helpers read, and every pass stops once a room change is pending.
 */
#include "core/loop/step_input_events.h"

#include "core/events/event_types.h"
#include "core/world/instance.h"
#include "core/loop/input_state.h"
#include "core/events/object_lists.h"
#include "core/loop/step_iteration.h"
#include "core/loop/game_window.h"

// Declared ahead because JoystickPass, in the unnamed namespace, calls it before its definition
// further down.
static void FireJoystickEvent(int32_t number);

namespace {

// The key codes the keyboard passes walk, 8 through 255 inclusive.
constexpr int32_t kFirstKey = 8;
constexpr int32_t kLastKey = 255;

// The room mouse position the mouse pass saw in this step and in the one
// before (enter and leave compare them).
struct RStepMousePositions {
  int32_t x = 0, y = 0;
  int32_t previous_x = 0, previous_y = 0;
};

struct RStepInputState {
  // Plugs installed at start-up (or by a test); a reset keeps them.
  TJoystickReader joystick_reader = nullptr;
  TMousePositionSource mouse_source = nullptr;
  RStepMousePositions mouse;
};

RStepInputState g_step_input;

// One keyboard pass: every counting key in increasing order, then the no
// key or any key event.
template <class Counts>
void KeyPass(int32_t type, Counts&& counts) {
  // Records whether any key counted, which picks the any key event over the no key event at the
  // end.
  bool any = false;
  for (int32_t key = kFirstKey; key <= kLastKey; ++key) {
    if (!counts(key)) continue;
    any = true;
    FireListedEvent(type, key);
    // Returning here also skips the closing any key or no key event.
    if (!NoRoomChangePending()) return;
  }
  FireListedEvent(type, any ? kKeyEventAnyKey : kKeyEventNoKey);
}

// Axes run from 0 to 65535 around a centre of 32767. Below 20000 or above 44000 counts as pushed,
// so x = 10000 fires first_direction and y = 50000 fires first_direction + 3. Buttons 1 to 8 fire
// first_button onward, so buttons = 0b101 fires first_button and first_button + 2. Without a
// reader, or when the read fails, nothing fires.
void JoystickPass(int32_t joystick, int32_t first_direction, int32_t first_button) {
  RJoystickState s;
  if (!ReadJoystickState(joystick, s)) return;
  if (s.x < 20000) FireJoystickEvent(first_direction);
  if (s.x > 44000) FireJoystickEvent(first_direction + 1);
  if (s.y < 20000) FireJoystickEvent(first_direction + 2);
  if (s.y > 44000) FireJoystickEvent(first_direction + 3);
  for (int32_t k = 1; k <= 8; ++k)
    if (s.buttons & (1u << (k - 1))) FireJoystickEvent(first_button + k - 1);
}

// Fires for an instance only when its point test at (x, y) equals inside_now. With check_previous,
// its test at (px, py) must also equal previous_inside, which is how enter and leave see a change
// between steps.
void FireMouseWhere(int32_t number, int32_t x, int32_t y, bool inside_now, int32_t px, int32_t py,
                    bool check_previous, bool previous_inside) {
  for (int32_t object : EventObjectList(kEventTypeMouse, number)) {
    ForEachLiveInstanceOf(object, [&](CInstance* inst) {
      if (inst->CollidesWithPoint(true, x, y) != inside_now) return;
      if (check_previous && inst->CollidesWithPoint(true, px, py) != previous_inside) return;
      PerformEvent(inst, inst, object, kEventTypeMouse, number);
    });
    if (!NoRoomChangePending()) return;
  }
}

}  // namespace

void SetJoystickReader(TJoystickReader reader) { g_step_input.joystick_reader = reader; }
bool ReadJoystickState(int32_t joystick, RJoystickState& state) {
  return g_step_input.joystick_reader && g_step_input.joystick_reader(joystick, state);
}
void SetMousePositionSource(TMousePositionSource source) { g_step_input.mouse_source = source; }

// Only the positions are cleared, so the joystick reader and the mouse source stay installed.
void ResetStepInputState() { g_step_input.mouse = RStepMousePositions{}; }

// Mouse events of that number for all listed instances (no position test).
static void FireMouseEvent(int32_t number) { FireListedEvent(kEventTypeMouse, number); }
// Joystick events are fired under the mouse event type, with the numbers JoystickPass picks.
static void FireJoystickEvent(int32_t number) { FireListedEvent(kEventTypeMouse, number); }

// Mouse events of that number for the listed instances under the mouse.
static void FireMouseEventAtCursor(int32_t number) {
  // Reads the position HandleMouseEvents stored earlier in this step.
  const RStepMousePositions& m = g_step_input.mouse;
  FireMouseWhere(number, m.x, m.y, true, 0, 0, false, false);
}

// Enter needs the cursor inside now and outside last step; leave needs the reverse. Leave is
// skipped once enter has caused a room change.
static void HandleMouseEnterLeave() {
  const RStepMousePositions& m = g_step_input.mouse;
  FireMouseWhere(kMouseEnter, m.x, m.y, true, m.previous_x, m.previous_y, true, false);
  if (!NoRoomChangePending()) return;
  FireMouseWhere(kMouseLeave, m.x, m.y, false, m.previous_x, m.previous_y, true, true);
}

void HandleKeyboardEvents() {
  // A key pressed this step counts as held even if it does not yet show as down.
  KeyPass(kEventTypeKeyboard, [](int32_t k) { return IsKeyDown(k) || IsKeyPressed(k); });
  if (!NoRoomChangePending()) return;
  KeyPass(kEventTypeKeyPress, [](int32_t k) { return IsKeyPressed(k); });
  if (!NoRoomChangePending()) return;
  KeyPass(kEventTypeKeyRelease, [](int32_t k) { return IsKeyReleased(k); });
}

void HandleJoystickEvents() {
  JoystickPass(1, kMouseJoystick1Left, kMouseJoystick1Button1);
  if (NoRoomChangePending()) JoystickPass(2, kMouseJoystick2Left, kMouseJoystick2Button1);
}

void HandleMouseEvents() {
  RStepMousePositions& m = g_step_input.mouse;
  // The old position is copied before the new read, so enter and leave compare this step with the
  // last.
  m.previous_x = m.x;
  m.previous_y = m.y;
  if (g_step_input.mouse_source) {
    g_step_input.mouse_source(m.x, m.y);
  } else {
    m.x = GetRoomMouseX();
    m.y = GetRoomMouseY();
  }
  bool any = false;
  // Buttons 1 to 3 map to consecutive numbers from each first constant. For each button, the event
  // at the cursor fires before the global one.
  for (int32_t b = 1; b <= 3 && NoRoomChangePending(); ++b) {
    if (!IsMouseButtonDown(b) && !IsMouseButtonPressed(b)) continue;
    any = true;
    FireMouseEventAtCursor(kMouseLeftButton + b - 1);
    if (NoRoomChangePending()) FireMouseEvent(kMouseGlobalLeftButton + b - 1);
  }
  // No button fires only when none of the three is down or pressed.
  if (!any && NoRoomChangePending()) FireMouseEventAtCursor(kMouseNoButton);
  for (int32_t b = 1; b <= 3 && NoRoomChangePending(); ++b) {
    if (!IsMouseButtonPressed(b)) continue;
    FireMouseEventAtCursor(kMouseLeftPress + b - 1);
    // The general global press fires once for each pressed button, ahead of that button's own
    // global press.
    if (NoRoomChangePending()) FireMouseEvent(kMouseGlobalPress);
    if (NoRoomChangePending()) FireMouseEvent(kMouseGlobalLeftPress + b - 1);
  }
  for (int32_t b = 1; b <= 3 && NoRoomChangePending(); ++b) {
    if (!IsMouseButtonReleased(b)) continue;
    FireMouseEventAtCursor(kMouseLeftRelease + b - 1);
    if (NoRoomChangePending()) FireMouseEvent(kMouseGlobalRelease);
    if (NoRoomChangePending()) FireMouseEvent(kMouseGlobalLeftRelease + b - 1);
  }
  if (!NoRoomChangePending()) return;
  HandleMouseEnterLeave();
  if (IsWheelUp() && NoRoomChangePending()) FireMouseEvent(kMouseWheelUp);
  if (IsWheelDown() && NoRoomChangePending()) FireMouseEvent(kMouseWheelDown);
}
