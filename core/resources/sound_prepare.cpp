#include "core/resources/sound_prepare.h"

#include <memory>
#include <vector>

#include "core/resources/resource_table.h"
#include "core/resources/sound.h"
#include "core/resources/sound_table.h"
#include "core/loading/temp_folder.h"
#include "base/stream.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_translate.h"
#include "sound/sound_engine.h"

static std::string SafeSoundExtension(const std::string& file_type);

namespace {

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The folder part and the name part of a game path, either separator.
std::string NameWithoutFolder(const std::string& path) {
  size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ExtensionWithDot(const std::string& path) {
  std::string name = NameWithoutFolder(path);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Writes the sound's bytes to a new file in the temporary folder and frees
// them; false when there is no folder or the write fails (the bytes stay).
bool MoveDataToTemporaryFile(CSound& sound) {
  if (GetTempFolder().empty()) return false;
  std::string file = TempFileName(SafeSoundExtension(sound.file_type));
  if (file.compare(0, GetTempFolder().size() + 1, GetTempFolder() + "/") != 0) return false;
  if (!platform::WriteWholeFile(file, sound.data->Data(), sound.data->Size())) return false;
  sound.temporary_file = file;
  sound.data.reset();
  return true;
}

}  // namespace

// The extension a temporary file may take from a sound's file type: a dot and
// up to 8 letters and digits; anything else gives no extension, so names from
// the game data can never leave the temporary folder.
static std::string SafeSoundExtension(const std::string& file_type) {
  if (file_type.size() < 2 || file_type.size() > 9 || file_type[0] != '.') return "";
  for (size_t i = 1; i < file_type.size(); ++i)
    if (!IsAlnum(file_type[i])) return "";
  return file_type;
}

void PrepareSound(CSound& sound) {
  if (sound.kind < 0 || sound.kind > 3) return;
  if (sound.kind <= 2) {
    if (!sound.data) return;
    sound.sample = LoadSampleFromMemory(*sound.data, sound.kind);
    if (sound.sample < 0) sound.kind = 3;
  }
  if (sound.kind == 3) {
    if (sound.data) MoveDataToTemporaryFile(sound);
    if (sound.temporary_file.empty()) return;
    sound.sample = LoadSampleFromFile(sound.temporary_file, 3);
  }
  if (sound.sample >= 0) {
    if (sound.effects >= 1) SetSampleEffects(sound.sample, sound.effects);
    SetSampleVolume(sound.sample, 0, sound.volume);
    SetSamplePan(sound.sample, sound.pan);
  }
}

static void PrepareSoundIfPreload(CSound& sound) {
  if (sound.preload) PrepareSound(sound);
}

int32_t GetSoundSampleIndex(CSound& sound) {
  if (sound.sample < 0) PrepareSound(sound);
  return sound.sample;
}

void DiscardSound(CSound& sound) {
  if (sound.sample >= 0) FreeSample(sound.sample);
  sound.sample = -1;
}

// CSound::Clear that also frees the engine sample.
static void ClearSoundResource(CSound& sound) {
  DiscardSound(sound);
  sound.Clear();
}

// Clears the sound and fills it from a sound file; false when the file does
// not exist (the sound stays cleared).
static bool LoadSoundFromFile(CSound& sound, const std::string& file, int32_t kind, bool preload) {
  ClearSoundResource(sound);
  std::vector<uint8_t> bytes;
  std::string path = platform::NativePath(file);
  if (!platform::PathExists(path) || !platform::ReadWholeFile(path, bytes)) return false;
  sound.file_type = ExtensionWithDot(file);
  sound.file_name = NameWithoutFolder(file);
  sound.data = std::make_unique<CStream>(std::move(bytes));
  sound.kind = kind;
  sound.preload = preload;
  PrepareSoundIfPreload(sound);
  return true;
}

bool PrepareAllSounds() {
  for (int32_t i = 0; i < GetSoundCount(); ++i)
    if (CSound* sound = GetSound(i)) PrepareSoundIfPreload(*sound);
  return true;
}

int32_t AddSound(const std::string& file, int32_t kind, bool preload) {
  CResourceTable<CSound>& table = SoundTable();
  int32_t index = table.Count();
  table.Resize(index + 1);
  table.Set(index, std::make_unique<CSound>(), "__newsound" + std::to_string(index));
  if (!LoadSoundFromFile(*table.Get(index), file, kind, preload)) {
    table.Resize(index);
    return -1;
  }
  return index;
}

bool ReplaceSound(int32_t index, const std::string& file, int32_t kind, bool preload) {
  CResourceTable<CSound>& table = SoundTable();
  if (index < 0 || index >= table.Count()) return false;
  if (!table.Get(index)) table.Set(index, std::make_unique<CSound>(), "");
  return LoadSoundFromFile(*table.Get(index), file, kind, preload);
}

bool DeleteSound(int32_t index) {
  CResourceTable<CSound>& table = SoundTable();
  CSound* sound = table.Get(index);
  if (!sound) return false;
  ClearSoundResource(*sound);
  table.Set(index, nullptr, "");
  return true;
}
