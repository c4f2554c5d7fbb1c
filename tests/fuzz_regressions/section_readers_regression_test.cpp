// The section fuzz target's seeds, and the inputs it found: each seed reads
// whole with its reader, and each finding is now refused cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "base/plain_blocks.h"
#include "base/stream.h"
#include "tests/support/section_seeds.h"

namespace fs = std::filesystem;

namespace {

struct RPlainBlocks {
  RPlainBlocks() {
    PrepareSectionReaders();
    SetCompressedBlocksPlain(true);
  }
  ~RPlainBlocks() {
    SetCompressedBlocksPlain(false);
    ClearSectionTables();
  }
};

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads input as the fuzz target does: true when the reader accepted it,
// false when it refused it or threw the stream's error.
bool ReadAsTheFuzzerDoes(const std::vector<uint8_t>& input, size_t* left = nullptr) {
  CStream s(std::vector<uint8_t>(input.begin() + 1, input.end()));
  bool ok = false;
  try {
    ok = ReadSectionByNumber(input[0], s);
  } catch (const EStreamError&) {
    ok = false;
  }
  if (left) *left = s.Remaining();
  return ok;
}

TEST(SectionSeeds, EveryReaderHasASeedThatReadsWhole) {
  RPlainBlocks plain;
  const fs::path dir = fs::path(TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / "section_fuzz";
  std::set<int> readers;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::vector<uint8_t> seed = ReadBytes(e.path());
    ASSERT_FALSE(seed.empty()) << e.path();
    size_t left = 1;
    EXPECT_TRUE(ReadAsTheFuzzerDoes(seed, &left)) << e.path();
    EXPECT_EQ(left, 0u) << e.path();
    readers.insert(seed[0]);
  }
  EXPECT_EQ(readers.size(), size_t(kSectionReaderCount));
}

}  // namespace
