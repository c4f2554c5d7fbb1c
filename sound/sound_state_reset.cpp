#include "sound/sound_state.h"

SoundState g_sound;

// Shutting the engine down is exactly the way back to start-up: it frees
// every sample, empties the mixer and forgets the folder and the player's
// file.
void ResetSoundState() { ShutdownSoundEngine(); }

namespace {

// Shuts the engine down at process end if the game did not. Defined after
// the record in the same file, so it runs before the record is destroyed.
struct RModuleEnd {
  ~RModuleEnd() { ShutdownSoundEngine(); }
} g_module_end;

}  // namespace
