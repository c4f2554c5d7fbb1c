// The game's road for the desktop's events: the game loop takes every event
// out of the platform's one queue (platform/events/event_pump.h), already in the
// program's terms, and hands it to the toolkit window it belongs to
// (ui/modeless.h) or to the game window's input (core/loop/input_state.h),
// calling only downward. The whole path of one event is RouteDesktopEvent in
// desktop_events.cpp.
#pragma once

#include <cstdint>

// From now on ProcessMessages serves the game window `window_id` (0: every
// window's input is the game's): its key, mouse and close events reach the
// input state, its size and paint changes the game window's handlers.
void ConnectGameWindow(uint32_t window_id);
// ProcessMessages does nothing again (the game window is being freed).
void DisconnectGameWindow();

// One pass over the queue: each event to the toolkit window it belongs to,
// else, when it is the game window's (or no window's), to the game's input;
// then the toolkit's windows advance what changes by itself and the input
// the game synthesised is played.
void PumpGameEvents();

// What waits and long operations call so the windows stay responsive: while
// the game window is connected, PumpGameEvents and the multiplayer links
// kept alive (a game that does not poll for a while keeps its session);
// nothing otherwise.
void ProcessMessages();

// Waits while processing messages: sleeps first when the wait is 2000
// microseconds or more, then pumps until the time is up or the frame clock
// (platform/time/frame_timer.h) jumped back.
void WaitMicroseconds(int64_t duration);

// A test seam: ProcessMessages calls `pump` instead, whether or not a game
// window is connected (nullptr, the default: the road above).
using TMessagePump = void (*)();
void SetTestMessagePump(TMessagePump pump);
