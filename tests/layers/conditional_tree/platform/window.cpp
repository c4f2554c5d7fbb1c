#include "platform/window.h"
#include <SDL.h>
