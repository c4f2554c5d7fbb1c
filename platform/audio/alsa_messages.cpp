#include "platform/audio/alsa_messages.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// ALSA's error handler type, as its header declares it.
using TAlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using TSetHandler = int (*)(TAlsaErrorHandler);

void WriteNothing(const char*, int, const char*, int, const char*, ...) {}

// Whether SDL may open ALSA: no driver asked for, or ALSA among those asked.
bool SdlMayUseAlsa() {
  const char* asked = std::getenv("SDL_AUDIODRIVER");
  return asked == nullptr || *asked == '\0' || std::strstr(asked, "alsa") != nullptr;
}

// The one attempt of the process; the library handle stays open, and a fresh
// start keeps it (the handler is ALSA's, not the game's).
struct AlsaMessagesState {
  bool tried = false;
};
AlsaMessagesState state;

}  // namespace

void SilenceAlsaMessages() {
  if (state.tried || !SdlMayUseAlsa()) return;
  state.tried = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;  // SDL cannot use ALSA either: nothing to say
  if (auto set = reinterpret_cast<TSetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(WriteNothing);
}

}  // namespace platform
