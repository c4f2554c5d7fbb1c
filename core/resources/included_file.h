// An included file: a file of any kind carried in the game data, written out
// at start by its export mode and deleted again at the end when so marked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/stream.h"

constexpr int32_t kIncludedFileVersion = 800;

class CDataFile {
 public:
  std::string name;
  std::string source_file_name;
  bool data_held = false;
  int32_t size = 0;
  bool data_present = false;
  CStream data;
  int32_t export_mode = 2;  // 0 none, 1 temporary folder, 2 game folder, 3 folder below
  std::string folder;
  bool overwrite = false;
  bool free_after_export = true;
  bool remove_at_end = true;

  void Clear();
  // Reads one record (version 800 and the fields); false on another version.
  bool LoadFromStream(CStream& s);
  // The inverse, used by the game-data writer.
  void SaveToStream(CStream& s) const;
  bool SaveToFile(const std::string& file_name);
  bool Export();
  void Discard();
  // Deletes the copies that this run wrote; a file that was already there
  // and was not overwritten by this run is the player's and stays.
  bool RemoveAtEnd();

  // Native paths of the files this run wrote, for the removal at the end.
  const std::vector<std::string>& written_files() const { return written_; }

 private:
  std::vector<std::string> written_;
};
