#include "graphics/transition.h"

#include <cmath>

#include "base/rounding.h"
#include "graphics/shapes.h"
#include "graphics/surface.h"

namespace {

constexpr int32_t kWhite = 0xFFFFFF;

// Nearest integer, halves to even.
int32_t R(double v) { return RoundToInt32Clamped(v); }

// A part of a picture drawn where it lies in the picture, unscaled and opaque.
void DrawInPlace(int32_t surface, int32_t left, int32_t top, int32_t width, int32_t height) {
  DrawSurfacePart(surface, kWhite, left, top, width, height, left, top, 1, 1, 1);
}

// Directions: dx 1 right, -1 left; dy 1 down, -1 up (one of them 0).
void DrawWipe(const RTransitionFrame& f, int dx, int dy, double t) {
  const int32_t w = f.width, h = f.height, sw = R(w * t), sh = R(h * t);
  DrawSurface(f.old_surface, 0, 0);
  if (dx > 0) DrawInPlace(f.new_surface, 0, 0, sw, h);
  if (dx < 0) DrawInPlace(f.new_surface, w - sw, 0, sw, h);
  if (dy > 0) DrawInPlace(f.new_surface, 0, 0, w, sh);
  if (dy < 0) DrawInPlace(f.new_surface, 0, h - sh, w, sh);
}

void DrawCentre(const RTransitionFrame& f, double t) {
  const int32_t w = f.width, h = f.height;
  DrawSurface(f.old_surface, 0, 0);
  DrawInPlace(f.new_surface, R((w - w * t) * 0.5), R((h - h * t) * 0.5), R(w * t), R(h * t));
}

void DrawSlide(const RTransitionFrame& f, int dx, int dy, double t) {
  const int32_t w = f.width, h = f.height, sw = R(w * t), sh = R(h * t);
  DrawSurface(f.old_surface, 0, 0);
  if (dx > 0) DrawSurface(f.new_surface, sw - w, 0);
  if (dx < 0) DrawSurface(f.new_surface, w - sw, 0);
  if (dy > 0) DrawSurface(f.new_surface, 0, sh - h);
  if (dy < 0) DrawSurface(f.new_surface, 0, h - sh);
}

// Every other strip of width w / n shows the new picture, one more each
// step; in the second half a wipe fills the gaps.
void DrawStrips(const RTransitionFrame& f, int dx, int dy, double t) {
  const int32_t w = f.width, h = f.height, n = f.steps < 1 ? 1 : f.steps, m = R(n * t);
  if (m >= n) {
    DrawSurface(f.new_surface, 0, 0);
    return;
  }
  const int32_t half = n / 2;
  if (m > half)
    DrawWipe(f, dx, dy, double(m - half) / half);
  else
    DrawSurface(f.old_surface, 0, 0);
  for (int32_t i = 0; i <= half; ++i) {
    if ((dx > 0 && i <= m) || (dx < 0 && i >= half - m))
      DrawInPlace(f.new_surface, R(2.0 * i * w / n), 0, R(double(w) / n), h);
    if ((dy > 0 && i <= m) || (dy < 0 && i >= half - m))
      DrawInPlace(f.new_surface, 0, R(2.0 * i * h / n), w, R(double(h) / n));
  }
}

void DrawPush(const RTransitionFrame& f, int dx, int dy, double t) {
  const int32_t w = f.width, h = f.height, sw = R(w * t), sh = R(h * t);
  if (dx > 0) DrawSurface(f.old_surface, sw, 0), DrawSurface(f.new_surface, sw - w, 0);
  if (dx < 0) DrawSurface(f.old_surface, -sw, 0), DrawSurface(f.new_surface, w - sw, 0);
  if (dy > 0) DrawSurface(f.old_surface, 0, sh), DrawSurface(f.new_surface, 0, sh - h);
  if (dy < 0) DrawSurface(f.old_surface, 0, -sh), DrawSurface(f.new_surface, 0, h - sh);
}

// The new picture grows from the centre while it turns a full circle; its
// centre stays at the centre of the region.
void DrawRotate(const RTransitionFrame& f, bool reversed, double t) {
  const double w = f.width, h = f.height;
  double a = 2 * M_PI * std::sqrt(std::max(t, 0.0));
  if (reversed) a = -a;
  const double x0 = w / 2 - (t * w / 2) * std::cos(a) - (t * h / 2) * std::sin(a);
  const double y0 = h / 2 - (t * h / 2) * std::cos(a) + (t * w / 2) * std::sin(a);
  DrawSurface(f.old_surface, 0, 0);
  DrawSurfaceExt(f.new_surface, kWhite, x0, y0, t, t, a * 180 / M_PI, 1);
}

void DrawBlend(const RTransitionFrame& f, double t) {
  DrawSurface(f.old_surface, 0, 0);
  DrawSurfaceExt(f.new_surface, kWhite, 0, 0, 1, 1, 0, t);
}

void DrawFade(const RTransitionFrame& f, double t) {
  ClearDrawingArea(0);
  if (t <= 0.5)
    DrawSurfaceExt(f.old_surface, kWhite, 0, 0, 1, 1, 0, 1 - 2 * t);
  else
    DrawSurfaceExt(f.new_surface, kWhite, 0, 0, 1, 1, 0, 2 * t - 1);
}

}  // namespace

bool IsBuiltInTransition(int32_t kind) { return kind >= kFirstBuiltInTransition && kind <= kLastBuiltInTransition; }

void DrawTransition(int32_t kind, const RTransitionFrame& f, double t) {
  // Directions of the four-way kinds, in the order right, left, down, up.
  static constexpr int kDx[4] = {1, -1, 0, 0}, kDy[4] = {0, 0, 1, -1};
  if (kind >= 1 && kind <= 4) return DrawWipe(f, kDx[kind - 1], kDy[kind - 1], t);
  if (kind == 5) return DrawCentre(f, t);
  if (kind >= 6 && kind <= 9) return DrawSlide(f, kDx[kind - 6], kDy[kind - 6], t);
  if (kind >= 10 && kind <= 13) return DrawStrips(f, kDx[kind - 10], kDy[kind - 10], t);
  if (kind >= 14 && kind <= 17) return DrawPush(f, kDx[kind - 14], kDy[kind - 14], t);
  if (kind == 18 || kind == 19) return DrawRotate(f, kind == 19, t);
  if (kind == 20) return DrawBlend(f, t);
  if (kind == 21) return DrawFade(f, t);
}
