/*
 * Defines the one shared game state record and resets it by reassigning a fresh record.
 */
#include "core/loop/game_state.h"

RGameState GameState;

void ResetGameState() { GameState = RGameState{}; }
