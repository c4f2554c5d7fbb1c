// A vertical scroll bar's state and geometry, shared by the scrolling widgets.
#pragma once

#include "ui/widget.h"

namespace ui {

class ScrollBar {
 public:
  static constexpr int kWidth = 17;
  // Positions run from 0 to max_position; page is the visible amount.
  void SetRange(int max_position, int page);
  int Position() const { return position_; }
  int MaxPosition() const { return max_; }
  int Page() const { return page_; }
  bool SetPosition(int position);  // clamped; true when it moved
  bool Scrollable() const { return max_ > 0; }
  // Geometry inside the bar's rectangle.
  Rect UpArrow(const Rect& bar) const;
  Rect DownArrow(const Rect& bar) const;
  Rect Thumb(const Rect& bar) const;
  // Mouse in the bar's coordinates (same space as the bar rectangle).
  void MouseDown(const Rect& bar, int x, int y);
  void MouseDrag(const Rect& bar, int y);
  void MouseUp() { dragging_ = false; }
  bool Dragging() const { return dragging_; }

 private:
  int position_ = 0;
  int max_ = 0;
  int page_ = 1;
  bool dragging_ = false;
  int drag_offset_ = 0;
};

}  // namespace ui
