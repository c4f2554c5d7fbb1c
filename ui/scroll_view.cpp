/*
 * Scrolls a panel of owned children vertically. The bar's range is recomputed from the content
 * height and the widget's height before every read or move of the position, and ContentOffsetY
 * shifts the children up by that position. Paint draws only the background and the scroll bar;
 * children are painted through the child accessors.
 */
#include "ui/scroll_view.h"

#include <algorithm>

#include "ui/canvas.h"

namespace ui {

void ScrollView::AddChild(std::unique_ptr<Widget> child) {
  child->Attach(this, Owner());
  children_.push_back(std::move(child));
}

int ScrollView::ContentHeight() const {
  // A set content_height wins; otherwise the bottom of the lowest visible child, hidden children
  // not counted.
  if (content_height > 0) return content_height;
  int bottom = 0;
  for (const auto& c : children_)
    if (c->visible) bottom = std::max(bottom, c->rect.y + c->rect.h);
  return bottom;
}

void ScrollView::UpdateBar() const {
  // When content fits, the maximum is negative and SetRange makes it 0, so there is nothing to
  // scroll.
  bar_.SetRange(ContentHeight() - rect.h, rect.h);
}

bool ScrollView::HasScrollBar() const {
  UpdateBar();
  return bar_.Scrollable();
}

Rect ScrollView::ScrollBarRect() const { return {rect.w - ScrollBar::kWidth, 0, ScrollBar::kWidth, rect.h}; }

int ScrollView::ScrollY() const {
  UpdateBar();
  return bar_.Position();
}

void ScrollView::ScrollTo(int y) {
  UpdateBar();
  bar_.SetPosition(y);
}

void ScrollView::OnMouseDown(int x, int y, int button, int) {
  if (IsLeft(button) && HasScrollBar() && ScrollBarRect().Contains(x, y)) {
    // Arrows and the track move by a line of 16 pixels and by a page.
    const int before = bar_.Position();
    bar_.MouseDown(ScrollBarRect(), x, y);
    const int moved = bar_.Position() - before;
    // A move of exactly one is the arrow's step; it is redone from the old position as 16 times
    // that step, still clamped.
    if (moved == 1 || moved == -1) bar_.SetPosition(before + 16 * moved);
  }
}

void ScrollView::OnMouseMove(int, int y, bool captured) {
  if (captured) bar_.MouseDrag(ScrollBarRect(), y);
}

void ScrollView::OnMouseUp(int, int, int, bool) { bar_.MouseUp(); }

bool ScrollView::OnWheel(int steps) {
  // Each wheel step moves 48 pixels; positive steps scroll towards the top.
  ScrollTo(ScrollY() - 48 * steps);
  return true;
}

void ScrollView::Paint(Canvas& cv, const Rect& r, const PaintState&) const {
  cv.Fill(r, back_color);
  if (HasScrollBar()) {
    // Paints from a local copy given the same range and position.
    ScrollBar scroll;
    scroll.SetRange(ContentHeight() - rect.h, rect.h);
    scroll.SetPosition(ScrollY());
    const Rect bar = ScrollBarRect();
    PaintScrollBar(cv, scroll, {r.x + bar.x, r.y + bar.y, bar.w, bar.h});
  }
}

}  // namespace ui
