// TBitmap32: a 32-bit image; pixels 0xAARRGGBB stored as the bytes B, G, R, A,
// rows from the top, straight alpha.
#pragma once

#include <cstdint>
#include <vector>

class TBitmap32 {
 public:
  TBitmap32() = default;
  TBitmap32(int32_t width, int32_t height) { SetSize(width, height); }

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  void SetSize(int32_t width, int32_t height) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    pixels_.assign(size_t(width_) * size_t(height_), 0);
  }
  uint32_t* Pixels() { return pixels_.data(); }
  const uint32_t* Pixels() const { return pixels_.data(); }
  uint32_t Pixel(int32_t x, int32_t y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
  void SetPixel(int32_t x, int32_t y, uint32_t argb) { pixels_[size_t(y) * size_t(width_) + size_t(x)] = argb; }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint32_t> pixels_;
};
