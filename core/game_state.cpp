/*
 * Defines the shared game state; a reset replaces it with a default-constructed RGameState.
 */
#include "core/game_state.h"

RGameState GameState;

void ResetGameState() { GameState = RGameState{}; }
