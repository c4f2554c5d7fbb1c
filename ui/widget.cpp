#include "ui/widget.h"

#include <algorithm>

#include "platform/clipboard.h"
#include "ui/dialog.h"

namespace ui {
namespace {

unsigned char UpperByte(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  return c;
}

}  // namespace

unsigned char MnemonicOf(std::string_view caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return UpperByte(static_cast<unsigned char>(caption[i + 1]));
  }
  return 0;
}

std::string StripMnemonic(std::string_view caption, int* underline_at) {
  std::string shown;
  int underline = -1;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) {
      ++i;
      if (caption[i] != '&' && underline < 0) underline = static_cast<int>(shown.size());
    }
    shown += caption[i];
  }
  if (underline_at) *underline_at = underline;
  return shown;
}

void Widget::Attach(Widget* parent, Dialog* owner) {
  parent_ = parent;
  owner_ = owner;
  for (size_t i = 0; i < ChildCount(); ++i) Child(i)->Attach(this, owner);
}

// ---- ScrollBar ----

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
  SetPosition(static_cast<int>((int64_t{top} * max_ + free / 2) / free));
}

// ---- Memo ----

std::string Memo::Text() const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines_[i];
  }
  return text;
}

void Memo::SetLines(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  dirty_ = true;
}

void Memo::AddLine(std::string line) {
  lines_.push_back(std::move(line));
  dirty_ = true;
}

void Memo::Clear() {
  lines_.clear();
  all_selected_ = false;
  dirty_ = true;
  bar_.SetPosition(0);
}

Rect Memo::TextArea() const { return {2, 2, std::max(0, rect.w - 4 - ScrollBar::kWidth), std::max(0, rect.h - 4)}; }
Rect Memo::ScrollBarRect() const { return {rect.w - 2 - ScrollBar::kWidth, 2, ScrollBar::kWidth, std::max(0, rect.h - 4)}; }

void Memo::Relayout() const {
  if (!dirty_ && layout_rect_ == rect && layout_font_ == font) return;
  const Font& f = GetFont(font);
  const int wrap_width = word_wrap ? std::max(1, TextArea().w - 2) : 0;
  display_.clear();
  for (const auto& line : lines_) {
    auto wrapped = WrapText(f, line, wrap_width);
    if (wrapped.empty()) wrapped.emplace_back();
    display_.insert(display_.end(), wrapped.begin(), wrapped.end());
  }
  const int visible = std::max(1, TextArea().h / std::max(1, f.LineHeight()));
  bar_.SetRange(static_cast<int>(display_.size()) - visible, visible);
  dirty_ = false;
  layout_rect_ = rect;
  layout_font_ = font;
}

const std::vector<std::string>& Memo::DisplayLines() const {
  Relayout();
  return display_;
}

int Memo::VisibleLineCount() const {
  Relayout();
  return bar_.Page();
}

int Memo::TopLine() const {
  Relayout();
  return bar_.Position();
}

const ScrollBar& Memo::Bar() const {
  Relayout();
  return bar_;
}

void Memo::ScrollToLine(int line) {
  Relayout();
  bar_.SetPosition(line);
}

void Memo::ScrollToBottom() {
  Relayout();
  bar_.SetPosition(bar_.MaxPosition());
}

bool Memo::OnKeyDown(int key, Mods mods) {
  if (mods.alt) return false;
  Relayout();
  const int top = bar_.Position();
  if (mods.ctrl && key == 'A') {
    SelectAll();
    return true;
  }
  if (mods.ctrl && (key == 'C' || key == vk::kInsert)) {
    if (all_selected_) ClipboardSetText(Text());
    return true;
  }
  switch (key) {
    case vk::kUp: bar_.SetPosition(top - 1); return true;
    case vk::kDown: bar_.SetPosition(top + 1); return true;
    case vk::kPrior: bar_.SetPosition(top - bar_.Page()); return true;
    case vk::kNext: bar_.SetPosition(top + bar_.Page()); return true;
    case vk::kHome: bar_.SetPosition(0); return true;
    case vk::kEnd: bar_.SetPosition(bar_.MaxPosition()); return true;
    default: return false;
  }
}

void Memo::OnMouseDown(int x, int y, int button, int) {
  if (!IsLeft(button)) return;
  Relayout();
  if (ScrollBarRect().Contains(x, y)) {
    bar_.MouseDown(ScrollBarRect(), x, y);
  } else {
    all_selected_ = false;
  }
}

void Memo::OnMouseMove(int, int y, bool captured) {
  if (captured) bar_.MouseDrag(ScrollBarRect(), y);
}

void Memo::OnMouseUp(int, int, int, bool) { bar_.MouseUp(); }

bool Memo::OnWheel(int steps) {
  Relayout();
  bar_.SetPosition(bar_.Position() - 3 * steps);
  return true;
}

// ---- ListBox ----

int ListBox::ItemHeight() const { return std::max(1, GetFont(font).LineHeight()); }
int ListBox::VisibleCount() const { return std::max(1, (rect.h - 4) / ItemHeight()); }

void ListBox::UpdateBar() const {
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
  const int next = (index < 0 || count == 0) ? -1 : std::min(index, count - 1);
  const bool changed = next != item_index_;
  item_index_ = next;
  if (item_index_ >= 0) {
    const int top = TopIndex();
    if (item_index_ < top) SetTopIndex(item_index_);
    else if (item_index_ >= top + VisibleCount()) SetTopIndex(item_index_ - VisibleCount() + 1);
  }
  if (changed && on_select) on_select();
}

bool ListBox::OnKeyDown(int key, Mods mods) {
  if (mods.alt || items.empty()) return false;
  const int last = static_cast<int>(items.size()) - 1;
  switch (key) {
    case vk::kUp: SetItemIndex(std::max(0, item_index_ - 1)); return true;
    case vk::kDown: SetItemIndex(std::min(last, item_index_ + 1)); return true;
    case vk::kPrior: SetItemIndex(std::max(0, item_index_ - VisibleCount())); return true;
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
  const int row = (y - 2) / ItemHeight();
  const int index = TopIndex() + row;
  if (y < 2 || index >= static_cast<int>(items.size())) return;
  SetItemIndex(index);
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

// ---- ScrollView ----

void ScrollView::AddChild(std::unique_ptr<Widget> child) {
  child->Attach(this, Owner());
  children_.push_back(std::move(child));
}

int ScrollView::ContentHeight() const {
  if (content_height > 0) return content_height;
  int bottom = 0;
  for (const auto& c : children_)
    if (c->visible) bottom = std::max(bottom, c->rect.y + c->rect.h);
  return bottom;
}

void ScrollView::UpdateBar() const {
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
    if (moved == 1 || moved == -1) bar_.SetPosition(before + 16 * moved);
  }
}

void ScrollView::OnMouseMove(int, int y, bool captured) {
  if (captured) bar_.MouseDrag(ScrollBarRect(), y);
}

void ScrollView::OnMouseUp(int, int, int, bool) { bar_.MouseUp(); }

bool ScrollView::OnWheel(int steps) {
  ScrollTo(ScrollY() - 48 * steps);
  return true;
}

}  // namespace ui
