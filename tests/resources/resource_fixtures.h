// Small builders shared by the resource tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/stream.h"
#include "graphics/bitmap.h"

// A bitmap whose pixel (x, y) is base + y * width + x, so every pixel differs.
inline std::unique_ptr<TBitmap32> PatternBitmap(int32_t w, int32_t h, uint32_t base) {
  auto b = std::make_unique<TBitmap32>();
  b->SetSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b->SetPixel(x, y, base + uint32_t(y * w + x));
  return b;
}

// A section of the common shape holding one existing entry named "a" whose
// record is the given bytes, taken as they are.
inline CStream SectionWithRecord(const std::vector<uint8_t>& record, int32_t version = 800) {
  CStream block;
  block.WriteBoolean(true);
  block.WriteString("a");
  block.WriteBytes(record.data(), record.size());
  CStream s;
  s.WriteInteger(version);
  s.WriteInteger(1);
  s.WriteCompressedStream(block);
  s.SetPosition(0);
  return s;
}

// The bytes a writer puts into a fresh stream.
template <class F>
std::vector<uint8_t> BytesOf(F write) {
  CStream s;
  write(s);
  return s.Bytes();
}

inline void Rewind(CStream& s) { s.SetPosition(0); }
