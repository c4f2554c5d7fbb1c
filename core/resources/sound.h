// CSound: one sound of the game: the bytes of a sound or music file and how
// it is to be played. The sound engine prepares it into a sample.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CStream;

class CSound {
 public:
  CSound();
  ~CSound();
  CSound(const CSound&) = delete;
  CSound& operator=(const CSound&) = delete;

  // -1 none, 0 normal, 1 background music, 2 3D, 3 multimedia file.
  int32_t kind = -1;
  // Extension of the file the sound was made from, with its dot (".wav").
  std::string file_type;
  // Name of that file, without folder.
  std::string file_name;
  // The file's bytes, or none.
  std::unique_ptr<CStream> data;
  bool preload = true;
  // Effect bits of the sound engine.
  int32_t effects = 0;
  double volume = 1.0;
  double pan = 0.0;
  // Sample id in the sound engine; -1 while not prepared.
  int32_t sample = -1;
  // The file in the temporary folder that holds the bytes of a prepared kind-3 sound.
  std::string temporary_file;

  // Back to the defaults, data freed. (The engine's sample is released by the
  // sound engine before it forgets the id.)
  void Clear();

  // Reads the game-data sound record. False (the sound left cleared) for
  // another version, and for data that ends early or whose file block exceeds
  // what remains.
  bool LoadFromStream(CStream& s);
};
