#include <fcntl.h>
#include <SDL.h>
