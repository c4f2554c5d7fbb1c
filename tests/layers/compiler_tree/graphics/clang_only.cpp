// Only clang, the compiler the engine is built with, takes this branch.
#ifdef __clang__
#include "core/game_state.h"
#endif
