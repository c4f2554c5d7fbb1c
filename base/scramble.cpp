// The two byte scramblings of the game data: the resource block's table-driven
// scrambling and the substitution of extension-package files.
#include <cstring>

#include "base/stream.h"

namespace {

// Reads a count of int32 filler words and skips them, refusing counts that
// reach past the data.
void SkipFiller(CStream& s, int32_t count) {
  if (count < 0 || size_t(count) > s.Remaining() / 4) throw EStreamError("Stream read error");
  s.Skip(size_t(count) * 4);
}

bool IsPermutation(const uint8_t table[256]) {
  bool seen[256] = {};
  for (int i = 0; i < 256; ++i) {
    if (seen[table[i]]) return false;
    seen[table[i]] = true;
  }
  return true;
}

// Unscrambling, with inv the inverse of table:
//   pass 1, i from n-1 down to 1: b[i] = inv[b[i]] - b[i-1] - i   (mod 256)
//   pass 2, i from n-1 down to 0: swap b[i] with b[max(0, i - table[i mod 256])]
// Pass 1 reads b[i-1] before it is itself unscrambled, so it runs backward in
// place; scrambling runs the
// passes in the other order and direction.
void UnswapPass(uint8_t* b, size_t n, const uint8_t table[256]) {
  // The first 256 positions may reach past the start; later ones never do.
  for (size_t i = n; i-- > 256;) std::swap(b[i], b[i - table[i & 255]]);
  for (size_t i = n < 256 ? n : 256; i-- > 0;) {
    size_t d = table[i];
    std::swap(b[i], b[i >= d ? i - d : 0]);
  }
}

void InverseTable(const uint8_t table[256], uint8_t inv[256]) {
  for (int i = 0; i < 256; ++i) inv[table[i]] = uint8_t(i);
}

void UnscrambleInPlace(uint8_t* b, size_t n, const uint8_t table[256]) {
  if (n == 0) return;
  uint8_t inv[256];
  InverseTable(table, inv);
  for (size_t i = n; i-- > 1;) b[i] = uint8_t(inv[b[i]] - b[i - 1] - uint8_t(i));
  UnswapPass(b, n, table);
}

void Scramble(uint8_t* b, size_t n, const uint8_t table[256]) {
  for (size_t i = 0; i < n; ++i) {
    size_t d = table[i & 255];
    size_t j = i >= d ? i - d : 0;
    std::swap(b[i], b[j]);
  }
  for (size_t i = 1; i < n; ++i) b[i] = table[uint8_t(b[i] + b[i - 1] + uint8_t(i))];
}

// Extension-package substitution: the identity table with neighbouring
// entries exchanged 10000 times at places derived from the seed; entry 0
// never moves.
void SubstitutionTable(int32_t seed, uint8_t table[256]) {
  uint32_t u = uint32_t(seed);
  uint64_t a = u % 250 + 6;
  uint64_t b = u / 250;
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
  for (uint64_t step = 1; step <= 10000; ++step) {
    size_t j = size_t(1 + (step * a + b) % 254);
    std::swap(table[j], table[j + 1]);
  }
}

// Clamps [first, first + count) to the stream; count below 1 means to the end.
bool RangeOf(size_t size, int32_t first, int32_t count, size_t& lo, size_t& hi) {
  lo = first < 0 ? 0 : size_t(first);
  if (lo >= size) return false;
  hi = count < 1 ? size : lo + size_t(count);
  if (hi > size) hi = size;
  return true;
}

}  // namespace

namespace {

// Reads the block's header (fillers and table) and gives its length, checked
// against what the stream holds; leaves the stream at the block's bytes.
size_t ReadScrambledHeader(CStream& s, uint8_t table[256]) {
  int32_t a = s.ReadInteger();
  int32_t b = s.ReadInteger();
  SkipFiller(s, a);
  s.ReadBytes(table, 256);
  if (!IsPermutation(table)) throw EStreamError("Invalid scrambling table");
  SkipFiller(s, b);
  int32_t n = s.ReadInteger();
  if (n < 0 || size_t(n) > s.Remaining()) throw EStreamError("Stream read error");
  return size_t(n);
}

}  // namespace

std::unique_ptr<CStream> TakeScrambledStream(CStream& s) {
  uint8_t table[256];
  const size_t n = ReadScrambledHeader(s, table);
  std::vector<uint8_t> bytes = std::move(s.Bytes());
  const size_t at = s.Position();
  s.Clear();
  UnscrambleInPlace(bytes.data() + at, n, table);
  bytes.resize(at + n);
  bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(at));
  return std::make_unique<CStream>(std::move(bytes));
}

void WriteScrambledStream(CStream& s, const CStream& content, const uint8_t table[256], int32_t filler_a,
                          int32_t filler_b) {
  s.WriteInteger(filler_a);
  s.WriteInteger(filler_b);
  for (int32_t i = 0; i < filler_a; ++i) s.WriteInteger(i * 7919 + 13);
  s.WriteBytes(table, 256);
  for (int32_t i = 0; i < filler_b; ++i) s.WriteInteger(i * 104729 + 5);
  std::vector<uint8_t> bytes(content.Data(), content.Data() + content.Size());
  Scramble(bytes.data(), bytes.size(), table);
  s.WriteInteger(int32_t(bytes.size()));
  s.WriteBytes(bytes.data(), bytes.size());
}

void CStream::DescrambleRange(int32_t seed, int32_t first, int32_t count) {
  size_t lo, hi;
  if (!RangeOf(data_.size(), first, count, lo, hi)) return;
  uint8_t table[256], inv[256];
  SubstitutionTable(seed, table);
  for (int i = 0; i < 256; ++i) inv[table[i]] = uint8_t(i);
  for (size_t i = lo; i < hi; ++i) data_[i] = inv[data_[i]];
}

void CStream::ScrambleRange(int32_t seed, int32_t first, int32_t count) {
  size_t lo, hi;
  if (!RangeOf(data_.size(), first, count, lo, hi)) return;
  uint8_t table[256];
  SubstitutionTable(seed, table);
  for (size_t i = lo; i < hi; ++i) data_[i] = table[data_[i]];
}
