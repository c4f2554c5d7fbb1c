// Fuzzes the reading of stored highscore entries: any text decodes without
// fault, within the entry size, and an entry that decodes is written back as
// exactly the text it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "highscores/table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t game_id = int32_t(data[0]) * 7919;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  RHighscoreEntry entry;
  if (!DecodeHighscore(text, game_id, entry)) return 0;
  if (entry.name.size() + 4 > kHighscoreEntryBytes) abort();
  if (EncodeHighscore(entry.name, entry.score, game_id) != text) abort();
  return 0;
}
