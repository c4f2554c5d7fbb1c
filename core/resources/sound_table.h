// The sound resource table.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"

class CSound;
template <class T>
class CResourceTable;

bool LoadSounds(CStream& s);
int32_t GetSoundCount();
bool SoundExists(int32_t index);
// None outside 0 .. count - 1; a slot inside may be empty as well.
CSound* GetSound(int32_t index);
// "<undefined>" when the resource does not exist.
std::string GetSoundName(int32_t index);
// The first existing resource with exactly this name (case-sensitive), else -1.
int32_t FindSoundByName(const std::string& name);
// The table itself, for the operations that add, replace and delete at run time.
CResourceTable<CSound>& SoundTable();
