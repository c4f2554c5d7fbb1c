/*
 * Starts and stops SDL's video subsystem in one place and names the driver in use. SDL_WasInit is
 * the only state kept, so repeated starts are cheap.
 */
#include "platform/desktop/video_start.h"

#include <SDL.h>

#include <cstring>

#include "platform/desktop/display_errors.h"
#include "platform/desktop/wayland_reach.h"

namespace platform {

bool StartVideo(bool* started_now) {
  if (started_now != nullptr) *started_now = false;
  // Already running: started_now stays false, so only the call that started video is told it may
  // stop it.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
  // Must come before the init, which picks the driver.
  SkipUnreachableWayland();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // SDL's X11 driver has just put in its own error handler, which ends the
  // program.
  GuardDisplayErrors();
  if (started_now != nullptr) *started_now = true;
  return true;
}

void StopVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool VideoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

bool VideoDriverIs(const char* name) {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && name != nullptr && std::strcmp(driver, name) == 0;
}

bool VideoHasNoScreen() { return VideoDriverIs("offscreen") || VideoDriverIs("dummy"); }

}  // namespace platform
