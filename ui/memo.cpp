/*
 * Keeps the logical lines and a cached list of wrapped display lines with a mutable scroll bar.
 * Relayout rebuilds the cache and the bar's range only when lines changed, or when rect or font
 * differ from the last layout. Every reader and every scroll calls it first, so AddLine need only
 * set dirty_. Selection is all or nothing: Ctrl+C copies the whole text only while all_selected_
 * is set, and a click in the text clears it.
 */
#include "ui/memo.h"

#include <algorithm>

#include "platform/desktop/clipboard.h"
#include "ui/canvas.h"

namespace ui {

std::string Memo::Text() const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    // CR LF goes only between lines, with none after the last.
    if (i > 0) text += "\r\n";
    text += lines_[i];
  }
  return text;
}

void Memo::AddLine(std::string line) {
  lines_.push_back(std::move(line));
  dirty_ = true;
}

void Memo::Clear() {
  lines_.clear();
  all_selected_ = false;
  dirty_ = true;
  // The range is recomputed at the next Relayout because dirty_ is set.
  bar_.SetPosition(0);
}

Rect Memo::TextArea() const { return {2, 2, std::max(0, rect.w - 4 - ScrollBar::kWidth), std::max(0, rect.h - 4)}; }
Rect Memo::ScrollBarRect() const { return {rect.w - 2 - ScrollBar::kWidth, 2, ScrollBar::kWidth, std::max(0, rect.h - 4)}; }

void Memo::Relayout() const {
  // The comparison against the stored rect and font also catches resizes and font changes, which
  // set no flag.
  if (!dirty_ && layout_rect_ == rect && layout_font_ == font) return;
  const Font& f = GetFont(font);
  // Wrapping happens 2 pixels inside the area, for the 1-pixel indent Paint uses. A width of 0
  // means no wrapping.
  const int wrap_width = word_wrap ? std::max(1, TextArea().w - 2) : 0;
  display_.clear();
  for (const auto& line : lines_) {
    auto wrapped = WrapText(f, line, wrap_width);
    // If WrapText gives no lines, one empty row is kept, so blank lines still take space.
    if (wrapped.empty()) wrapped.emplace_back();
    display_.insert(display_.end(), wrapped.begin(), wrapped.end());
  }
  // Whole lines the area holds, at least 1. The bar's page reports it to VisibleLineCount.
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
  // The top is read once, before any key changes it.
  const int top = bar_.Position();
  if (mods.ctrl && key == 'A') {
    SelectAll();
    return true;
  }
  if (mods.ctrl && (key == 'C' || key == vk::kInsert)) {
    // Without select-all, the key is still consumed, but nothing is copied.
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
    // A click outside the bar drops the select-all highlight.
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

void Memo::Paint(Canvas& cv, const Rect& r, const PaintState&) const {
  cv.Fill(r, back_color);
  cv.Edge(r, false);
  const Font& f = GetFont(font);
  const Rect area = TextArea();
  const Rect text_box{r.x + area.x, r.y + area.y, area.w, area.h};
  const Rect saved = cv.Clip();
  cv.SetClip(Intersect(saved, text_box));
  const auto& lines = DisplayLines();
  const int top = TopLine();
  // One extra line draws the partly shown bottom line. If top is past the end, the count is not
  // positive and nothing is drawn.
  const int shown = std::min(static_cast<int>(lines.size()) - top, VisibleLineCount() + 1);
  const Color color = enabled ? text_color : colors::kGrayText;
  for (int i = 0; i < shown; ++i) {
    const std::string& line = lines[top + i];
    const int y = text_box.y + i * f.LineHeight();
    if (AllSelected()) {
      // A minimum width of 4 keeps empty selected lines visibly highlighted.
      cv.Fill({text_box.x + 1, y, std::max(f.TextWidth(line), 4), f.LineHeight()}, colors::kHighlight);
      cv.Text(f, text_box.x + 1, y, line, colors::kHighlightText);
    } else {
      cv.Text(f, text_box.x + 1, y, line, color);
    }
  }
  cv.SetClip(saved);
  const Rect bar = ScrollBarRect();
  PaintScrollBar(cv, Bar(), {r.x + bar.x, r.y + bar.y, bar.w, bar.h});
}

}  // namespace ui
