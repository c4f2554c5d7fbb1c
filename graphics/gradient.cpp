#include "graphics/gradient.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/color.h"
#include "platform/images/image_decode.h"

namespace {

int32_t Channel(int32_t colour, int shift) { return (colour >> shift) & 0xFF; }

int32_t MixChannel(int32_t a, int32_t b, double t) {
  const long double lt = t;
  return int32_t(nearbyintl((1.0L - lt) * a + lt * b));
}

// The colour fraction of step i of n; a gradient without steps stays at its
// first colour rather than dividing by zero.
double Fraction(int32_t i, int32_t n) { return n == 0 ? 0.0 : double(i) / double(n); }

// A canvas of Windows colours with the platform 2D painter's geometry: lines
// leave out their end point, filled shapes cover (x1, y1) up to but not
// including (x2, y2).
class TCanvas {
 public:
  TCanvas(int32_t width, int32_t height, int32_t fill)
      : width_(width), height_(height), pixels_(size_t(width) * size_t(height), fill) {}

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  void Plot(int64_t x, int64_t y, int32_t colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[size_t(y) * size_t(width_) + size_t(x)] = colour;
  }

  void Line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t colour) {
    const int64_t dx = x2 - x1, dy = y2 - y1;
    const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    for (int64_t k = 0; k < n; ++k) {
      const int64_t x = x1 + int64_t(std::floor(double(dx) * double(k) / double(n) + 0.5));
      const int64_t y = y1 + int64_t(std::floor(double(dy) * double(k) / double(n) + 0.5));
      Plot(x, y, colour);
    }
  }

  int32_t& At(int32_t x, int32_t y) { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }

  std::unique_ptr<TBitmap32> ToBitmap() const {
    auto out = TBitmap32::CreateSized(width_, height_);
    for (size_t i = 0; i < pixels_.size(); ++i) out->Pixels()[i] = ColorToARGB(pixels_[i], 255);
    return out;
  }

 private:
  int32_t width_, height_;
  std::vector<int32_t> pixels_;
};

// Whether the pixel centre lies in the ellipse inscribed in (x1, y1, x2, y2).
bool InEllipse(double px, double py, double x1, double y1, double x2, double y2) {
  const double rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
  if (rx <= 0 || ry <= 0) return false;
  const double ex = (px + 0.5 - (x1 + x2) / 2) / rx, ey = (py + 0.5 - (y1 + y2) / 2) / ry;
  return ex * ex + ey * ey <= 1.0;
}

// Kind 2: filled rectangles (i, i, w - i, h - i) for i = 0 .. m, each over
// the last. A pixel ends with the colour of the last rectangle that covers
// it, which is found directly.
void PaintRectangles(TCanvas& c, int32_t w, int32_t h, int32_t c1, int32_t c2) {
  const int32_t m = std::min(w, h) / 2;
  for (int32_t y = 0; y < c.Height(); ++y)
    for (int32_t x = 0; x < c.Width(); ++x) {
      const int32_t inner = std::min({x, y, w - 1 - x, h - 1 - y});
      if (inner < 0) continue;
      const int32_t i = std::min(m, inner);
      c.At(x, y) = MixColors(c1, c2, Fraction(i, m));
    }
}

// Kind 3: the ellipses inscribed in (i, i, w - i, h - i) shrink as i grows,
// so the last one holding a pixel is found by bisection.
void PaintEllipses(TCanvas& c, int32_t w, int32_t h, int32_t c1, int32_t c2) {
  const int32_t m = std::min(w, h) / 2;
  for (int32_t y = 0; y < c.Height(); ++y)
    for (int32_t x = 0; x < c.Width(); ++x) {
      auto inside = [&](int32_t i) { return InEllipse(x, y, i, i, w - i, h - i); };
      if (!inside(0)) continue;
      int32_t lo = 0, hi = m;  // inside(lo) holds
      while (lo < hi) {
        const int32_t mid = lo + (hi - lo + 1) / 2;
        if (inside(mid))
          lo = mid;
        else
          hi = mid - 1;
      }
      c.At(x, y) = MixColors(c1, c2, Fraction(lo, m));
    }
}

// Kinds 8 to 11: filled circles of radius n = m down to 1 about a corner; a
// pixel keeps the smallest circle that holds it.
void PaintCorner(TCanvas& c, int32_t w, int32_t h, int32_t c1, int32_t c2, double cx, double cy) {
  const int32_t m = std::min(w, h);
  if (m < 1) return;
  for (int32_t y = 0; y < c.Height(); ++y)
    for (int32_t x = 0; x < c.Width(); ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d > m) continue;
      const int32_t n = std::max(1, int32_t(std::ceil(d)));
      c.At(x, y) = MixColors(c2, c1, double(n) / double(m));
    }
}

void Paint(TCanvas& c, int32_t w, int32_t h, int32_t c1, int32_t c2, int32_t kind) {
  switch (kind) {
    case gradient_horizontal:
      for (int32_t x = 0; x < w; ++x) c.Line(x, 0, x, h, MixColors(c1, c2, Fraction(x, w)));
      break;
    case gradient_vertical:
      for (int32_t y = 0; y < h; ++y) c.Line(0, y, w, y, MixColors(c1, c2, Fraction(y, h)));
      break;
    case gradient_rectangle:
      PaintRectangles(c, w, h, c1, c2);
      break;
    case gradient_ellipse:
      PaintEllipses(c, w, h, c1, c2);
      break;
    case gradient_double_horizontal: {
      const int32_t m = w / 2;
      for (int32_t i = 0; i <= m; ++i) {
        const int32_t colour = MixColors(c1, c2, Fraction(i, m));
        c.Line(i, 0, i, h, colour);
        c.Line(w - i, 0, w - i, h, colour);
      }
      break;
    }
    case gradient_double_vertical: {
      const int32_t m = h / 2;
      for (int32_t i = 0; i <= m; ++i) {
        const int32_t colour = MixColors(c1, c2, Fraction(i, m));
        c.Line(0, i, w, i, colour);
        c.Line(0, h - i, w, h - i, colour);
      }
      break;
    }
    case gradient_falling_diagonal:
      for (int32_t i = 0; i <= h; ++i) {
        const int32_t colour = MixColors(c1, c2, Fraction(i, h));
        c.Line(0, i, w, int64_t(i) + h, colour);
        c.Line(0, -int64_t(i), w, h - i, colour);
      }
      break;
    case gradient_rising_diagonal:
      for (int32_t i = 0; i <= h; ++i) {
        const int32_t colour = MixColors(c1, c2, Fraction(i, h));
        c.Line(0, int64_t(i) + h, w, i, colour);
        c.Line(0, h - i, w, -int64_t(i), colour);
      }
      break;
    case gradient_top_left:
      PaintCorner(c, w, h, c1, c2, 0, 0);
      break;
    case gradient_top_right:
      PaintCorner(c, w, h, c1, c2, w, 0);
      break;
    case gradient_bottom_left:
      PaintCorner(c, w, h, c1, c2, 0, h);
      break;
    case gradient_bottom_right:
      PaintCorner(c, w, h, c1, c2, w, h);
      break;
    default:
      break;
  }
}

}  // namespace

int32_t MixColors(int32_t a, int32_t b, double t) {
  const int32_t red = MixChannel(Channel(a, 0), Channel(b, 0), t);
  const int32_t green = MixChannel(Channel(a, 8), Channel(b, 8), t);
  const int32_t blue = MixChannel(Channel(a, 16), Channel(b, 16), t);
  return red + green * 256 + blue * 65536;
}

std::unique_ptr<TBitmap32> MakeGradientBitmap(int32_t width, int32_t height, int32_t colour1, int32_t colour2,
                                              int32_t kind) {
  const int32_t cw = std::max(1, width), ch = std::max(1, height);
  const platform::RImageLimits& limits = platform::ImageLimits();
  if (cw > limits.max_side || ch > limits.max_side || int64_t(cw) * ch > limits.max_pixels)
    return TBitmap32::Create();
  TCanvas canvas(cw, ch, colour1);
  Paint(canvas, width, height, colour1, colour2, kind);
  // The painter leaves alpha 0 everywhere, so the image is taken as opaque.
  return canvas.ToBitmap();
}
