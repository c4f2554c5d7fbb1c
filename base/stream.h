// CStream: the in-memory byte stream through which every binary format of the
// runner is read and written. Little-endian, no padding, read strictly in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A read past the end, a length larger than the bytes left, or a block that
// zlib cannot inflate. The game loader turns it into its load failure message.
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CStream {
 public:
  CStream() = default;
  explicit CStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

  // Plain stream operations.
  size_t Size() const { return data_.size(); }
  size_t Position() const { return pos_; }
  void SetPosition(size_t pos) { pos_ = pos; }
  size_t Remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
  const uint8_t* Data() const { return data_.data(); }
  std::vector<uint8_t>& Bytes() { return data_; }
  const std::vector<uint8_t>& Bytes() const { return data_; }
  void Clear() { data_.clear(); pos_ = 0; }
  void ReadBytes(void* dst, size_t n);
  void WriteBytes(const void* src, size_t n);
  void Skip(size_t n);

  // Typed encodings.
  int32_t ReadInteger();
  double ReadReal();
  std::string ReadString();
  bool ReadBoolean();
  void WriteInteger(int32_t v);
  void WriteReal(double v);
  void WriteString(const std::string& s);
  void WriteBoolean(bool b);

  // Raw block: int32 length n then n bytes, as a new stream at position 0.
  std::unique_ptr<CStream> ReadStream();
  void WriteStream(const CStream& block);
  // Compressed block: int32 length n then n bytes of a zlib stream.
  std::unique_ptr<CStream> ReadCompressedStream();
  void WriteCompressedStream(const CStream& block, int level = 6);

  // Two upper-case hexadecimal digits per byte of the whole content.
  std::string ToHexString() const;
  // Empties the stream and fills it from pairs of hex digits; a last unpaired
  // digit is ignored. Throws EStreamError at a pair that is not hexadecimal,
  // keeping the bytes written before it.
  void FromHexString(const std::string& text);

  // Undoes the byte substitution of extension-package files in place over
  // [first, first + count); a count below 1 means up to the end.
  void DescrambleRange(int32_t seed, int32_t first, int32_t count);
  // The inverse, used by the game-data writer and the tests.
  void ScrambleRange(int32_t seed, int32_t first, int32_t count);

 private:
  void Need(size_t n) const;
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
};

// Deflates the bytes into a zlib stream at the given level.
std::vector<uint8_t> DeflateBytes(const uint8_t* src, size_t n, int level = 6);

// Largest inflated block accepted, so bad data cannot ask for unbounded memory.
constexpr size_t kMaxInflatedBlock = size_t(1) << 30;

// The game data's scrambled resource block, read from a stream that holds
// nothing needed past it: unscrambles in the stream's own storage and hands it
// over, leaving the stream empty, so the game data is never held twice.
std::unique_ptr<CStream> TakeScrambledStream(CStream& s);
// Writes content as a scrambled block with the given permutation table and
// filler counts (writer side; the exact inverse of TakeScrambledStream).
void WriteScrambledStream(CStream& s, const CStream& content, const uint8_t table[256],
                          int32_t filler_a, int32_t filler_b);
