// The window toolkit reaches the desktop through platform/ only.
#include <SDL.h>
