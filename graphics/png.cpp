/*
 * Turns a 32-bit bitmap into PNG bytes in memory and writes them to a file in one step.
 * SavePNGFile calls BuildPNGData, which appends the signature, an IHDR header, a single IDAT with
 * every row, and an IEND. Each chunk is built as a vector holding its type and data; EmitChunk
 * then adds the length in front and the CRC after. The CRC table is built on first use and shared
 * by every later chunk. TBitmap32::SaveToFile also goes through this writer.
 */
#include "graphics/png.h"

#include <array>
#include <stdexcept>

#include "base/stream.h"
#include "graphics/bitmap.h"
#include "platform/files/atomic_file.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_translate.h"

// Declared ahead because EmitChunk, in the anonymous namespace above their definitions, calls
// both.
static void WriteBigEndian32(std::vector<uint8_t>& out, uint32_t value);
static uint32_t PNGChunkCRC(const uint8_t* data, size_t size);

namespace {

// Builds the 256-entry CRC-32 lookup table on the first call and returns the same table on every
// later call.
const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      // Eight shift steps for each entry: when the low bit is set, the reflected polynomial is
      // XORed in after the shift.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Puts length, type + data and CRC of one chunk on the output.
void EmitChunk(std::vector<uint8_t>& out, const std::vector<uint8_t>& chunk) {
  // The length field counts only the data, so the four type bytes are subtracted. The chunk must
  // hold at least its four type bytes.
  WriteBigEndian32(out, uint32_t(chunk.size() - 4));
  out.insert(out.end(), chunk.begin(), chunk.end());
  // The CRC covers the type and the data, not the length.
  WriteBigEndian32(out, PNGChunkCRC(chunk.data(), chunk.size()));
}

}  // namespace

static void WriteByte(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }

static void WriteBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) WriteByte(out, uint8_t(value >> shift));
}

// CRC-32 (reflected 0xEDB88320) of the chunk type and data.
static uint32_t PNGChunkCRC(const uint8_t* data, size_t size) {
  const auto& table = CrcTable();
  uint32_t c = 0xFFFFFFFFu;
  // Table-driven update: one lookup for each byte, indexed by the low byte of the running
  // register.
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Building steps and byte operations of the writer.
static std::vector<uint8_t> PNGSignature() { return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}; }

static void WriteIHDRChunk(std::vector<uint8_t>& out, int32_t width, int32_t height) {
  std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
  WriteBigEndian32(chunk, uint32_t(width));
  WriteBigEndian32(chunk, uint32_t(height));
  // Bit depth 8 and colour type 6 (truecolour with alpha), then the compression, filter and
  // interlace methods, all 0, as the PNG standard lays out these fields.
  for (uint8_t b : {8, 6, 0, 0, 0}) WriteByte(chunk, b);
  EmitChunk(out, chunk);
}

static void WriteIDATChunk(std::vector<uint8_t>& out, const TBitmap32& bitmap) {
  std::vector<uint8_t> raw;
  // Each row is one filter byte plus four bytes for each pixel, so a 3 by 2 bitmap reserves 2 × 13
  // = 26 bytes.
  raw.reserve(size_t(bitmap.Height()) * (1 + 4 * size_t(bitmap.Width())));
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    // Filter type 0: the row follows unfiltered.
    WriteByte(raw, 0);
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      // Pixels hold alpha in the top byte with red, green and blue below it, so they are written
      // in R, G, B, A order: 0x80FF0000 becomes FF 00 00 80.
      const uint32_t p = bitmap.Pixel(x, y);
      WriteByte(raw, uint8_t(p >> 16));
      WriteByte(raw, uint8_t(p >> 8));
      WriteByte(raw, uint8_t(p));
      WriteByte(raw, uint8_t(p >> 24));
    }
  }
  std::vector<uint8_t> chunk = {'I', 'D', 'A', 'T'};
  // All rows go through DeflateBytes in one call and land in a single IDAT chunk.
  const std::vector<uint8_t> compressed = DeflateBytes(raw.data(), raw.size());
  chunk.insert(chunk.end(), compressed.begin(), compressed.end());
  EmitChunk(out, chunk);
}

static void WriteIENDChunk(std::vector<uint8_t>& out) {
  // IEND has no data, and its CRC is written as a constant rather than computed, so the type bytes
  // here must stay as they are.
  WriteBigEndian32(out, 0);
  for (uint8_t b : {'I', 'E', 'N', 'D'}) WriteByte(out, b);
  WriteBigEndian32(out, 0xAE426082u);
}

std::vector<uint8_t> BuildPNGData(const TBitmap32& bitmap) {
  // The chunks must come in this order: signature, IHDR, IDAT, IEND.
  std::vector<uint8_t> out = PNGSignature();
  WriteIHDRChunk(out, bitmap.Width(), bitmap.Height());
  WriteIDATChunk(out, bitmap);
  WriteIENDChunk(out);
  return out;
}

bool SavePNGFile(const TBitmap32& bitmap, const std::string& file_name) {
  const std::vector<uint8_t> data = BuildPNGData(bitmap);
  // The name is translated to a native path and the bytes go through WriteFileAtomically, whose
  // result is returned.
  return platform::WriteFileAtomically(platform::NativePath(file_name), data.data(), data.size());
}

// The bitmap's file form is this writer's.
bool TBitmap32::SaveToFile(const std::string& file_name) const { return SavePNGFile(*this, file_name); }
