// The one queue of the desktop's events for every window of the program: the
// game window, the toolkit's windows that hold the program (modal) and those
// that do not. Whoever runs a loop takes its events from here, each already
// translated into the program's own terms (platform/events/window_event.h); the
// game's loop hands each to the toolkit window it belongs to or to the game's
// input (core/loop/desktop_events.h). Taking an event out is also where a
// key or button pressed is counted for the direct query of the keyboard
// (platform/events/key_codes.h), and where joysticks attached or removed are
// answered, whichever loop takes it.
#pragma once

#include <cstdint>

namespace platform {

struct WindowEvent;

// Lets the desktop deliver what it has into the queue, when a video system
// runs; nothing is taken out.
void PumpWindowEvents();

// Takes the next event out of the queue; false when it is empty.
bool PollWindowEvent(WindowEvent& event);
// The same, waiting up to timeout_ms for an event. The queue is polled with
// short naps, never waited on with the video system's blocking wait (see
// event_pump.cpp).
bool WaitWindowEvent(WindowEvent& event, uint32_t timeout_ms);
// Whether any event waits in the queue (after PumpWindowEvents).
bool WindowEventsPending();
// Drops the events of this window still queued (its key releases, the text of
// a mnemonic), keeping every other event in its order.
void DropWindowEventsOf(uint32_t window_id);
// Puts a close request (kClose) or a quit (kQuit) back at the end of the
// queue; false (and nothing queued) for any other kind.
bool RequeueWindowEvent(const WindowEvent& event);

// Typed text arrives as kText events while text input is on. Returns whether
// it was on before.
bool StartTextInput();
void StopTextInput();

// The window that has the keyboard, 0 for none.
uint32_t KeyboardFocusWindowId();

// The window whose events are the game's input (0, the default: every
// window's), and to which the keyboard goes back when a window of the
// program's own closes.
void SetInputWindowId(uint32_t window_id);
uint32_t InputWindowId();
// Called when a window of the program's own that had the keyboard has just
// closed: the keyboard goes to the window `preferred_window_id` when it is
// still shown, else to the input window. A display without a window manager
// would otherwise leave it with no window at all, and the game would get no
// key until the player clicked into it.
void GiveKeyboardFocusBack(uint32_t preferred_window_id);

}  // namespace platform
