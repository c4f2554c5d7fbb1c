/*
 * Turns TBitmap32 and platform bitmaps into files and related data. SaveImageByFileName chooses by
 * IsPngFileName: PNG goes through a TBitmap32 and its PNG writer, and everything else goes through
 * SaveBitmapToBMPFile. That writer builds the whole BMP in memory and hands it to an atomic file
 * write. The two other functions copy pixels into a 32-bit platform bitmap and find the box of
 * visible pixels.
 */
#include "graphics/bitmap_export.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "graphics/bitmap.h"
#include "platform/files/atomic_file.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_translate.h"

std::unique_ptr<TPlatformBitmap> ConvertBitmap32ToBitmap(const TBitmap32& bitmap) {
  auto out = std::make_unique<TPlatformBitmap>(bitmap.Width(), bitmap.Height(), TPlatformBitmap::Format::k32);
  // Both layouts hold B, G, R, A bytes in unpadded rows from the top, so each row is one copy of
  // width * 4 bytes.
  for (int32_t y = 0; y < out->Height(); ++y)
    std::memcpy(out->ScanLine(y), bitmap.Pixels() + size_t(y) * size_t(bitmap.Width()), size_t(bitmap.Width()) * 4);
  return out;
}

void GetAlphaBoundingBox(const TBitmap32& bitmap, int32_t tolerance, int32_t& left, int32_t& top, int32_t& right,
                         int32_t& bottom) {
  left = bitmap.Width() - 1;
  top = bitmap.Height() - 1;
  right = 0;
  bottom = 0;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      // Only alpha strictly above the tolerance counts, so tolerance 0 takes any alpha of 1 or
      // more.
      if (int32_t(bitmap.Pixel(x, y) >> 24) <= tolerance) continue;
      if (x < left) left = x;
      if (y < top) top = y;
      if (x > right) right = x;
      if (y > bottom) bottom = y;
    }
  }
}

namespace {
// Little-endian, as BMP header fields are stored.
void Put16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(uint8_t(v));
  o.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
  Put16(o, v & 0xFFFF);
  Put16(o, v >> 16);
}
}  // namespace

bool SaveBitmapToBMPFile(const TPlatformBitmap& bitmap, const std::string& file_name) {
  const bool is32 = bitmap.PixelFormat() == TPlatformBitmap::Format::k32;
  // 16-bit pixels are widened to 32 bits first, yet the output still uses 24 bits, since is32
  // looks at the source's own format.
  const TPlatformBitmap conv = bitmap.PixelFormat() == TPlatformBitmap::Format::k16_565 ||
                                       bitmap.PixelFormat() == TPlatformBitmap::Format::k16_555
                                   ? bitmap.ConvertTo32()
                                   : TPlatformBitmap();
  const TPlatformBitmap& src = conv.Width() > 0 ? conv : bitmap;
  const int32_t bpp = is32 ? 32 : 24;
  // Each row is padded to a multiple of 4 bytes: width 3 at 24 bits gives 9 bytes, rounded up to
  // 12.
  const uint32_t row = uint32_t((bitmap.Width() * bpp / 8 + 3) & ~3);
  const uint32_t image = row * uint32_t(bitmap.Height());
  std::vector<uint8_t> o;
  o.reserve(54 + image);
  // A 14-byte file header and a 40-byte info header give the 54-byte offset to the pixels. They
  // record compression 0, both resolutions in pixels per metre, and no palette.
  o.push_back('B');
  o.push_back('M');
  Put32(o, 54 + image);
  Put32(o, 0);
  Put32(o, 54);
  Put32(o, 40);
  Put32(o, uint32_t(bitmap.Width()));
  Put32(o, uint32_t(bitmap.Height()));
  Put16(o, 1);
  Put16(o, uint32_t(bpp));
  Put32(o, 0);
  Put32(o, image);
  Put32(o, 3780);
  Put32(o, 3780);
  Put32(o, 0);
  Put32(o, 0);
  const int32_t src_bpp = src.BitsPerPixel() / 8;
  // A positive height in the header tells readers the bottom row comes first.
  for (int32_t y = bitmap.Height() - 1; y >= 0; --y) {  // bottom-up rows
    const uint8_t* p = src.ScanLine(y);
    const size_t start = o.size();
    for (int32_t x = 0; x < bitmap.Width(); ++x, p += src_bpp) {
      o.push_back(p[0]);
      o.push_back(p[1]);
      o.push_back(p[2]);
      if (is32) o.push_back(p[3]);
    }
    while (o.size() - start < row) o.push_back(0);
  }
  return platform::WriteFileAtomically(platform::NativePath(file_name), o.data(), o.size());
}

bool IsPngFileName(const std::string& file_name) {
  const size_t dot = file_name.rfind('.');
  // A separator after the last dot means the dot belongs to a directory, so shots.v2/screen is not
  // taken as PNG.
  if (dot == std::string::npos || file_name.find_first_of("\\/", dot) != std::string::npos) return false;
  std::string extension = file_name.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension == ".png";
}

bool SaveImageByFileName(const TPlatformBitmap& image, const std::string& file_name, bool opaque) {
  if (!IsPngFileName(file_name)) return SaveBitmapToBMPFile(image, file_name);
  TBitmap32 bitmap;
  bitmap.AssignBitmap(&image);
  if (opaque) {
    uint32_t* p = bitmap.Pixels();
    // The opaque flag only affects the PNG path.
    for (size_t i = 0, n = size_t(bitmap.Width()) * size_t(bitmap.Height()); i < n; ++i) p[i] |= 0xFF000000u;
  }
  return bitmap.SaveToFile(file_name);
}
