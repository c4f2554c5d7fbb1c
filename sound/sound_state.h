// The sound state a game changes as it runs, as one reset.
#pragma once

// Restores the start-up sound state: the engine off, every sample freed,
// the mixer emptied, no search folder and no file in the multimedia player.
void ResetSoundState();
