/*
 * Writes a sound record: a leading integer, the kind, the file type and the file name, then a
 * presence flag and the data stream only when the flag is true, followed by effects, volume, pan
 * and preload. The sounds section wraps these records through WriteResourceSection.
 */
#include "core/resources/sound.h"
#include "tests/support/resource_writers.h"

void WriteSoundRecord(CStream& s, const CSound& sound) {
  s.WriteInteger(800);
  s.WriteInteger(sound.kind);
  s.WriteString(sound.file_type);
  s.WriteString(sound.file_name);
  s.WriteBoolean(sound.data != nullptr);
  if (sound.data) s.WriteStream(*sound.data);
  s.WriteInteger(sound.effects);
  s.WriteReal(sound.volume);
  s.WriteReal(sound.pan);
  s.WriteBoolean(sound.preload);
}

void WriteSoundsSection(CStream& s, const std::vector<WEntry<CSound>>& sounds) {
  WriteResourceSection(s, sounds, WriteSoundRecord);
}
