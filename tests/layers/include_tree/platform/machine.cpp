#include <fcntl.h>
#include <SDL.h>
// platform/ may name the machine's headers through macros too.
#define SDL_HEADER <SDL2/SDL.h>
#include SDL_HEADER
