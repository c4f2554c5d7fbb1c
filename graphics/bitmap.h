// TBitmap32: a 32-bit image; pixels 0xAARRGGBB stored as the bytes B, G, R, A,
// rows from the top, straight alpha, no padding between rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/memory/large_memory.h"

class CStream;
class TPlatformBitmap;
namespace platform {
struct RDecodedImage;
}

// Drawing modes of TBitmap32::DrawPart and TBitmap32::FillRect.
enum : int32_t {
  bm32_copy = 0,
  bm32_blend = 1,
  bm32_subtract_alpha = 2,
  bm32_add_alpha = 3,
  bm32_hue = 4,
  bm32_darken = 5,
  bm32_lighten = 6,
  bm32_saturate = 7,
};

class TBitmap32 {
 public:
  TBitmap32() = default;
  // Pixels allocated and set to 0 (transparent black); empty when a size is below 1.
  TBitmap32(int32_t width, int32_t height) {
    if (width >= 1 && height >= 1) Allocate(width, height);
  }

  static std::unique_ptr<TBitmap32> Create() { return std::make_unique<TBitmap32>(); }
  static std::unique_ptr<TBitmap32> CreateSized(int32_t width, int32_t height) {
    return std::make_unique<TBitmap32>(width, height);
  }
  static std::unique_ptr<TBitmap32> CreateCopy(const TBitmap32* source);
  static std::unique_ptr<TBitmap32> CreateFromBitmap(const TPlatformBitmap* bitmap);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool Empty() const { return pixels_.empty(); }

  // Frees the pixels; width and height become 0.
  void Clear();
  // Nothing when either size is below 1 or both equal the current size; else
  // width x height new pixels (set to 0 here, so the content is defined).
  void SetSize(int32_t width, int32_t height);
  void ResizeAndFill(int32_t width, int32_t height, uint32_t pixel);
  void Fill(uint32_t pixel, int32_t mode);
  void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t pixel, int32_t mode);
  void DrawPart(int32_t x, int32_t y, const TBitmap32* source, int32_t sx, int32_t sy, int32_t width,
                int32_t height, int32_t mode);
  void Draw(int32_t x, int32_t y, const TBitmap32* source, int32_t mode);
  void Stretch(int32_t width, int32_t height, int32_t samples);
  void Assign(const TBitmap32* source);
  void AssignBitmap(const TPlatformBitmap* bitmap);
  // Imports a decoded picture as a picture drawn onto a near-white opaque
  // canvas: transparent parts arrive as 0xFFFFFE (Windows colour), opaque.
  void AssignGraphic(const platform::RDecodedImage* picture);
  void OpaqueIfNoAlpha();

  // 0 outside the bitmap.
  uint32_t GetPixel(int32_t x, int32_t y) const;

  // The game-data image record (version 800). False on a bad version or a
  // short stream; never allocates more than the stream still holds.
  bool LoadFromStream(CStream& stream);
  // Any image file the decoders read (BMP, PNG, JPEG, GIF, TGA, PSD).
  bool LoadFromFile(const std::string& file_name);
  // Writes PNG whatever the extension (defined by the PNG writer, png.cpp).
  bool SaveToFile(const std::string& file_name) const;

  uint32_t* Pixels() { return pixels_.data(); }
  const uint32_t* Pixels() const { return pixels_.data(); }
  // Unchecked access for loops that have clipped already.
  uint32_t Pixel(int32_t x, int32_t y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
  void SetPixel(int32_t x, int32_t y, uint32_t argb) { pixels_[size_t(y) * size_t(width_) + size_t(x)] = argb; }

 private:
  void Allocate(int32_t width, int32_t height);
  // Sizes the image and fills it from width x height little-endian pixels.
  void AssignPixels(int32_t width, int32_t height, const uint8_t* bytes);

  int32_t width_ = 0;
  int32_t height_ = 0;
  // Sized without zero-filling: every way of sizing it writes it in full.
  std::vector<uint32_t, RLargeBufferAllocator<uint32_t>> pixels_;
};

// A platform bitmap: what the screen read-back gives and the BMP writer takes.
// Rows from the top without padding; 32 bits a pixel (B, G, R, X/A bytes),
// 24 (B, G, R) or 16 (R5G6B5 or X1R5G5B5, little-endian words).
class TPlatformBitmap {
 public:
  enum class Format { k32, k24, k16_565, k16_555 };
  TPlatformBitmap() = default;
  TPlatformBitmap(int32_t width, int32_t height, Format format);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  Format PixelFormat() const { return format_; }
  int32_t BitsPerPixel() const;
  int32_t RowBytes() const { return width_ * (BitsPerPixel() / 8); }
  uint8_t* ScanLine(int32_t y) { return bytes_.data() + size_t(y) * size_t(RowBytes()); }
  const uint8_t* ScanLine(int32_t y) const { return bytes_.data() + size_t(y) * size_t(RowBytes()); }
  // Fills with a Windows colour 0x00BBGGRR; the fourth byte of 32-bit pixels is 0.
  void FillColor(int32_t colour);
  // A pixel as a Windows colour (alpha dropped); 0 outside.
  int32_t GetColor(int32_t x, int32_t y) const;
  // A copy converted to 32 bits a pixel (the fourth byte 0 for other formats).
  TPlatformBitmap ConvertTo32() const;

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  Format format_ = Format::k32;
  std::vector<uint8_t> bytes_;
};
