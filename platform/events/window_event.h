// One event of one of the program's windows, as the desktop's event queue
// delivers it, in the program's own terms: keys as virtual-key codes
// (platform/events/virtual_keys.h), typed text in Windows-1252, mouse buttons 1
// left, 2 right, 3 middle (any other counts as left), positions in the
// window's client area.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class WindowEventKind : uint8_t {
  kNone,
  kKeyDown,      // key (0 when the key has no code), mods, repeat
  kKeyUp,        // key, mods
  kText,         // text, mods as they were when it was typed
  kMouseDown,    // x, y, button, clicks
  kMouseUp,      // x, y, button
  kMouseMove,    // x, y
  kWheel,        // wheel: steps away from the user (positive) or towards
  kClose,        // the window's close box
  kResized,      // width, height: the client area's new size
  kMouseLeave,   // the pointer left the window
  kFocusLost,    // the window lost the keyboard
  kExposed,      // the window was uncovered and must be painted again
  kWindowOther,  // any other change of the window (shown, moved...)
  kQuit,         // the desktop asks the program to end (no window)
  kOther,        // anything else (text an input method is still composing,
                 // joysticks attached or removed, which the platform
                 // answers itself, the program's own events)
};

// Modifier keys held, as bits of WindowEvent::mods.
constexpr uint16_t kModShift = 1, kModCtrl = 2, kModLeftAlt = 4, kModRightAlt = 8, kModNumLock = 16;

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::kNone;
  // The window the event belongs to; 0 for none (quit, synthetic input).
  uint32_t window_id = 0;
  int32_t key = 0;
  uint16_t mods = 0;
  // A key-down the keyboard's auto-repeat sent for a key held down.
  bool repeat = false;
  std::string text;
  int32_t x = 0, y = 0;
  int32_t button = 0;
  int32_t clicks = 0;
  int32_t wheel = 0;
  int32_t width = 0, height = 0;
  // When the event reached the program's queue, in milliseconds of a clock
  // that only ever goes forward: events that waited elsewhere (in the
  // connection to the display server, while nobody took any) share the time
  // they were fetched at.
  uint32_t time_ms = 0;
  // For a key or a mouse button pressed or released: when the display
  // server saw it, in the server's own milliseconds (on X11, the X server's
  // time of the key or button), so input that waited in the connection keeps
  // the times it was pressed and released at; 0 when the server does not say
  // (no X11, window-system events off). Only times of this kind are compared
  // with each other.
  uint32_t display_time_ms = 0;
};

}  // namespace platform
