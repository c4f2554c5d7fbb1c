// The way back to the start-up state of the game layer, for a fresh start
// within one process (the test fixtures call it before each test).
#include "core/loop/core_state_reset.h"

#include "core/events/event_context.h"
#include "core/events/retired_code.h"
#include "core/loop/desktop_events.h"
#include "core/loop/game_loop.h"
#include "core/loop/input_state.h"
#include "core/loop/room_transition.h"
#include "core/loop/run_state.h"
#include "core/loop/score_state.h"
#include "core/loop/step_input_events.h"

void ResetCoreState() {
  // The loop first: freeing its live rooms and carried instances may still
  // touch the records reset below.
  ResetGameLoop();
  FreeRetiredCode();
  ResetRunState();
  ResetScoreState();
  ResetEventContext();
  ResetInputState();
  ResetDesktopEvents();
  ResetStepInputState();
  ResetRoomTransitions();
}
