// Feeds arbitrary bytes to the saved-game reader, which reads and checks a
// whole file (game-wide values, globals, every live room with its instances
// and their variables) apart from the running game.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/saved_state/saved_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The game id of the seeds, so that mutations reach past the header.
  constexpr int32_t kSeedGameId = 424242;
  CheckSavedGame(std::vector<uint8_t>(data, data + size), kSeedGameId);
  return 0;
}
