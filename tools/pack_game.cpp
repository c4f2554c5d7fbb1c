// Packs game data (as written by the game-data writer) behind a runner.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/packer.h"

int main(int argc, char** argv) {
  // Exit code 2 for wrong use, 1 when reading or packing fails.
  if (argc != 4) {
    std::fprintf(stderr, "usage: pack_game RUNNER GAME.dat OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pack_game: cannot read %s\n", argv[2]);
    return 1;
  }
  // The whole game file is read into memory as raw bytes.
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // PackGame gives 0 when it fails, else the offset in OUTPUT where the game data starts, which is
  // printed.
  size_t offset = PackGame(argv[1], data, argv[3]);
  if (offset == 0) {
    std::fprintf(stderr, "pack_game: cannot pack %s behind %s\n", argv[2], argv[1]);
    return 1;
  }
  std::printf("%s: game data at offset %zu\n", argv[3], offset);
  return 0;
}
