// Small builders for the sprite and background tests: a scratch folder,
// files written from bytes, and solid or patterned bitmaps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/stream.h"
#include "graphics/bitmap.h"

namespace spritetest {

// A fresh folder under the build tree for one test.
inline std::string ScratchFolder(const std::string& name) {
  const std::filesystem::path p = std::filesystem::path(TEST_BUILD_DIR) / "sprites_scratch" / name;
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

inline std::string WriteFile(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = folder + "/" + name;
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

template <class F>
std::vector<uint8_t> BytesOf(F write) {
  CStream s;
  write(s);
  return s.Bytes();
}

// A bitmap of one pixel value.
inline std::unique_ptr<TBitmap32> Solid(int32_t w, int32_t h, uint32_t argb) {
  auto b = TBitmap32::CreateSized(w, h);
  for (int32_t i = 0; i < w * h; ++i) b->Pixels()[i] = argb;
  return b;
}

}  // namespace spritetest
