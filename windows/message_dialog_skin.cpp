/*
 * Draws the message dialog's default skin in memory: vertical gradients inside one-pixel borders,
 * written pixel by pixel as opaque 0xAARRGGBB values.
 */
#include "windows/message_dialog_skin.h"

#include <cstdint>

namespace {

// Alpha is always 0xFF, so every pixel drawn here is opaque.
uint32_t Pixel(int r, int g, int b) {
  return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// A top-to-bottom blend between two colours.
uint32_t Blend(const ui::Color& top, const ui::Color& bottom, int y, int height) {
  // Height 1 keeps the span at 1 so nothing divides by zero; with height 140 the span is 139, so
  // row 139 gets exactly the bottom colour.
  const int span = height > 1 ? height - 1 : 1;
  auto mix = [&](int a, int b) { return a + (b - a) * y / span; };
  return Pixel(mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b));
}

// A vertical gradient framed by a one-pixel border.
ui::Bitmap FramedGradient(int width, int height, ui::Color top, ui::Color bottom, ui::Color border) {
  ui::Bitmap bm{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      bm.pixels[size_t(y) * size_t(width) + size_t(x)] =
          edge ? Pixel(border.r, border.g, border.b) : Blend(top, bottom, y, height);
    }
  }
  return bm;
}

}  // namespace

ui::Bitmap DefaultMessageBackground() {
  ui::Bitmap bm = FramedGradient(320, 140, {58, 72, 104}, {22, 28, 44}, {120, 140, 180});
  // A second, darker frame inside the first gives the window some depth.
  const uint32_t inner = Pixel(34, 42, 62);
  // These fixed indices hold only for the 320 x 140 size above: rows 1 and 138 and columns 1 and
  // 318 lie just inside the outer border.
  for (int x = 1; x < 319; ++x) {
    bm.pixels[size_t(1) * 320 + size_t(x)] = inner;
    bm.pixels[size_t(138) * 320 + size_t(x)] = inner;
  }
  for (int y = 1; y < 139; ++y) {
    bm.pixels[size_t(y) * 320 + 1] = inner;
    bm.pixels[size_t(y) * 320 + 318] = inner;
  }
  return bm;
}

std::array<ui::Bitmap, 3> DefaultMessageButtons() {
  // The pressed picture runs from darker to lighter, the reverse of the other two.
  return {FramedGradient(80, 25, {84, 104, 146}, {44, 56, 86}, {150, 170, 210}),
          FramedGradient(80, 25, {110, 136, 188}, {60, 78, 118}, {200, 215, 245}),
          FramedGradient(80, 25, {34, 44, 68}, {70, 90, 130}, {150, 170, 210})};
}
