#/* a comment inside the directive */include "core/game_state.h"
