/*
 * Keeps 32-bit images as a flat, row-major vector of packed pixels with alpha in the top byte and
 * three colour channels at shifts 0, 8 and 16, and keeps platform bitmaps in 32-, 24- and 16-bit
 * layouts. Every fill and copy is first clipped to the images and then passes each pixel through
 * ApplyMode under one of eight drawing modes. Images come from a tagged stream block, from a
 * platform bitmap (converted to 32 bits, then copied row by row), or from a decoded image file
 * flattened onto a near-white canvas. Size changes go through Clear and Allocate, so a resized
 * image starts as zeroed pixels.
 */
#include "graphics/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/stream.h"
#include "graphics/color.h"
#include "platform/images/image_decode.h"
#include "platform/files/path_translate.h"
#include "platform/files/file_ops.h"

namespace {

uint32_t A(uint32_t p) { return p >> 24; }
// Also reads alpha when shift is 24, as Stretch does.
uint32_t Chan(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// One destination pixel under a drawing mode; s is the source or fill pixel.
void ApplyMode(uint32_t& d, uint32_t s, int32_t mode) {
  const uint32_t sa = A(s);
  // Copy replaces the pixel even with a fully transparent source; every other mode leaves the
  // pixel alone when the source alpha is zero.
  if (mode == bm32_copy) {
    d = s;
    return;
  }
  if (sa == 0) return;
  const uint32_t da = A(d);
  switch (mode) {
    case bm32_blend: {
      if (sa == 255) {
        d = s;
      } else if (da == 255) {
        uint32_t out = 0xFF000000u;
        // Opaque destination: weighs by 256 - sa and stays opaque, e.g. sa 128, source 200,
        // destination 100 gives (25600 + 12800) >> 8 = 150.
        for (int sh = 0; sh < 24; sh += 8) out |= (((Chan(s, sh) * sa + Chan(d, sh) * (256 - sa)) >> 8) & 0xFF) << sh;
        d = out;
      } else {
        // k is the share of destination alpha left uncovered, e.g. sa 128, da 128 gives k 63 and a
        // 191; a is at least sa, which is above zero here, so the division never divides by zero.
        const uint32_t k = ((255 - sa) * da) / 255;
        const uint32_t a = sa + k;
        uint32_t out = a << 24;
        for (int sh = 0; sh < 24; sh += 8) out |= (((Chan(s, sh) * sa + Chan(d, sh) * k) / a) & 0xFF) << sh;
        d = out;
      }
      break;
    }
    case bm32_subtract_alpha:
      // Lowers destination alpha by source alpha, floored at 0; colour is kept.
      d = (d & 0x00FFFFFFu) | (uint32_t(std::max<int32_t>(0, int32_t(da) - int32_t(sa))) << 24);
      break;
    case bm32_add_alpha:
      d = (d & 0x00FFFFFFu) | (std::min<uint32_t>(255, da + sa) << 24);
      break;
    case bm32_hue: {
      uint8_t sh, ss, sv, sal, dh, ds, dv, dal;
      PixelToHSV(s, sh, ss, sv, sal);
      PixelToHSV(d, dh, ds, dv, dal);
      // Takes only the source hue; destination saturation, value and alpha stay.
      d = HSVToPixel(sh, ds, dv, uint8_t(da));
      break;
    }
    case bm32_darken:
    case bm32_lighten: {
      // Step n runs from 1 (sa below 16) to 16 (sa 255); each channel moves by n, clamped to
      // 0-255, and alpha is kept.
      const int32_t n = int32_t(sa >> 4) + 1;
      uint32_t out = d & 0xFF000000u;
      for (int sh = 0; sh < 24; sh += 8) {
        int32_t c = int32_t(Chan(d, sh)) + (mode == bm32_darken ? -n : n);
        out |= uint32_t(std::clamp(c, 0, 255)) << sh;
      }
      d = out;
      break;
    }
    case bm32_saturate: {
      const int32_t n = int32_t(sa >> 4) + 1;
      uint8_t h, sat, v, a;
      PixelToHSV(d, h, sat, v, a);
      // Grey pixels (saturation 0) have no hue to strengthen and stay unchanged.
      if (sat > 0) d = HSVToPixel(h, uint8_t(std::min(255, sat + n)), v, a);
      break;
    }
    default:
      break;
  }
}

// Clips one axis of a copy: n pixels from source offset s to destination
// offset d, against a source of src_len and a destination of dst_len.
void ClipCopyAxis(int32_t src_len, int32_t dst_len, int32_t& d, int32_t& s, int32_t& n) {
  // A negative source offset moves the destination forward by the same amount, e.g. s -3, d 10, n
  // 8 gives s 0, d 13, n 5.
  if (s < 0) {
    d -= s;
    n += s;
    s = 0;
  }
  // Widened to 64 bits so a large n cannot overflow the sum; n may end at zero or below, which
  // ClipCopyRect reports as nothing to copy.
  if (int64_t(s) + n > src_len) n = src_len - s;
  if (d < 0) {
    s -= d;
    n += d;
    d = 0;
  }
  if (int64_t(d) + n > dst_len) n = dst_len - d;
}

// Clips a copy of the w x h source rectangle at (sx, sy) to (x, y) against
// both images; false when nothing is left to copy.
bool ClipCopyRect(int32_t src_w, int32_t src_h, int32_t dst_w, int32_t dst_h, int32_t& x, int32_t& y, int32_t& sx,
                  int32_t& sy, int32_t& w, int32_t& h) {
  ClipCopyAxis(src_w, dst_w, x, sx, w);
  ClipCopyAxis(src_h, dst_h, y, sy, h);
  return w > 0 && h > 0;
}

}  // namespace

std::unique_ptr<TBitmap32> TBitmap32::CreateCopy(const TBitmap32* source) {
  auto b = Create();
  b->Assign(source);
  return b;
}

std::unique_ptr<TBitmap32> TBitmap32::CreateFromBitmap(const TPlatformBitmap* bitmap) {
  auto b = Create();
  b->AssignBitmap(bitmap);
  return b;
}

void TBitmap32::Allocate(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  // Zero pixels are fully transparent.
  pixels_.assign(size_t(width) * size_t(height), 0);
}

// bytes must hold width * height * 4 bytes, copied as they stand into the packed pixels.
void TBitmap32::AssignPixels(int32_t width, int32_t height, const uint8_t* bytes) {
  const size_t count = size_t(width) * size_t(height);
  width_ = width;
  height_ = height;
  pixels_.resize(count);
  std::memcpy(pixels_.data(), bytes, count * 4);
}

void TBitmap32::Clear() {
  pixels_.clear();
  pixels_.shrink_to_fit();
  width_ = height_ = 0;
}

// Non-positive sizes are ignored and an unchanged size keeps the pixels; any other size discards
// them.
void TBitmap32::SetSize(int32_t width, int32_t height) {
  if (width < 1 || height < 1) return;
  if (width == width_ && height == height_) return;
  Clear();
  Allocate(width, height);
}

void TBitmap32::ResizeAndFill(int32_t width, int32_t height, uint32_t pixel) {
  if (width < 1 || height < 1) return;
  SetSize(width, height);
  // Fills even when the size did not change.
  Fill(pixel, bm32_copy);
}

void TBitmap32::Fill(uint32_t pixel, int32_t mode) {
  // Copy mode writes every pixel directly; other modes need ApplyMode per pixel through FillRect.
  if (mode == bm32_copy) {
    std::fill(pixels_.begin(), pixels_.end(), pixel);
  } else {
    FillRect(0, 0, width_, height_, pixel, mode);
  }
}

void TBitmap32::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t pixel, int32_t mode) {
  // Modes outside 0 to 7 draw nothing.
  if (mode < 0 || mode > 7) return;
  // A negative origin shortens the rectangle by the overhang.
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  if (x >= width_ || y >= height_) return;
  w = std::min(w, width_ - x);
  h = std::min(h, height_ - y);
  if (w <= 0 || h <= 0) return;
  for (int32_t row = y; row < y + h; ++row) {
    uint32_t* line = pixels_.data() + size_t(row) * size_t(width_);
    for (int32_t col = x; col < x + w; ++col) ApplyMode(line[col], pixel, mode);
  }
}

void TBitmap32::DrawPart(int32_t x, int32_t y, const TBitmap32* source, int32_t sx, int32_t sy, int32_t w,
                         int32_t h, int32_t mode) {
  if (source == nullptr || mode < 0 || mode > 7) return;
  if (!ClipCopyRect(source->width_, source->height_, width_, height_, x, y, sx, sy, w, h)) return;
  // Drawing a bitmap onto itself reads from a copy so rows do not smear.
  decltype(pixels_) copy;
  const uint32_t* src = source->pixels_.data();
  // Drawing a bitmap onto itself reads from a copy taken before any pixel changes.
  if (source == this) {
    copy = pixels_;
    src = copy.data();
  }
  for (int32_t row = 0; row < h; ++row) {
    const uint32_t* s = src + size_t(sy + row) * size_t(source->width_) + size_t(sx);
    uint32_t* d = pixels_.data() + size_t(y + row) * size_t(width_) + size_t(x);
    for (int32_t col = 0; col < w; ++col) ApplyMode(d[col], s[col], mode);
  }
}

void TBitmap32::Draw(int32_t x, int32_t y, const TBitmap32* source, int32_t mode) {
  if (source == nullptr) return;
  DrawPart(x, y, source, 0, 0, source->width_, source->height_, mode);
}

// Each new pixel averages an n x n grid of samples at (X + i/n) / fx and (Y + j/n) / fy in the old
// image; e.g. width 2 to 4 with n 2 and X 1 samples at 0.5 and 0.75, both old column 0.
void TBitmap32::Stretch(int32_t width, int32_t height, int32_t samples) {
  if (width < 1 || height < 1) return;
  if (width == width_ && height == height_) return;
  // The old pixels are kept before Clear drops them.
  const auto old = pixels_;
  const int32_t w0 = width_, h0 = height_;
  Clear();
  Allocate(width, height);
  if (w0 < 1 || h0 < 1) return;  // nothing to sample: stays transparent black
  const double fx = double(width) / w0;
  const double fy = double(height) / h0;
  const int32_t n = std::max(samples, 1);
  const long double count = static_cast<long double>(n) * n;
  for (int32_t Y = 0; Y < height; ++Y) {
    for (int32_t X = 0; X < width; ++X) {
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int32_t j = 0; j < n; ++j) {
        const int32_t row = std::clamp(int32_t(std::floor((double(j) / n + Y) / fy)), 0, h0 - 1);
        for (int32_t i = 0; i < n; ++i) {
          const int32_t col = std::clamp(int32_t(std::floor((double(i) / n + X) / fx)), 0, w0 - 1);
          const uint32_t p = old[size_t(row) * size_t(w0) + size_t(col)];
          // Transparent samples add nothing but still count in the divisor, so partly transparent
          // areas fade in alpha and colour together.
          if (A(p) == 0) continue;
          for (int c = 0; c < 4; ++c) sum[c] += Chan(p, c * 8);
        }
      }
      uint32_t out = 0;
      // Each channel sum is divided by n squared and rounded to nearest.
      for (int c = 0; c < 4; ++c) out |= (uint32_t(std::nearbyintl(sum[c] / count)) & 0xFF) << (c * 8);
      pixels_[size_t(Y) * size_t(width) + size_t(X)] = out;
    }
  }
}

void TBitmap32::Assign(const TBitmap32* source) {
  // Assigning an image to itself does nothing; an empty source empties this image.
  if (source == nullptr || source == this) return;
  if (source->width_ < 1 || source->height_ < 1) {
    Clear();
    return;
  }
  SetSize(source->width_, source->height_);
  pixels_ = source->pixels_;
}

void TBitmap32::AssignBitmap(const TPlatformBitmap* bitmap) {
  if (bitmap == nullptr) return;
  Clear();
  // Clear runs first, so a null bitmap keeps the old pixels but an empty one leaves this image
  // empty.
  if (bitmap->Width() < 1 || bitmap->Height() < 1) return;
  TPlatformBitmap converted;
  const TPlatformBitmap* b = bitmap;
  if (bitmap->PixelFormat() != TPlatformBitmap::Format::k32) {
    converted = bitmap->ConvertTo32();
    b = &converted;
  }
  Allocate(b->Width(), b->Height());
  for (int32_t y = 0; y < height_; ++y) std::memcpy(&pixels_[size_t(y) * size_t(width_)], b->ScanLine(y), size_t(width_) * 4);
  // Platform 32-bit pixels written by FillColor or ConvertTo32 carry alpha 0, so such an import
  // becomes fully opaque.
  OpaqueIfNoAlpha();
}

void TBitmap32::AssignGraphic(const platform::RDecodedImage* picture) {
  if (picture == nullptr) return;
  Clear();
  if (picture->width < 1 || picture->height < 1) return;
  // A pixel buffer of the wrong size leaves the image cleared.
  if (picture->pixels.size() != size_t(picture->width) * size_t(picture->height) * 4) return;
  // The picture is drawn onto a canvas filled with the near-white 0xFFFFFE;
  // the canvas has no alpha, so the import makes everything opaque.
  const uint32_t canvas[3] = {0xFF, 0xFF, 0xFE};  // B, G, R
  Allocate(picture->width, picture->height);
  const uint8_t* src = picture->pixels.data();
  for (size_t i = 0; i < pixels_.size(); ++i, src += 4) {
    const uint32_t a = src[3];
    uint32_t out = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      // Rounded blend with the canvas, e.g. a 128, source 0, canvas 255 gives (32385 + 127) / 255
      // = 127.
      const uint32_t v = (src[c] * a + canvas[c] * (255 - a) + 127) / 255;
      out |= v << (c * 8);
    }
    pixels_[i] = out;
  }
}

void TBitmap32::OpaqueIfNoAlpha() {
  // Only when every pixel has alpha 0 does this set every alpha to 255.
  for (uint32_t p : pixels_)
    if (A(p) != 0) return;
  for (uint32_t& p : pixels_) p |= 0xFF000000u;
}

uint32_t TBitmap32::GetPixel(int32_t x, int32_t y) const {
  // Outside the image the result is 0, transparent black.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return Pixel(x, y);
}

bool TBitmap32::LoadFromStream(CStream& stream) {
  try {
    // Layout: the tag 800, width, height, then an int32 length and that many raw bytes; a wrong
    // tag returns false with the image untouched.
    if (stream.ReadInteger() != 800) return false;
    Clear();
    const int32_t w = stream.ReadInteger();
    const int32_t h = stream.ReadInteger();
    const int64_t count = int64_t(w) * int64_t(h);
    if (count < 1) return true;
    // The pixels come from a raw block that must still be in the stream:
    // never allocate more than it can hold.
    if (count > int64_t(stream.Remaining() / 4)) return false;
    // The raw block (int32 length, then the bytes) is read in place: the
    // pixels go straight from the stream into the image, written once.
    const int32_t length = stream.ReadInteger();
    // A bad length throws and is caught below, so the call returns false.
    if (length < 0 || size_t(length) > stream.Remaining()) throw EStreamError("Stream read error");
    const uint8_t* block = stream.Data() + stream.Position();
    stream.Skip(size_t(length));
    // Two negative sizes give a positive count, e.g. -2 by -3 gives 6; the block is then skipped
    // and the image stays empty.
    if (w < 1 || h < 1) return true;
    // A block shorter than the pixels needs returns false after the stream has moved past it.
    if (size_t(length) < size_t(count) * 4) return false;
    AssignPixels(w, h, block);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TBitmap32::LoadFromFile(const std::string& file_name) {
  const std::string path = platform::NativePath(file_name);
  if (!platform::PathExists(path)) return false;
  platform::RDecodedImage picture;
  // A file that fails to decode leaves the image as it was.
  if (!platform::DecodeImageFile(path, picture)) return false;
  AssignGraphic(&picture);
  return true;
}

// ---- TPlatformBitmap ----

TPlatformBitmap::TPlatformBitmap(int32_t width, int32_t height, Format format) : format_(format) {
  // Non-positive sizes give an empty bitmap that still keeps its format.
  if (width < 1 || height < 1) return;
  width_ = width;
  height_ = height;
  bytes_.assign(size_t(RowBytes()) * size_t(height), 0);
}

int32_t TPlatformBitmap::BitsPerPixel() const {
  switch (format_) {
    case Format::k32: return 32;
    case Format::k24: return 24;
    // Both 16-bit layouts take two bytes per pixel.
    default: return 16;
  }
}

void TPlatformBitmap::FillColor(int32_t colour) {
  // Colour packs red in the low byte, green next, blue at bit 16; pixels are stored blue first,
  // and the 32-bit alpha byte is 0.
  const uint8_t r = uint8_t(colour), g = uint8_t(colour >> 8), b = uint8_t(colour >> 16);
  for (int32_t y = 0; y < height_; ++y) {
    uint8_t* p = ScanLine(y);
    for (int32_t x = 0; x < width_; ++x) {
      switch (format_) {
        case Format::k32: p[0] = b; p[1] = g; p[2] = r; p[3] = 0; p += 4; break;
        case Format::k24: p[0] = b; p[1] = g; p[2] = r; p += 3; break;
        case Format::k16_565: {
          // 5-6-5 keeps the top bits of each channel, e.g. white gives 0xFFFF.
          const uint16_t v = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
          p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p += 2;
          break;
        }
        case Format::k16_555: {
          const uint16_t v = uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
          p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p += 2;
          break;
        }
      }
    }
  }
}

int32_t TPlatformBitmap::GetColor(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const uint8_t* p = ScanLine(y) + size_t(x) * size_t(BitsPerPixel() / 8);
  uint32_t r, g, b;
  switch (format_) {
    case Format::k32:
    case Format::k24: b = p[0]; g = p[1]; r = p[2]; break;
    case Format::k16_565: {
      const uint32_t v = p[0] | uint32_t(p[1]) << 8;
      // Scales 5- and 6-bit fields back to 0-255, so 31 and 63 become 255.
      r = (v >> 11 & 31) * 255 / 31; g = (v >> 5 & 63) * 255 / 63; b = (v & 31) * 255 / 31;
      break;
    }
    default: {
      const uint32_t v = p[0] | uint32_t(p[1]) << 8;
      r = (v >> 10 & 31) * 255 / 31; g = (v >> 5 & 31) * 255 / 31; b = (v & 31) * 255 / 31;
      break;
    }
  }
  // Same packing as FillColor takes.
  return int32_t(r | g << 8 | b << 16);
}

TPlatformBitmap TPlatformBitmap::ConvertTo32() const {
  // A 32-bit bitmap is returned as a plain copy.
  if (format_ == Format::k32) return *this;
  TPlatformBitmap out(width_, height_, Format::k32);
  for (int32_t y = 0; y < height_; ++y) {
    uint8_t* d = out.ScanLine(y);
    for (int32_t x = 0; x < width_; ++x, d += 4) {
      const int32_t c = GetColor(x, y);
      d[0] = uint8_t(c >> 16); d[1] = uint8_t(c >> 8); d[2] = uint8_t(c); d[3] = 0;
    }
  }
  return out;
}
