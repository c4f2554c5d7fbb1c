/*
 * The selected index is kept in item_index_. The top index lives only in the mutable bar_, and
 * each read or write of it first calls UpdateBar, so the range matches the current items and
 * height. SetItemIndex clamps the index, scrolls as little as needed to show it, and fires
 * on_select only on a real change. Keys and clicks select through it. The wheel and the scroll bar
 * move only the top.
 */
#include "ui/list_box.h"

#include <algorithm>

#include "ui/canvas.h"

namespace ui {

int ListBox::ItemHeight() const { return std::max(1, GetFont(font).LineHeight()); }
// The 4 pixels are the frame. For example, a height of 100 with 16-pixel items shows 6.
int ListBox::VisibleCount() const { return std::max(1, (rect.h - 4) / ItemHeight()); }

void ListBox::UpdateBar() const {
  // The first value is negative when all items fit. HasScrollBar then relies on the bar's
  // Scrollable.
  bar_.SetRange(static_cast<int>(items.size()) - VisibleCount(), VisibleCount());
}

bool ListBox::HasScrollBar() const {
  UpdateBar();
  return bar_.Scrollable();
}

Rect ListBox::ScrollBarRect() const { return {rect.w - 2 - ScrollBar::kWidth, 2, ScrollBar::kWidth, std::max(0, rect.h - 4)}; }

int ListBox::TopIndex() const {
  UpdateBar();
  return bar_.Position();
}

void ListBox::SetTopIndex(int index) {
  UpdateBar();
  bar_.SetPosition(index);
}

void ListBox::SetItemIndex(int index) {
  const int count = static_cast<int>(items.size());
  // An empty list or a negative index gives -1. An index past the end gives the last item, so 9 in
  // a 5-item list becomes 4.
  const int next = (index < 0 || count == 0) ? -1 : std::min(index, count - 1);
  const bool changed = next != item_index_;
  item_index_ = next;
  if (item_index_ >= 0) {
    const int top = TopIndex();
    // An item below the view becomes the last visible row. For example, with top 0, 6 visible and
    // index 10, top becomes 5.
    if (item_index_ < top) SetTopIndex(item_index_);
    else if (item_index_ >= top + VisibleCount()) SetTopIndex(item_index_ - VisibleCount() + 1);
  }
  if (changed && on_select) on_select();
}

bool ListBox::OnKeyDown(int key, Mods mods) {
  // With no items, keys are left to the dialog.
  if (mods.alt || items.empty()) return false;
  const int last = static_cast<int>(items.size()) - 1;
  switch (key) {
    case vk::kUp: SetItemIndex(std::max(0, item_index_ - 1)); return true;
    case vk::kDown: SetItemIndex(std::min(last, item_index_ + 1)); return true;
    case vk::kPrior: SetItemIndex(std::max(0, item_index_ - VisibleCount())); return true;
    // From no selection (-1), counting starts at 0, so PageDown with 6 visible selects 6.
    case vk::kNext: SetItemIndex(std::min(last, std::max(0, item_index_) + VisibleCount())); return true;
    case vk::kHome: SetItemIndex(0); return true;
    case vk::kEnd: SetItemIndex(last); return true;
    default: return false;
  }
}

void ListBox::OnMouseDown(int x, int y, int button, int clicks) {
  if (!IsLeft(button)) return;
  if (HasScrollBar() && ScrollBarRect().Contains(x, y)) {
    bar_.MouseDown(ScrollBarRect(), x, y);
    return;
  }
  // Integer division truncates toward zero, so y = 1 would give row 0. That is why y < 2 is
  // checked separately.
  const int row = (y - 2) / ItemHeight();
  const int index = TopIndex() + row;
  if (y < 2 || index >= static_cast<int>(items.size())) return;
  SetItemIndex(index);
  // A double click selects the item before on_activate runs.
  if (clicks >= 2 && on_activate) on_activate();
}

void ListBox::OnMouseMove(int, int y, bool captured) {
  if (captured) bar_.MouseDrag(ScrollBarRect(), y);
}

void ListBox::OnMouseUp(int, int, int, bool) { bar_.MouseUp(); }

bool ListBox::OnWheel(int steps) {
  SetTopIndex(TopIndex() - 3 * steps);
  return true;
}

void ListBox::Paint(Canvas& cv, const Rect& r, const PaintState& state) const {
  cv.Fill(r, back_color);
  cv.Edge(r, false);
  const Font& f = GetFont(font);
  const bool has_bar = HasScrollBar();
  const Rect inner{r.x + 2, r.y + 2, r.w - 4 - (has_bar ? ScrollBar::kWidth : 0), r.h - 4};
  const Rect saved = cv.Clip();
  cv.SetClip(Intersect(saved, inner));
  const int ih = ItemHeight();
  const int top = TopIndex();
  // Rows stop once their top passes the inner height; the clip trims the last partial row.
  for (int i = top; i < static_cast<int>(items.size()) && (i - top) * ih < inner.h; ++i) {
    const Rect row{inner.x, inner.y + (i - top) * ih, inner.w, ih};
    const bool selected = i == ItemIndex();
    if (selected) cv.Fill(row, colors::kHighlight);
    cv.Text(f, row.x + 2, row.y, items[i], selected ? colors::kHighlightText : text_color);
    if (selected && state.focused) cv.DottedFrame(row, colors::kHighlightText);
  }
  cv.SetClip(saved);
  if (has_bar) {
    const Rect bar = ScrollBarRect();
    ScrollBar scroll;
    scroll.SetRange(static_cast<int>(items.size()) - VisibleCount(), VisibleCount());
    scroll.SetPosition(top);
    PaintScrollBar(cv, scroll, {r.x + bar.x, r.y + bar.y, bar.w, bar.h});
  }
}

}  // namespace ui
