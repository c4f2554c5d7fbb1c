/*
 * Keeps the single sound table as a function-local static, built on first use, and forwards
 * loading, counting, lookup and naming to it, so every caller works on the same table.
 */
#include "core/resources/sound_table.h"

#include "core/resources/sound.h"
#include "core/resources/resource_table.h"

CResourceTable<CSound>& SoundTable() {
  static CResourceTable<CSound> table;
  return table;
}

bool LoadSounds(CStream& s) { return LoadResourceSection(s, SoundTable()); }
int32_t GetSoundCount() { return SoundTable().Count(); }
bool SoundExists(int32_t index) { return SoundTable().Exists(index); }
CSound* GetSound(int32_t index) { return SoundTable().Get(index); }
std::string GetSoundName(int32_t index) { return SoundTable().Name(index); }
int32_t FindSoundByName(const std::string& name) { return SoundTable().Find(name); }
