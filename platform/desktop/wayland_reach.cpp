#include "platform/desktop/wayland_reach.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Where the Wayland client looks for its server: a socket handed over, an
// absolute socket path, or a name under the user's runtime folder.
bool WaylandReachable() {
  if (Set("WAYLAND_SOCKET")) return true;
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display != nullptr && display[0] == '/') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  return runtime != nullptr && runtime[0] == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void SkipUnreachableWayland() {
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if ((hint != nullptr && *hint != '\0') || WaylandReachable()) return;
  std::string others;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (name == nullptr || std::strcmp(name, "wayland") == 0) continue;
    others += (others.empty() ? "" : ",") + std::string(name);
  }
  // Above the environment's empty SDL_VIDEODRIVER, which SDL reads as none.
  if (!others.empty()) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, others.c_str(), SDL_HINT_OVERRIDE);
}

}  // namespace platform
