// Gradient images for backgrounds made at run time: twelve kinds of blends
// between two colours, painted as lines, filled rectangles, ellipses and
// circles over a plain fill of the first colour.
#pragma once

#include <cstdint>
#include <memory>

class TBitmap32;

// Gradient kinds.
enum : int32_t {
  gradient_horizontal = 0,
  gradient_vertical = 1,
  gradient_rectangle = 2,
  gradient_ellipse = 3,
  gradient_double_horizontal = 4,
  gradient_double_vertical = 5,
  gradient_falling_diagonal = 6,
  gradient_rising_diagonal = 7,
  gradient_top_left = 8,
  gradient_top_right = 9,
  gradient_bottom_left = 10,
  gradient_bottom_right = 11,
};

// Each of red, green and blue = round((1 - t) * a + t * b), halves to even;
// the result is a Windows colour 0x00BBGGRR.
int32_t MixColors(int32_t a, int32_t b, double t);

// An opaque image of max(1, width) x max(1, height) filled with colour1 and
// painted by kind (any other kind keeps the plain fill). Step counts use the
// sizes given. Sizes beyond the largest image the runner accepts give an
// empty image.
std::unique_ptr<TBitmap32> MakeGradientBitmap(int32_t width, int32_t height, int32_t colour1, int32_t colour2,
                                              int32_t kind);
