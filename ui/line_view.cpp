/*
 * Holds the lines and the index of the first line shown. A mutable ScrollBar gets its range from
 * the line count and the view height each time Bar runs. Scrolling sets the bar's position and
 * reads top_ back from it, so top_ follows the bar's limits. AppendText only adds lines; the range
 * catches up at the next Bar call, in Paint or when scrolling.
 */
#include "ui/line_view.h"

#include <algorithm>

#include "ui/canvas.h"

namespace ui {

namespace {

// Calls add for every line of the text, in order.
template <class Add>
void SplitLines(std::string_view text, Add add) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    // CR LF counts as one break. For example, "a\r\n\r\nb" gives "a", "", "b". Empty text adds no
    // line.
    add(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) add(text.substr(start));
}

}  // namespace

void LineView::SetText(std::string_view text) {
  lines_.clear();
  SplitLines(text, [&](std::string_view line) { lines_.emplace_back(line); });
  // Scrolling to the old top re-fits it to the new line count.
  ScrollToLine(top_);
}

void LineView::AppendText(std::string_view text) {
  SplitLines(text, [&](std::string_view line) { lines_.emplace_back(line); });
}

std::string LineView::Text() const {
  std::string text;
  // Every line gets CR LF, the last one included, so the text "a" comes back as "a\r\n".
  for (const std::string& line : lines_) text.append(line).append("\r\n");
  return text;
}

int LineView::LineHeight() const { return std::max(1, GetFont(font).LineHeight()); }

Rect LineView::TextArea() const {
  // Leaves a 2-pixel frame, with the scroll bar's width always set aside.
  return {2, 2, std::max(0, rect.w - 4 - ScrollBar::kWidth), std::max(0, rect.h - 4)};
}

Rect LineView::ScrollBarRect() const {
  return {rect.w - 2 - ScrollBar::kWidth, 2, ScrollBar::kWidth, std::max(0, rect.h - 4)};
}

// For example, a height of 100 with 16-pixel lines holds 6 lines. The minimum of 1 keeps a tiny
// view scrolling.
int LineView::VisibleLineCount() const { return std::max(1, TextArea().h / LineHeight()); }

const ScrollBar& LineView::Bar() const {
  const int visible = VisibleLineCount();
  // The first range value is the line count less the visible count, floored at 0. For example, 100
  // lines with 6 visible give 94.
  bar_.SetRange(std::max(0, int(lines_.size()) - visible), visible);
  bar_.SetPosition(top_);
  return bar_;
}

void LineView::ScrollToLine(int line) {
  // Called for its side effect: the range must match the current lines before the position is set.
  Bar();
  bar_.SetPosition(line);
  top_ = bar_.Position();
}

bool LineView::OnKeyDown(int key, Mods mods) {
  if (mods.alt || mods.ctrl) return false;
  const int page = VisibleLineCount();
  switch (key) {
    case vk::kUp: ScrollToLine(top_ - 1); return true;
    case vk::kDown: ScrollToLine(top_ + 1); return true;
    case vk::kPrior: ScrollToLine(top_ - page); return true;
    case vk::kNext: ScrollToLine(top_ + page); return true;
    case vk::kHome: ScrollToLine(0); return true;
    // This passes the line count and lets the bar limit it.
    case vk::kEnd: ScrollToLine(int(lines_.size())); return true;
    default: return false;
  }
}

void LineView::OnMouseDown(int x, int y, int button, int) {
  // Presses in the text area do nothing; there is no selection.
  if (button != 1 || !ScrollBarRect().Contains(x, y)) return;
  Bar();
  bar_.MouseDown(ScrollBarRect(), x, y);
  top_ = bar_.Position();
}

void LineView::OnMouseMove(int, int y, bool captured) {
  if (!captured || !bar_.Dragging()) return;
  bar_.MouseDrag(ScrollBarRect(), y);
  top_ = bar_.Position();
}

void LineView::OnMouseUp(int, int, int, bool) { bar_.MouseUp(); }

bool LineView::OnWheel(int steps) {
  // Each wheel step moves 3 lines; positive steps scroll up.
  ScrollToLine(top_ - 3 * steps);
  return true;
}

void LineView::Paint(Canvas& cv, const Rect& r, const PaintState&) const {
  cv.Fill(r, back_color);
  cv.Edge(r, false);
  const Font& f = GetFont(font);
  const Rect area = TextArea();
  const Rect text_box{r.x + area.x, r.y + area.y, area.w, area.h};
  const Rect saved = cv.Clip();
  cv.SetClip(Intersect(saved, text_box));
  const int height = LineHeight();
  // Only the lines that show are drawn, however many there are.
  const int last = std::min(int(lines_.size()), top_ + VisibleLineCount() + 1);
  for (int i = top_; i < last; ++i) cv.Text(f, text_box.x + 1, text_box.y + (i - top_) * height, lines_[size_t(i)], text_color);
  cv.SetClip(saved);
  const Rect bar = ScrollBarRect();
  PaintScrollBar(cv, Bar(), {r.x + bar.x, r.y + bar.y, bar.w, bar.h});
}

}  // namespace ui
