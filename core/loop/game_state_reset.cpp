// The way back to the start-up state of the game layer, for a fresh start
// within one process (the test fixtures call it before each test).
#include "core/variables/builtin_variables.h"
#include "core/loop/game_loop.h"
#include "core/loop/game_state.h"
#include "core/loop/input_state.h"
#include "core/events/retired_code.h"
#include "core/loop/room_transition.h"
#include "core/loop/step_input_events.h"

void ResetCoreState() {
  // The loop first: it owns the live rooms that the game state points at.
  ResetGameLoop();
  // Retired code goes before the game state forgets that it is held.
  FreeRetiredCode();
  ResetGameState();
  ResetInputState();
  ResetStepInputState();
  ResetRoomTransitions();
}
