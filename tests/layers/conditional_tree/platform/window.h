#pragma once
// platform/ may name the desktop's headers, under any condition.
#if __has_include(<SDL.h>)
#include <SDL.h>
#endif
