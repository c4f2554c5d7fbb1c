// The resource block's scrambling and the extension-package substitution.
#include <gtest/gtest.h>

#include <numeric>

#include "base/stream.h"
#include "tests/support/game_writer.h"

namespace {

// Checks the scrambled resource block written by WriteScrambledStream and read by
// TakeScrambledStream, and CStream's seeded byte substitution over a range. Pattern gives
// repeatable bytes from a seed, and Scrambled writes them as a block and rewinds, so a test can
// damage the bytes before reading them. Bad tables, counts and cuts must throw EStreamError.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) {
    // A linear congruential step; bits 16 to 23 of the state become the byte, so one seed always
    // gives the same bytes.
    seed = seed * 1103515245u + 12345u;
    b = uint8_t(seed >> 16);
  }
  return v;
}

CStream Scrambled(const std::vector<uint8_t>& plain, const std::array<uint8_t, 256>& table, int32_t a = 2,
                  int32_t b = 3) {
  CStream s;
  WriteScrambledStream(s, CStream(plain), table.data(), a, b);
  s.SetPosition(0);
  return s;
}

TEST(ScrambledBlock, RoundTripsEverySizeAndTable) {
  for (size_t n : {0u, 1u, 2u, 255u, 256u, 257u, 4099u}) {
    for (uint32_t seed : {1u, 99u}) {
      auto table = MakeScrambleTable(seed);
      std::vector<uint8_t> plain = Pattern(n, seed + uint32_t(n));
      CStream s = Scrambled(plain, table);
      // The content is the block's last n bytes; only inputs over 16 bytes are checked to have
      // changed.
      if (n > 16) {
        EXPECT_NE(std::vector<uint8_t>(s.Data() + s.Size() - n, s.Data() + s.Size()), plain);
      }
      // Taking the block over unscrambles it in the stream's own storage,
      // dropping what lies before and after the block.
      s.SetPosition(s.Size());
      s.WriteInteger(77);  // bytes past the block
      s.SetPosition(0);
      auto out = TakeScrambledStream(s);
      EXPECT_EQ(out->Bytes(), plain) << "n=" << n;
      EXPECT_EQ(out->Position(), 0u);
      EXPECT_EQ(s.Size(), 0u);
    }
  }
}

TEST(ScrambledBlock, IdentityTableStillRoundTrips) {
  std::array<uint8_t, 256> id;
  std::iota(id.begin(), id.end(), 0);
  std::vector<uint8_t> plain = Pattern(1000, 5);
  // Zero for both a and b together with the identity table must still decode to the plain bytes.
  CStream s = Scrambled(plain, id, 0, 0);
  EXPECT_EQ(TakeScrambledStream(s)->Bytes(), plain);
}

TEST(ScrambledBlock, TableThatIsNoPermutationIsRefused) {
  auto table = MakeScrambleTable(3);
  table[10] = table[11];
  CStream s = Scrambled(Pattern(100, 1), table);
  EXPECT_THROW(TakeScrambledStream(s), EStreamError);
}

TEST(ScrambledBlock, CountsPastTheDataAreRefusedBeforeAllocating) {
  auto table = MakeScrambleTable(3);
  struct Case {
    const char* what;
    size_t offset;  // of the int32 to overwrite
    int32_t value;
  } cases[] = {{"negative filler a", 0, -1},
               {"huge filler a", 0, 0x7fffffff},
               {"huge filler b", 4, 0x40000000},
               {"content length past the end", 8 + 2 * 4 + 256 + 3 * 4, 0x7ffffff0},
               {"negative content length", 8 + 2 * 4 + 256 + 3 * 4, -5}};
  // The content length sits at 284 = 8 + 2*4 + 256 + 3*4, a sum that follows the defaults a = 2
  // and b = 3 of Scrambled; changing those defaults moves this offset.
  for (const Case& c : cases) {
    CStream s = Scrambled(Pattern(50, 2), table);
    s.SetPosition(c.offset);
    s.WriteInteger(c.value);
    s.SetPosition(0);
    EXPECT_THROW(TakeScrambledStream(s), EStreamError) << c.what;
  }
}

TEST(ScrambledBlock, TruncatedBlockRaisesReadError) {
  CStream s = Scrambled(Pattern(300, 4), MakeScrambleTable(8));
  // Every cut must throw, from 3 bytes, which is shorter than one int32, up to one byte short of
  // the end.
  for (size_t cut : {size_t(3), size_t(20), size_t(200), s.Size() - 1}) {
    CStream t(std::vector<uint8_t>(s.Data(), s.Data() + cut));
    EXPECT_THROW(TakeScrambledStream(t), EStreamError) << cut;
  }
}

TEST(ExtensionSubstitution, RangeRoundTripsAndStaysInItsRange) {
  for (int32_t seed : {0, 1, 12345, -7, 2147483647}) {
    std::vector<uint8_t> plain = Pattern(600, uint32_t(seed));
    CStream s(plain);
    s.ScrambleRange(seed, 100, 300);
    // Only bytes 100 to 399 may change; the first 100 and all from 400 on must match the pattern.
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 100, s.Bytes().begin()));
    EXPECT_TRUE(std::equal(plain.begin() + 400, plain.end(), s.Bytes().begin() + 400));
    s.DescrambleRange(seed, 100, 300);
    EXPECT_EQ(s.Bytes(), plain) << seed;
  }
}

TEST(ExtensionSubstitution, CountBelowOneRunsToTheEndAndZeroNeverMoves) {
  std::vector<uint8_t> all(256);
  std::iota(all.begin(), all.end(), 0);
  CStream s(all);
  // A count of 0 runs to the end, so all 256 values pass through the substitution.
  s.ScrambleRange(4242, 0, 0);
  EXPECT_EQ(s.Bytes()[0], 0);  // entry 0 of the table never moves
  EXPECT_NE(s.Bytes(), all);
  std::vector<uint8_t> sorted = s.Bytes();
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, all);  // a substitution: a permutation of the values
  // A count of -3 is also below one, so it covers the same whole range and restores the bytes.
  s.DescrambleRange(4242, 0, -3);
  EXPECT_EQ(s.Bytes(), all);
}

TEST(ExtensionSubstitution, RangesOutsideTheStreamChangeNothing) {
  std::vector<uint8_t> plain = Pattern(10, 9);
  CStream s(plain);
  // A start equal to the size or past it changes nothing, whatever the count.
  s.DescrambleRange(77, 10, 5);
  s.DescrambleRange(77, 500, 0);
  EXPECT_EQ(s.Bytes(), plain);
  s.ScrambleRange(77, -5, 3);  // a negative start counts from the first byte
  // This restores the pattern only if the scramble from -5 covered the same three bytes from 0.
  s.DescrambleRange(77, 0, 3);
  EXPECT_EQ(s.Bytes(), plain);
}

}  // namespace
