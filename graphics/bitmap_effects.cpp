/*
 * Pixel passes that rewrite a TBitmap32's straight-alpha pixels in place, each doing nothing for a
 * null bitmap. Colour keying runs from MakeCornerColorTransparent through MakeColorTransparent to
 * ReplaceColorWithTolerance. The other passes take alpha from a second image, fade alpha around
 * transparent pixels, or copy colour into transparent pixels.
 */
#include "graphics/bitmap_effects.h"

#include <cstdlib>

#include "graphics/bitmap.h"

namespace {
// The byte at a bit shift: 16 red, 8 green, 0 blue, 24 alpha.
int32_t Chan(uint32_t p, int shift) { return int32_t((p >> shift) & 0xFF); }
}  // namespace

// Example with tolerance 10 and reference 0xFF00FF00: a pixel 0xFF05F803 differs by 5, 7 and 3, so
// it matches and takes the new pixel's RGB. Its alpha becomes the new pixel's when set_alpha is
// set, and otherwise stays its own.
static void ReplaceColorWithTolerance(TBitmap32* bitmap, uint32_t old_pixel, uint32_t new_pixel, int32_t tolerance,
                                      bool compare_alpha, bool set_alpha) {
  if (bitmap == nullptr) return;
  uint32_t* p = bitmap->Pixels();
  const size_t n = size_t(bitmap->Width()) * size_t(bitmap->Height());
  for (size_t i = 0; i < n; ++i) {
    const uint32_t c = p[i];
    bool match = std::abs(Chan(c, 16) - Chan(old_pixel, 16)) <= tolerance &&
                 std::abs(Chan(c, 8) - Chan(old_pixel, 8)) <= tolerance &&
                 std::abs(Chan(c, 0) - Chan(old_pixel, 0)) <= tolerance;
    if (match && compare_alpha) match = std::abs(Chan(c, 24) - Chan(old_pixel, 24)) <= tolerance;
    if (!match) continue;
    const uint32_t alpha = set_alpha ? (new_pixel & 0xFF000000u) : (c & 0xFF000000u);
    p[i] = alpha | (new_pixel & 0x00FFFFFFu);
  }
}

static void MakeColorTransparent(TBitmap32* bitmap, uint32_t pixel, int32_t tolerance) {
  // Matching pixels take the reference's exact RGB, not their own, with alpha 0. Alpha is not
  // compared, so pixels of that colour that are already transparent match too.
  ReplaceColorWithTolerance(bitmap, pixel, pixel & 0x00FFFFFFu, tolerance, false, true);
}

void MakeCornerColorTransparent(TBitmap32* bitmap, int32_t tolerance) {
  if (bitmap == nullptr) return;
  MakeColorTransparent(bitmap, bitmap->GetPixel(0, bitmap->Height() - 1), tolerance);
}

void SetAlphaFromIntensity(TBitmap32* bitmap, const TBitmap32* source) {
  if (bitmap == nullptr || source == nullptr) return;
  const int32_t w = bitmap->Width() < source->Width() ? bitmap->Width() : source->Width();
  const int32_t h = bitmap->Height() < source->Height() ? bitmap->Height() : source->Height();
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t s = source->Pixel(x, y);
      const uint32_t d = bitmap->Pixel(x, y);
      const uint32_t sum = uint32_t(Chan(s, 0) + Chan(s, 8) + Chan(s, 16));
      // Example: destination alpha 255 and a source grey of 128, 128, 128 give 255 * 384 / 765 =
      // 128. The largest product, 255 * 765, fits easily in 32 bits.
      const uint32_t alpha = (d >> 24) * sum / 765;
      bitmap->SetPixel(x, y, (d & 0x00FFFFFFu) | alpha << 24);
    }
  }
}

void SmoothTransparentEdges(TBitmap32* bitmap) {
  if (bitmap == nullptr) return;
  const int32_t w = bitmap->Width(), h = bitmap->Height();
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // Each transparent pixel lowers by 32 every neighbour in its 3 x 3 block that holds at least
      // 32. A pixel next to several transparent pixels loses 32 for each of them, and one brought
      // to 0 before the scan reaches it then counts as transparent itself.
      if ((bitmap->Pixel(x, y) >> 24) != 0) continue;
      for (int32_t ny = y - 1; ny <= y + 1; ++ny) {
        for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const uint32_t p = bitmap->Pixel(nx, ny);
          const uint32_t a = p >> 24;
          if (a >= 32) bitmap->SetPixel(nx, ny, (p & 0x00FFFFFFu) | (a - 32) << 24);
        }
      }
    }
  }
}

void BleedIntoTransparentPixels(TBitmap32* bitmap) {
  if (bitmap == nullptr) return;
  const int32_t w = bitmap->Width(), h = bitmap->Height();
  static const int32_t kDx[4] = {-1, 1, 0, 0};
  static const int32_t kDy[4] = {0, 0, -1, 1};
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // Only neighbours with alpha above 0 give colour, and filled pixels keep alpha 0. So colour
      // spreads one pixel deep and never comes from a pixel filled earlier in the scan.
      if ((bitmap->Pixel(x, y) >> 24) != 0) continue;
      for (int k = 0; k < 4; ++k) {
        const int32_t nx = x + kDx[k], ny = y + kDy[k];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const uint32_t p = bitmap->Pixel(nx, ny);
        if ((p >> 24) == 0) continue;
        bitmap->SetPixel(x, y, p & 0x00FFFFFFu);
        break;
      }
    }
  }
}
