// A name made by a macro reaches a higher layer from platform/ too.
#define GAME_HEADER "core/game_state.h"
#include GAME_HEADER
