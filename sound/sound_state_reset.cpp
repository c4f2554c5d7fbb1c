#include "sound/sound_state.h"

#include "sound/sound_engine.h"

// Shutting the engine down is exactly the way back to start-up: it frees
// every sample and forgets the folder and the player's file.
void ResetSoundState() { ShutdownSoundEngine(); }
