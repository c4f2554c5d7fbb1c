// Damaged game data never crashes the reader: random byte changes, inserted
// garbage and cuts of the seed games, in process (the fuzzer goes further).
#include <gtest/gtest.h>

#include <cstdio>

#include "core/loop/run_state.h"
#include "core/loading/game_data_loader.h"
#include "tests/support/game_writer.h"

namespace {

TEST(GameDataMutation, DamagedGamesFailWithAMessage) {
  GameDesc game;
  game.included_files = {MakeIncludedFile("a.txt", "abc", 0)};
  game.constants = {{"A", "1"}};
  game.library_init_code = {"x = 1;"};
  game.filler_a = game.filler_b = game.resource_filler = 1;
  const std::vector<uint8_t> base = WriteGameData(game);
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  int failures = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> data = base;
    int edits = 1 + int(next(4));
    for (int e = 0; e < edits; ++e) {
      size_t at = next(uint32_t(data.size()));
      switch (next(4)) {
        case 0: data[at] = uint8_t(next(256)); break;
        case 1: data[at] ^= uint8_t(1u << next(8)); break;
        case 2: data.resize(at); break;
        default:
          // A large little-endian count at a random place.
          for (int k = 0; k < 4 && at + size_t(k) < data.size(); ++k) data[at + size_t(k)] = k == 3 ? 0x7f : 0xff;
          break;
      }
      if (data.empty()) break;
    }
    std::string message;
    if (!ReadGameDataVector(data, message)) {
      ++failures;
      EXPECT_FALSE(message.empty()) << "round " << round;
    }
  }
  EXPECT_GT(failures, 0);
  g_run.debug_mode = false;
}

}  // namespace
