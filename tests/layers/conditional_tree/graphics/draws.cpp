// Reaches a higher layer only where the build defines NDEBUG.
#ifdef NDEBUG
#include "core/game.h"
#endif
