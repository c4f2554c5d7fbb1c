// The translation of SDL's events into the program's window events: the one
// place that reads SDL's event kinds. The event queue (platform/events/event_pump.h)
// uses it on every event it takes out; tests use it on SDL events they make.
#pragma once

#include <cstdint>

#include "platform/events/window_event.h"

union SDL_Event;

namespace platform {

// Fills event from the SDL event (every field the kind uses, the rest
// cleared): keys through VirtualKeyFromSdl, text through Utf8ToCp1252,
// buttons through MouseButtonFromSdl. Joysticks attached or removed are
// answered here (kOther). Returns the virtual-key code the event presses for
// the direct query of the keyboard (a key-down's key, a button-down's mouse
// button, X buttons included), 0 for any other event; the caller counts it
// only when the event is taken out of the queue for good.
int32_t TranslateSdlEvent(const SDL_Event& sdl, WindowEvent& event);

// An event of the window system itself (on X11, one of the X server's
// events): a destroy notice for one of the program's windows marks it dead,
// and for the game window asks the program to end
// (platform/desktop/destroy_watch.h); any other is ignored.
void NoteDestroyNotice(const SDL_Event& sdl);

// What a window-system event tells of a key or a mouse button pressed or
// released (on X11, one of the X server's KeyPress, KeyRelease, ButtonPress
// or ButtonRelease): which kind of event the program's queue makes of it,
// SDL's number of the button, and the server's own milliseconds of it. Kind
// kNone for any other event, the wheel's buttons included. The server's
// events come with window-system events on (every window of the program
// turns them on), each one just before the events the program's queue makes
// of it, so the next key or button event of that kind is the one it tells of.
struct DisplayInputTime {
  WindowEventKind kind = WindowEventKind::kNone;
  uint8_t sdl_button = 0;
  uint32_t time_ms = 0;
};
DisplayInputTime DisplayInputTimeOf(const SDL_Event& sdl);

}  // namespace platform
