// The one queue of the desktop's events for every window of the program: the
// game window, the toolkit's windows that hold the program (modal) and those
// that do not. Whoever runs a loop takes its events from here, translated
// (platform/window_event.h); the game's own routing of them is
// PumpInputEvents (platform/input_sdl.h).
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

}  // namespace platform
