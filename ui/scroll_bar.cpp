/*
 * Keeps a scroll position clamped to 0..max and derives the arrows, thumb and track from the bar's
 * rectangle. A press steps by 1 on an arrow, by a page on the track, or on the thumb starts a drag
 * that maps the thumb's top back to a position until MouseUp.
 */
#include "ui/scroll_bar.h"

#include <algorithm>
#include <cstdint>

namespace ui {

void ScrollBar::SetRange(int max_position, int page) {
  max_ = std::max(0, max_position);
  page_ = std::max(1, page);
  position_ = std::clamp(position_, 0, max_);
}

bool ScrollBar::SetPosition(int position) {
  const int old = position_;
  position_ = std::clamp(position, 0, max_);
  return position_ != old;
}

Rect ScrollBar::UpArrow(const Rect& bar) const {
  // Arrows are square at the bar's width, but never more than half its height, so a short bar is
  // all arrows.
  return {bar.x, bar.y, bar.w, std::min(bar.w, bar.h / 2)};
}

Rect ScrollBar::DownArrow(const Rect& bar) const {
  const int a = std::min(bar.w, bar.h / 2);
  return {bar.x, bar.y + bar.h - a, bar.w, a};
}

Rect ScrollBar::Thumb(const Rect& bar) const {
  const int a = std::min(bar.w, bar.h / 2);
  const int track = bar.h - 2 * a;
  if (max_ <= 0 || track <= 0) return {bar.x, bar.y + a, 0, 0};
  // Length is the track's share page / (max + page), at least 8: track 100, page 300, max 200
  // gives 60. The 64-bit product keeps large ranges from overflowing.
  const int length = std::min(track, std::max(8, static_cast<int>(int64_t{track} * page_ / (max_ + page_))));
  const int top = bar.y + a + static_cast<int>(int64_t{track - length} * position_ / max_);
  return {bar.x, top, bar.w, length};
}

void ScrollBar::MouseDown(const Rect& bar, int x, int y) {
  if (!bar.Contains(x, y) || max_ <= 0) return;
  const Rect thumb = Thumb(bar);
  if (UpArrow(bar).Contains(x, y)) {
    SetPosition(position_ - 1);
  } else if (DownArrow(bar).Contains(x, y)) {
    SetPosition(position_ + 1);
  } else if (thumb.Contains(x, y)) {
    dragging_ = true;
    // Keeps where on the thumb it was grabbed, so dragging moves the thumb without jumping its top
    // to the pointer.
    drag_offset_ = y - thumb.y;
  } else if (y < thumb.y) {
    SetPosition(position_ - page_);
  } else {
    SetPosition(position_ + page_);
  }
}

void ScrollBar::MouseDrag(const Rect& bar, int y) {
  if (!dragging_) return;
  const int a = std::min(bar.w, bar.h / 2);
  const Rect thumb = Thumb(bar);
  const int free = bar.h - 2 * a - thumb.h;
  if (free <= 0) return;
  const int top = y - drag_offset_ - (bar.y + a);
  // Inverse of the thumb's placement, rounded to nearest: free 40, max 200 and thumb top 10 give
  // (2000 + 20) / 40 = 50.
  SetPosition(static_cast<int>((int64_t{top} * max_ + free / 2) / free));
}

}  // namespace ui
