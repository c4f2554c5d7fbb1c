/*
 * Canvas drawing operations turned into fills, points, picture draws and text calls on the
 * platform paint surface and the painter. Lines, frames and edges are built from one-pixel-wide
 * fills, so they go through Fill like any rectangle. Rectangle intersection, text alignment and
 * scroll bar painting are built on the same calls.
 */
#include "ui/canvas.h"

#include <algorithm>

#include "platform/desktop/paint_surface.h"
#include "ui/painter.h"
#include "ui/scroll_bar.h"

namespace ui {
namespace {

platform::PaintRect ToSurface(const Rect& r) { return {r.x, r.y, r.w, r.h}; }
platform::PaintColor ToSurface(const Color& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

// Without overlap the result has zero width or height at the later edge: {0,0,10,10} and
// {20,0,5,5} give x 20 and w 0, since 10 minus 20 is clamped to 0.
Rect Intersect(const Rect& a, const Rect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Example: box x 10, w 100, width 40 centred gives 10 + 30 = 40. Text wider than the box starts
// left of box.x for Center and Right.
int AlignedX(const Rect& box, int width, Align align) {
  switch (align) {
    case Align::Center: return box.x + (box.w - width) / 2;
    case Align::Right: return box.x + box.w - width;
    default: return box.x;
  }
}

void Canvas::SetClip(const Rect& clip) {
  clip_ = clip;
  surface_.SetClip(ToSurface(clip));
}

void Canvas::Fill(const Rect& rect, const Color& c) {
  surface_.Fill(ToSurface(rect), ToSurface(c));
}

// The right and bottom lines sit at x+w-1 and y+h-1, so the frame stays inside r.
void Canvas::Frame(const Rect& r, const Color& c) {
  HLine(r.x, r.x + r.w, r.y, c);
  HLine(r.x, r.x + r.w, r.y + r.h - 1, c);
  VLine(r.x, r.y, r.y + r.h, c);
  VLine(r.x + r.w - 1, r.y, r.y + r.h, c);
}

// The top and left lines stop one pixel short so the bottom and right colours own the corners; the
// inner ring repeats this one pixel in. Sunken swaps the light and shadow roles and puts the dark
// shadow inside.
void Canvas::Edge(const Rect& r, bool raised) {
  const Color outer_tl = raised ? colors::kLight : colors::kShadow;
  const Color outer_br = raised ? colors::kDarkShadow : colors::kLight;
  const Color inner_tl = raised ? colors::kFace : colors::kDarkShadow;
  const Color inner_br = raised ? colors::kShadow : colors::kFace;
  HLine(r.x, r.x + r.w - 1, r.y, outer_tl);
  VLine(r.x, r.y, r.y + r.h - 1, outer_tl);
  HLine(r.x, r.x + r.w, r.y + r.h - 1, outer_br);
  VLine(r.x + r.w - 1, r.y, r.y + r.h, outer_br);
  HLine(r.x + 1, r.x + r.w - 2, r.y + 1, inner_tl);
  VLine(r.x + 1, r.y + 1, r.y + r.h - 2, inner_tl);
  HLine(r.x + 1, r.x + r.w - 1, r.y + r.h - 2, inner_br);
  VLine(r.x + r.w - 2, r.y + 1, r.y + r.h - 1, inner_br);
}

// Dots fall on every second pixel from each edge's first pixel and are drawn point by point.
void Canvas::DottedFrame(const Rect& r, const Color& c) {
  const platform::PaintColor ink = ToSurface(c);
  for (int x = r.x; x < r.x + r.w; x += 2) {
    surface_.Point(x, r.y, ink);
    surface_.Point(x, r.y + r.h - 1, ink);
  }
  for (int y = r.y; y < r.y + r.h; y += 2) {
    surface_.Point(r.x, y, ink);
    surface_.Point(r.x + r.w - 1, y, ink);
  }
}

void Canvas::Text(const Font& f, int x, int y, std::string_view s, const Color& c) { p_.DrawText(f, x, y, s, c); }

// The line sits one pixel below the ascent and spans the width of character at, after the width of
// the text before it.
void Canvas::Underline(const Font& f, int x, int y, std::string_view s, int at, const Color& c) {
  if (at < 0 || at >= static_cast<int>(s.size())) return;
  const int ux = x + f.TextWidth(s.substr(0, at));
  HLine(ux, ux + f.CharWidth(static_cast<unsigned char>(s[at])), y + f.Ascent() + 1, c);
}

void Canvas::Picture(const Bitmap& bm, const Rect& dst) {
  // A bitmap with a non-positive size, or with fewer pixels than width times height, is skipped
  // rather than read past its end.
  if (bm.width <= 0 || bm.height <= 0 ||
      bm.pixels.size() < static_cast<size_t>(bm.width) * static_cast<size_t>(bm.height))
    return;
  surface_.DrawPicture(bm.pixels.data(), bm.width, bm.height, bm.width * 4, platform::PixelLayout::kArgbWords, nullptr,
                       ToSurface(dst));
}

// A four-row triangle centred in box; row i is 2i+1 pixels wide. Up arrows put the one-pixel tip
// at cy-2, down arrows at cy+1, and the 7-pixel base at the other end.
void Canvas::Arrow(const Rect& box, bool up, const Color& c) {
  const int cx = box.x + box.w / 2, cy = box.y + box.h / 2;
  for (int i = 0; i < 4; ++i) {
    const int y = up ? cy - 2 + i : cy + 1 - i;
    HLine(cx - i, cx + i + 1, y, c);
  }
}

void PaintScrollBar(Canvas& cv, const ScrollBar& bar, const Rect& r) {
  cv.Fill(r, Color{230, 230, 230});
  // The arrows are greyed with the shadow colour when the bar has nothing to scroll.
  const Color arrow = bar.Scrollable() ? colors::kText : colors::kShadow;
  for (const Rect& box : {bar.UpArrow(r), bar.DownArrow(r)}) {
    cv.Fill(box, colors::kFace);
    cv.Edge(box, true);
  }
  cv.Arrow(bar.UpArrow(r), true, arrow);
  cv.Arrow(bar.DownArrow(r), false, arrow);
  const Rect thumb = bar.Thumb(r);
  // A zero-height thumb is not drawn.
  if (thumb.h > 0) {
    cv.Fill(thumb, colors::kFace);
    cv.Edge(thumb, true);
  }
}

}  // namespace ui
