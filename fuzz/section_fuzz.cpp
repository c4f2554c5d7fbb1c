// Feeds each section reader of the game data its own bytes, as they stand
// once the resource block is unscrambled: the first byte picks the reader
// (the settings block, then the sections in their stored order; see
// tests/support/section_seeds.h), the rest is what it reads. Compressed
// blocks are taken as plain blocks, so a change reaches the records inside
// them instead of breaking zlib's stream. The seeds in
// fuzz/corpus/section_fuzz/ are written the same way by the game-data writer
// ("build_game --section-seeds fuzz/section_game fuzz/corpus/section_fuzz").
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/compression_fuzz_switch.h"
#include "base/stream.h"
#include "core/loading/read_once_input.h"
#include "tests/support/section_seeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetCompressedBlocksPlain(true);
  PrepareSectionReaders();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  CStream s(std::vector<uint8_t>(data + 1, data + size));
  // Read once, front to back, as the loader reads the resource block.
  BeginReadOnceInput(s);
  try {
    ReadSectionByNumber(data[0], s);
  } catch (const EStreamError&) {
    // Data that ends early or holds a bad block: the loader's corrupted-file
    // message. Any other exception is a finding.
  }
  EndReadOnceInput();
  ClearSectionTables();
  return 0;
}
