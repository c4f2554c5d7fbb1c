/*
 * Reads and writes bytes at one position, with little-endian integer, real, string and boolean
 * encodings on top. Raw and zlib blocks nest as an int32 length plus bytes, and whole contents
 * convert to and from hex text. Every read goes through Need, which throws EStreamError before
 * taking a byte past the end, while writes grow the data as they go. A process-wide switch makes
 * compressed blocks travel as raw blocks.
 */
#include "base/stream.h"
#include "base/compression_fuzz_switch.h"

#include <zlib.h>

#include <cstring>


void CStream::Need(size_t n) const {
  if (n > Remaining()) throw EStreamError("Stream read error");
}

void CStream::ReadBytes(void* dst, size_t n) {
  Need(n);
  if (n) std::memcpy(dst, data_.data() + pos_, n);
  pos_ += n;
}

void CStream::Skip(size_t n) {
  Need(n);
  pos_ += n;
}

void CStream::WriteBytes(const void* src, size_t n) {
  // Writing before the end overwrites in place; only the part past the end grows the data.
  if (pos_ + n > data_.size()) data_.resize(pos_ + n);
  if (n) std::memcpy(data_.data() + pos_, src, n);
  pos_ += n;
}

int32_t CStream::ReadInteger() {
  uint8_t b[4];
  ReadBytes(b, 4);
  // The least significant byte comes first: bytes 01 02 00 00 give 513.
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

double CStream::ReadReal() {
  uint8_t b[8];
  ReadBytes(b, 8);
  uint64_t bits = 0;
  // Bytes are folded from the last one down, so b[0] becomes the lowest byte of the bit pattern.
  for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

std::string CStream::ReadString() {
  int32_t n = ReadInteger();
  // A zero or negative length gives an empty string after consuming only the four length bytes.
  if (n <= 0) return std::string();
  Need(size_t(n));
  std::string s(reinterpret_cast<const char*>(data_.data() + pos_), size_t(n));
  pos_ += size_t(n);
  return s;
}

// Any positive integer reads as true; zero and negatives read as false.
bool CStream::ReadBoolean() { return ReadInteger() > 0; }

void CStream::WriteInteger(int32_t v) {
  uint32_t u = uint32_t(v);
  uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
  WriteBytes(b, 4);
}

void CStream::WriteReal(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = uint8_t(bits >> (8 * i));
  WriteBytes(b, 8);
}

void CStream::WriteString(const std::string& s) {
  WriteInteger(int32_t(s.size()));
  WriteBytes(s.data(), s.size());
}

void CStream::WriteBoolean(bool b) { WriteInteger(b ? 1 : 0); }

std::unique_ptr<CStream> CStream::ReadStream() {
  int32_t n = ReadInteger();
  auto block = std::make_unique<CStream>();
  if (n <= 0) return block;
  Need(size_t(n));
  block->data_.assign(data_.begin() + pos_, data_.begin() + pos_ + n);
  pos_ += size_t(n);
  return block;
}

void CStream::WriteStream(const CStream& block) {
  WriteInteger(int32_t(block.Size()));
  WriteBytes(block.Data(), block.Size());
}

namespace {
// Both ReadCompressedStream and WriteCompressedStream consult this switch, so a block must be read
// with the setting it was written with.
bool g_blocks_plain = false;
}

void SetCompressedBlocksPlain(bool plain) { g_blocks_plain = plain; }

// Declared ahead because ReadCompressedStream uses it before its definition.
static std::vector<uint8_t> InflateBytes(const uint8_t* src, size_t n, size_t max_size);

std::unique_ptr<CStream> CStream::ReadCompressedStream() {
  if (g_blocks_plain) return ReadStream();
  int32_t n = ReadInteger();
  // Unlike ReadStream, a negative length is refused rather than read as an empty block.
  if (n < 0) throw EStreamError("Stream read error");
  Need(size_t(n));
  auto block = std::make_unique<CStream>(InflateBytes(data_.data() + pos_, size_t(n), kMaxInflatedBlock));
  pos_ += size_t(n);
  return block;
}

void CStream::WriteCompressedStream(const CStream& block, int level) {
  if (g_blocks_plain) return WriteStream(block);
  std::vector<uint8_t> packed = DeflateBytes(block.Data(), block.Size(), level);
  WriteInteger(int32_t(packed.size()));
  WriteBytes(packed.data(), packed.size());
}

std::string CStream::ToHexString() const {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out(data_.size() * 2, '0');
  for (size_t i = 0; i < data_.size(); ++i) {
    out[2 * i] = kDigits[data_[i] >> 4];
    out[2 * i + 1] = kDigits[data_[i] & 15];
  }
  return out;
}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void CStream::FromHexString(const std::string& text) {
  Clear();
  data_.reserve(text.size() / 2);
  // The condition i + 1 < size stops before a lone last digit: "ABC" gives the one byte 0xAB.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) {
      // The position is rewound before throwing as well, so the bytes decoded so far can be read
      // from the start.
      pos_ = 0;
      throw EStreamError("'" + text.substr(i, 2) + "' is not a valid hexadecimal value");
    }
    data_.push_back(uint8_t(hi << 4 | lo));
  }
  pos_ = 0;
}

// Inflates a zlib stream; the result never grows past max_size bytes.
static std::vector<uint8_t> InflateBytes(const uint8_t* src, size_t n, size_t max_size) {
  std::vector<uint8_t> out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EStreamError("zlib: cannot initialise");
  z.next_in = const_cast<Bytef*>(src);
  z.avail_in = uInt(n);
  // Deflate rarely packs image data better than 4:1 in practice: reserve
  // that much and grow geometrically. Output goes through a small chunk and
  // is appended into reserved capacity, so no byte of the result is written
  // twice and pages past the result are never touched (a resize would
  // zero-fill the whole reserve first).
  size_t cap = n < 64 ? 256 : n * 4;
  // Reserves 256 bytes for inputs under 64 bytes and four times the input otherwise, never above
  // max_size; a 1000-byte block reserves 4000.
  out.reserve(cap > max_size ? max_size : cap);
  constexpr size_t kChunk = size_t(64) << 10;
  uint8_t chunk[kChunk];
  int rc = Z_OK;
  while (true) {
    z.next_out = chunk;
    z.avail_out = uInt(kChunk);
    rc = inflate(&z, Z_NO_FLUSH);
    const size_t got = kChunk - z.avail_out;
    // out.size() never exceeds max_size, so the subtraction cannot wrap, and the result is refused
    // before it passes the limit.
    if (got > max_size - out.size()) {
      inflateEnd(&z);
      throw EStreamError("zlib: block too large");
    }
    out.insert(out.end(), chunk, chunk + got);
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      inflateEnd(&z);
      throw EStreamError("zlib: invalid compressed data");
    }
    // When no input is left, Z_BUF_ERROR means the data ended before the zlib stream's end marker.
    if (rc == Z_BUF_ERROR && z.avail_in == 0) {
      inflateEnd(&z);
      throw EStreamError("zlib: truncated compressed data");
    }
  }
  // Bytes after the zlib stream's end are never read, but ReadCompressedStream still moves past
  // the whole block.
  inflateEnd(&z);
  return out;
}

std::vector<uint8_t> DeflateBytes(const uint8_t* src, size_t n, int level) {
  // compressBound is the largest size compress2 can produce, so one call always has room; the
  // vector is then cut to the size actually written.
  uLongf bound = compressBound(uLong(n));
  std::vector<uint8_t> out(bound);
  if (compress2(out.data(), &bound, src, uLong(n), level) != Z_OK)
    throw EStreamError("zlib: cannot compress");
  out.resize(bound);
  return out;
}

