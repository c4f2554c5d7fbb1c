// What a widget draws with: filled rectangles, lines, the desktop's 3D
// edges, text and pictures, clipped to the part of the window being painted.
// Each widget paints itself on a canvas, so a new widget needs no change in
// the painter.
#pragma once

#include <string_view>

#include "ui/widget.h"

namespace platform {
class PaintSurface;
}  // namespace platform

namespace ui {

class Painter;
class ScrollBar;

Rect Intersect(const Rect& a, const Rect& b);
// Where the lines of a block of text start, for an alignment in a box.
int AlignedX(const Rect& box, int width, Align align);

class Canvas {
 public:
  Canvas(platform::PaintSurface& surface, Painter& p) : surface_(surface), p_(p) {}

  void SetClip(const Rect& clip);
  const Rect& Clip() const { return clip_; }

  void Fill(const Rect& rect, const Color& c);
  void HLine(int x0, int x1, int y, const Color& c) { Fill({x0, y, x1 - x0, 1}, c); }
  void VLine(int x, int y0, int y1, const Color& c) { Fill({x, y0, 1, y1 - y0}, c); }
  void Frame(const Rect& r, const Color& c);
  // Two-pixel 3D edge: raised for buttons, sunken for text boxes.
  void Edge(const Rect& r, bool raised);
  void DottedFrame(const Rect& r, const Color& c);
  // One line of Windows-1252 text with its top-left at x, y.
  void Text(const Font& f, int x, int y, std::string_view s, const Color& c);
  // Underlines character at (a mnemonic) of s drawn with its top-left at x, y;
  // nothing when at is outside s.
  void Underline(const Font& f, int x, int y, std::string_view s, int at, const Color& c);
  // A picture stretched to dst, blended by its alpha.
  void Picture(const Bitmap& bm, const Rect& dst);
  void Arrow(const Rect& box, bool up, const Color& c);

 private:
  platform::PaintSurface& surface_;
  Painter& p_;
  Rect clip_;
};

// A scroll bar's track, arrows and thumb in r.
void PaintScrollBar(Canvas& cv, const ScrollBar& bar, const Rect& r);

}  // namespace ui
