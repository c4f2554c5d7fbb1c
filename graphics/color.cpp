/*
 * Converts between Windows colours (red in the low byte), 0xAARRGGBB pixels, and byte-scaled hue,
 * saturation and value, and mixes colours. The HSV routines work on fractions of 255, keep their
 * intermediates as doubles, and truncate results back to bytes. The merge routines round instead.
 */
#include "graphics/color.h"

#include <cmath>

#include "base/rounding.h"

namespace {

uint8_t ByteOf(uint32_t v, int shift) { return uint8_t((v >> shift) & 0xFF); }

// A fraction turned back into a byte: the product in extended precision,
// truncated toward zero.
uint8_t FractionToByte(double x) { return uint8_t(int32_t(static_cast<long double>(x) * 255.0L)); }

// Stores an extended-precision intermediate as a double, as the colour code
// keeps its intermediates.
double D(long double v) { return static_cast<double>(v); }

}  // namespace

uint32_t ColorToARGB(int32_t colour, uint8_t alpha) {
  const uint32_t c = uint32_t(colour);
  // Red and blue trade places and the colour's top byte is dropped: colour 0x00FF8000 with alpha
  // 255 becomes 0xFF0080FF.
  return uint32_t(alpha) << 24 | uint32_t(ByteOf(c, 0)) << 16 | uint32_t(ByteOf(c, 8)) << 8 | ByteOf(c, 16);
}

int32_t PixelToColor(uint32_t pixel) {
  return int32_t(uint32_t(ByteOf(pixel, 16)) | uint32_t(ByteOf(pixel, 8)) << 8 | uint32_t(ByteOf(pixel, 0)) << 16);
}

uint32_t MakePixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  return uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

int32_t RGBToColor(uint8_t red, uint8_t green, uint8_t blue) {
  return int32_t(uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16);
}

void PixelToHSV(uint32_t pixel, uint8_t& hue, uint8_t& saturation, uint8_t& value, uint8_t& alpha) {
  const double r = ByteOf(pixel, 16) / 255.0;
  const double g = ByteOf(pixel, 8) / 255.0;
  const double b = ByteOf(pixel, 0) / 255.0;
  const double mx = std::fmax(r, std::fmax(g, b));
  const double mn = std::fmin(r, std::fmin(g, b));
  const double delta = mx - mn;
  const double s = mx == 0 ? 0.0 : delta / mx;
  double h = 0;
  if (s != 0) {
    // Red is tested before green, so a tie takes the earlier branch. A negative red-sector hue
    // such as -60 wraps to 300.
    if (r == mx) {
      h = D((static_cast<long double>(g) - b) * 60 / delta);
    } else if (g == mx) {
      h = D((static_cast<long double>(b) - r) * 60 / delta + 120);
    } else {
      h = D((static_cast<long double>(r) - g) * 60 / delta + 240);
    }
    if (h < 0) h += 360;
  }
  value = FractionToByte(mx);
  saturation = FractionToByte(s);
  // Degrees scale to a byte by 255 / 360: pure green, at 120 degrees, gives hue 85 with saturation
  // and value 255.
  hue = uint8_t(int32_t(static_cast<long double>(h) * 255.0L / 360.0L));
  alpha = ByteOf(pixel, 24);
}

void ColorToHSV(int32_t colour, uint8_t& hue, uint8_t& saturation, uint8_t& value) {
  uint8_t alpha = 0;
  // The alpha is read only to satisfy the call and is then discarded.
  PixelToHSV(ColorToARGB(colour, 255), hue, saturation, value, alpha);
}

uint32_t HSVToPixel(uint8_t hue, uint8_t saturation, uint8_t value, uint8_t alpha) {
  double h = double(int32_t(hue) * 360) / 255.0;
  // Hue 255 maps to 360 degrees, the same as 0.
  if (h == 360.0) h = 0;
  const double s = saturation / 255.0;
  const double v = value / 255.0;
  double r = v, g = v, b = v;
  if (s != 0) {
    h = h / 60;
    const int32_t i = int32_t(h);
    const double f = h - i;
    const double p = D(static_cast<long double>(v) * (1 - static_cast<long double>(s)));
    const double q = D(static_cast<long double>(v) * (1 - static_cast<long double>(s) * f));
    const double t = D(static_cast<long double>(v) * (1 - static_cast<long double>(s) * (1 - static_cast<long double>(f))));
    // Each 60-degree sector i chooses its channels, and the default takes sector 5. Hue 85 gives
    // 120 degrees, which is sector 2 with f 0. At full saturation and value, p and t are then 0,
    // giving pure green.
    switch (i) {
      case 0: r = v; g = t; b = p; break;
      case 1: r = q; g = v; b = p; break;
      case 2: r = p; g = v; b = t; break;
      case 3: r = p; g = q; b = v; break;
      case 4: r = t; g = p; b = v; break;
      default: r = v; g = p; b = q; break;
    }
  }
  return MakePixel(FractionToByte(r), FractionToByte(g), FractionToByte(b), alpha);
}

int32_t HSVToColor(uint8_t hue, uint8_t saturation, uint8_t value) {
  return PixelToColor(HSVToPixel(hue, saturation, value, 255));
}

uint32_t MergePixels(uint32_t a, uint32_t b, double amount) {
  uint32_t out = 0;
  const long double f = amount;
  for (int shift = 0; shift < 32; shift += 8) {
    // Alpha is mixed like the colour bytes. For example, bytes 10 and 20 at amount 0.3 mix to 13.
    const long double mixed = (1 - f) * ByteOf(a, shift) + f * ByteOf(b, shift);
    // Far out of range amounts only keep their low byte.
    out |= (uint32_t(RoundToLow32(mixed)) & 0xFF) << shift;
  }
  return out;
}

int32_t MergeColors(int32_t a, int32_t b, double amount) {
  // Both sides get alpha 255, so the mixed alpha stays 255 and is dropped again.
  return PixelToColor(MergePixels(ColorToARGB(a, 255), ColorToARGB(b, 255), amount));
}

uint32_t ColorAlphaToARGB(int32_t colour, double alpha) {
  double a = 255 * alpha;
  if (!(a >= 0)) a = 0;  // negative (or not a number)
  if (a > 255) a = 255;
  // nearbyint follows the current rounding mode, which is nearest-even by default: alpha 0.5 gives
  // 127.5, stored as 128.
  return ColorToARGB(colour, uint8_t(std::nearbyint(a)));
}

uint32_t ReplaceARGBAlpha(uint32_t argb, double alpha) {
  // Only the alpha byte of the converted colour 0 is used.
  return (ColorAlphaToARGB(0, alpha) & 0xFF000000u) | (argb & 0x00FFFFFFu);
}

int32_t ARGBToColor(uint32_t argb) { return PixelToColor(argb); }

int32_t MergeColorsByFactor(int32_t colour1, int32_t colour2, double f) {
  int32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double v = (1 - f) * ((colour1 >> shift) & 0xFF) + f * ((colour2 >> shift) & 0xFF);
    // Unlike MergePixels, the mix stays in double precision and the result's top byte stays 0.
    out |= (RoundToLow32(v) & 0xFF) << shift;
  }
  return out;
}
