#include "core/loop/step_input_events.h"

#include "core/events/event_types.h"
#include "core/world/instance.h"
#include "core/loop/input_state.h"
#include "core/events/object_lists.h"
#include "core/loop/step_iteration.h"
#include "core/loop/game_window.h"

namespace {

constexpr int32_t kFirstKey = 8;
constexpr int32_t kLastKey = 255;

TJoystickReader g_joystick = nullptr;
TMousePositionSource g_mouse_source = nullptr;
int32_t g_mouse_x = 0, g_mouse_y = 0, g_previous_x = 0, g_previous_y = 0;

// One keyboard pass: every counting key in increasing order, then the no
// key or any key event.
template <class Counts>
void KeyPass(int32_t type, Counts&& counts) {
  bool any = false;
  for (int32_t key = kFirstKey; key <= kLastKey; ++key) {
    if (!counts(key)) continue;
    any = true;
    FireListedEvent(type, key);
    if (!NoRoomChangePending()) return;
  }
  FireListedEvent(type, any ? kKeyEventAnyKey : kKeyEventNoKey);
}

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

void SetJoystickReader(TJoystickReader reader) { g_joystick = reader; }
bool ReadJoystickState(int32_t joystick, RJoystickState& state) { return g_joystick && g_joystick(joystick, state); }
void SetMousePositionSource(TMousePositionSource source) { g_mouse_source = source; }

void ResetStepMousePositions() { g_mouse_x = g_mouse_y = g_previous_x = g_previous_y = 0; }

void FireMouseEvent(int32_t number) { FireListedEvent(kEventTypeMouse, number); }
void FireJoystickEvent(int32_t number) { FireListedEvent(kEventTypeMouse, number); }

void FireMouseEventAtCursor(int32_t number) { FireMouseWhere(number, g_mouse_x, g_mouse_y, true, 0, 0, false, false); }

void HandleMouseEnterLeave() {
  FireMouseWhere(kMouseEnter, g_mouse_x, g_mouse_y, true, g_previous_x, g_previous_y, true, false);
  if (!NoRoomChangePending()) return;
  FireMouseWhere(kMouseLeave, g_mouse_x, g_mouse_y, false, g_previous_x, g_previous_y, true, true);
}

void HandleKeyboardEvents() {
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
  g_previous_x = g_mouse_x;
  g_previous_y = g_mouse_y;
  if (g_mouse_source) {
    g_mouse_source(g_mouse_x, g_mouse_y);
  } else {
    g_mouse_x = GetRoomMouseX();
    g_mouse_y = GetRoomMouseY();
  }
  bool any = false;
  for (int32_t b = 1; b <= 3 && NoRoomChangePending(); ++b) {
    if (!IsMouseButtonDown(b) && !IsMouseButtonPressed(b)) continue;
    any = true;
    FireMouseEventAtCursor(kMouseLeftButton + b - 1);
    if (NoRoomChangePending()) FireMouseEvent(kMouseGlobalLeftButton + b - 1);
  }
  if (!any && NoRoomChangePending()) FireMouseEventAtCursor(kMouseNoButton);
  for (int32_t b = 1; b <= 3 && NoRoomChangePending(); ++b) {
    if (!IsMouseButtonPressed(b)) continue;
    FireMouseEventAtCursor(kMouseLeftPress + b - 1);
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
