/*
 * Lets SDL gather the desktop's pending events, only while video runs.
 */
#include "platform/event_pump.h"

#include <SDL.h>

namespace platform {

void PumpWindowEvents() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_PumpEvents();
}

}  // namespace platform
