// The section fuzz target's seeds, and the inputs it found: each seed reads
// whole with its reader, and each finding is now refused cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "base/compression_fuzz_switch.h"
#include "base/stream.h"
#include "platform/images/bmp_picture.h"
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

// The seeds read whole; the findings kept beside them ("regress-*") are
// read without a sanitizer report.
TEST(SectionSeeds, EveryReaderHasASeedThatReadsWhole) {
  RPlainBlocks plain;
  const fs::path dir = fs::path(TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / "section_fuzz";
  std::set<int> readers;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::vector<uint8_t> seed = ReadBytes(e.path());
    ASSERT_FALSE(seed.empty()) << e.path();
    if (e.path().filename().string().rfind("regress-", 0) == 0) {
      ReadAsTheFuzzerDoes(seed);
      continue;
    }
    size_t left = 1;
    EXPECT_TRUE(ReadAsTheFuzzerDoes(seed, &left)) << e.path();
    EXPECT_EQ(left, 0u) << e.path();
    readers.insert(seed[0]);
  }
  EXPECT_EQ(readers.size(), size_t(kSectionReaderCount));
}

std::vector<uint8_t> Le(uint32_t v, int bytes) {
  std::vector<uint8_t> out;
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
  return out;
}

// A 24-bit BMP with the header's width and height as given and pixel rows
// for rows_written rows of width pixels.
std::vector<uint8_t> Bmp(int32_t width, int32_t height, int32_t rows_written) {
  const uint32_t row = (uint32_t(width) * 3 + 3) & ~3u;
  const uint32_t pixels = row * uint32_t(rows_written);
  std::vector<uint8_t> b = {'B', 'M'};
  for (auto part : {Le(54 + pixels, 4), Le(0, 4), Le(54, 4), Le(40, 4), Le(uint32_t(width), 4),
                    Le(uint32_t(height), 4), Le(1, 2), Le(24, 2), Le(0, 4), Le(pixels, 4), Le(2835, 4),
                    Le(2835, 4), Le(0, 4), Le(0, 4)})
    b.insert(b.end(), part.begin(), part.end());
  b.resize(b.size() + pixels, 0x7f);
  return b;
}

// The settings' pictures: the header's size is checked against the limits
// and the bytes there before the decoder allocates the picture.
TEST(SettingsPictures, SizeClaimsAreCheckedBeforeDecoding) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool decodes;
  } cases[] = {
      {"2 x 2", Bmp(2, 2, 2), true},
      {"2 x 2 rows from the top", Bmp(2, -2, 2), true},
      {"wider than the side limit, every row there", Bmp(20000, 1, 1), false},
      {"8000 x 8000 in a few bytes", Bmp(8000, 8000, 0), false},
      {"negative width", Bmp(-2, 2, 0), false},
  };
  for (const Case& c : cases) {
    platform::RPicture picture;
    EXPECT_EQ(platform::DecodeBmpPicture(c.file.data(), c.file.size(), picture), c.decodes) << c.what;
    if (c.decodes) {
      EXPECT_EQ(picture.pixels.size(), 16u) << c.what;
    }
  }
}

}  // namespace
