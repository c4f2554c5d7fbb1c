// Includes the core game-state header from graphics/ through a macro-built name.
#define GAME_STATE "core/game_state.h"
#include GAME_STATE
