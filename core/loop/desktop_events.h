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

// Start-up state: no game window connected, nothing held back for a later
// step and no step's count begun; a test message pump stays.
void ResetDesktopEvents();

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

// The most keys the step loop takes out of the queue for one step, counting
// each key-down and each character typed (a key typed counts two), and each
// event it holds back for a later step (a release that came a while after
// its press taken for the same step, so the game sees the key or button
// held, what follows it of that key or button, and the key presses and
// text that follow a press held back so, which keep their typed order): about
// 256 keys typed a step, 7,680 a second at 30 steps a second, far above a
// player or a key-repeat. Once a step has them, the loop takes no further
// event of any kind until the next step, so the rest waits in the queue in
// its order: a burst (keys that piled up while the machine stalled) spreads
// over the following steps instead of landing in one, where all but the
// last 1,024 characters of keyboard_string would be cut. What one step takes
// fits in keyboard_string even as text that comes without its keys.
constexpr int32_t kStepKeyLimit = 512;

// The step loop's own message processing between two steps: ProcessMessages
// and WaitMicroseconds with the events taken counted against the next
// step's kStepKeyLimit. StartNextStepKeys begins the count afresh; the loop
// calls it before its first step and after each. Messages processed
// anywhere else (the game's code, a modal window, a paused game) take every
// event, so nothing that waits for a key can wait on a spent count.
void StartNextStepKeys();
void ProcessMessagesForNextStep();
void WaitForNextStep(int64_t duration);

// A test seam: ProcessMessages calls `pump` instead, whether or not a game
// window is connected (nullptr, the default: the road above).
using TMessagePump = void (*)();
void SetTestMessagePump(TMessagePump pump);
