// Handing sound resources to the sound engine: preparing a sound into an
// engine sample (from its bytes in memory, or from a file in the temporary
// folder when the engine cannot play them from memory), discarding and
// re-making that sample, and the run-time changes of the sound table.
#pragma once

#include <cstdint>
#include <string>

class CSound;

// Loads the sound into the engine and applies its effects, volume and pan.
// A kind 0-2 sound the engine cannot play from memory becomes kind 3 for good:
// its bytes go to a new file in the temporary folder and play from there.
void PrepareSound(CSound& sound);
// The engine sample, preparing the sound first when it has none; -1 when it
// cannot be prepared.
int32_t GetSoundSampleIndex(CSound& sound);
// Frees the engine sample; the bytes (or the temporary file) stay, so the
// sound can be prepared again.
void DiscardSound(CSound& sound);

// Prepares every sound marked for preloading, in index order; always true.
bool PrepareAllSounds();

// Appends a sound named "__newsound" + index loaded from the file; -1 (and the
// table as it was) when the load fails.
int32_t AddSound(const std::string& file, int32_t kind, bool preload);
// Loads the file into an existing slot (making a sound in an empty one); the
// name stays. False for indices outside the table and failed loads.
bool ReplaceSound(int32_t index, const std::string& file, int32_t kind, bool preload);
// Frees the sound and empties its slot and name; the count stays.
bool DeleteSound(int32_t index);
