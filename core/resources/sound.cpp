/*
 * Resets a sound to its defaults and fills it from a version-800 game-data record, in which a
 * boolean says whether the file's bytes follow. A stream error partway through clears the sound
 * again, so a failed load never leaves a half-filled record.
 */
#include "core/resources/sound.h"

#include "base/stream.h"

CSound::CSound() = default;
CSound::~CSound() = default;

void CSound::Clear() {
  kind = -1;
  file_type.clear();
  file_name.clear();
  data.reset();
  preload = true;
  effects = 0;
  volume = 1.0;
  pan = 0.0;
  sample = -1;
  temporary_file.clear();
}

bool CSound::LoadFromStream(CStream& s) {
  Clear();
  try {
    if (s.ReadInteger() != 800) return false;
    kind = s.ReadInteger();
    file_type = s.ReadString();
    file_name = s.ReadString();
    if (s.ReadBoolean()) data = s.ReadStream();
    effects = s.ReadInteger();
    volume = s.ReadReal();
    pan = s.ReadReal();
    preload = s.ReadBoolean();
  } catch (const EStreamError&) {
    Clear();
    return false;
  }
  return true;
}
