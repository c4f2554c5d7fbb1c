// Fuzzes the whole game-data reader from the version field on: header,
// settings, the scrambled block and every section.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/loading/game_data_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string message;
  ReadGameDataBytes(data, size, message);
  return 0;
}
