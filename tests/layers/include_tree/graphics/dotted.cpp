#include "graphics/../core/game_state.h"
