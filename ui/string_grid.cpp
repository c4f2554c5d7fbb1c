/*
 * A grid of text cells whose top fixed_rows rows stay put as headers while the rest scroll. The
 * scroll bar counts scrolling rows only, so the top row is fixed_rows plus its position, and the
 * range is refreshed before each read. The selection row_ is kept on a scrolling row, or -1 when
 * none scroll. A left press goes to the scroll bar first, then to a header column border to
 * resize, then selects a row.
 */
#include "ui/string_grid.h"

#include <algorithm>

#include "ui/canvas.h"

namespace ui {
namespace {

constexpr int kDefaultColWidth = 64;
// How near a header border the mouse must be to drag it.
constexpr int kBorderGrip = 2;
constexpr int kCellPadX = 2;

}  // namespace

void StringGrid::SetColCount(int count) {
  count = std::max(0, count);
  // New columns get the default width and every existing row grows with empty cells.
  widths_.resize(static_cast<size_t>(count), kDefaultColWidth);
  for (auto& row : cells_) row.resize(static_cast<size_t>(count));
}

void StringGrid::SetRowCount(int count) {
  count = std::max(0, count);
  // New rows get one empty cell per current column.
  cells_.resize(static_cast<size_t>(count), std::vector<std::string>(widths_.size()));
  // Shrinking may remove the selected row, so the selection is pulled back.
  ClampRow();
}

int StringGrid::ColWidth(int col) const { return col >= 0 && col < ColCount() ? widths_[col] : 0; }

void StringGrid::SetColWidth(int col, int width) {
  if (col >= 0 && col < ColCount()) widths_[col] = std::max(0, width);
}

const std::string& StringGrid::Cell(int col, int row) const {
  static const std::string kNone;
  if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount()) return kNone;
  return cells_[row][col];
}

void StringGrid::SetCell(int col, int row, std::string text) {
  if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount()) return;
  cells_[row][col] = std::move(text);
}

int StringGrid::ScrollingRowCount() const { return std::max(0, RowCount() - fixed_rows); }

int StringGrid::FixedHeight() const { return std::clamp(fixed_rows, 0, RowCount()) * RowPitch(); }

int StringGrid::VisibleRowCount() const {
  const int room = rect.h - 2 * kBorder - FixedHeight();
  // At least one row even when no room is left, so paging always moves.
  return std::max(1, room / std::max(1, RowPitch()));
}

void StringGrid::UpdateBar() const {
  // In rows: 20 scrolling rows with 8 visible give positions 0 to 12 and a page of 8.
  bar_.SetRange(ScrollingRowCount() - VisibleRowCount(), VisibleRowCount());
}

bool StringGrid::HasScrollBar() const {
  UpdateBar();
  return bar_.Scrollable();
}

Rect StringGrid::ScrollBarRect() const {
  return {rect.w - kBorder - ScrollBar::kWidth, kBorder, ScrollBar::kWidth, std::max(0, rect.h - 2 * kBorder)};
}

int StringGrid::TopRow() const {
  UpdateBar();
  return fixed_rows + bar_.Position();
}

void StringGrid::SetTopRow(int row) {
  UpdateBar();
  bar_.SetPosition(row - fixed_rows);
}

// Keeps the selection on a scrolling row: the first one when the old one is
// gone or there was none, none when no rows scroll.
void StringGrid::ClampRow() {
  const int old = row_;
  if (ScrollingRowCount() == 0) row_ = -1;
  else row_ = std::clamp(row_ < 0 ? fixed_rows : row_, fixed_rows, RowCount() - 1);
  if (row_ != old && on_select) on_select();
}

void StringGrid::SetRow(int row) {
  if (ScrollingRowCount() == 0) return;
  const int next = std::clamp(row, fixed_rows, RowCount() - 1);
  const int top = TopRow();
  // Scrolls just enough to show the row: top 5 with 8 visible shows rows 5 to 12, so selecting 14
  // moves the top to 7.
  if (next < top) SetTopRow(next);
  else if (next >= top + VisibleRowCount()) SetTopRow(next - VisibleRowCount() + 1);
  if (next == row_) return;
  row_ = next;
  if (on_select) on_select();
}

int StringGrid::ColLeft(int col) const {
  int x = kBorder;
  for (int c = 0; c < col && c < ColCount(); ++c) x += widths_[c] + kGridLine;
  return x;
}

int StringGrid::RowAt(int y) const {
  if (y < kBorder || y >= rect.h - kBorder) return -1;
  const int pitch = std::max(1, RowPitch());
  const int from_top = y - kBorder;
  int row = 0;
  // Header rows map straight from the top; rows below map through the current top row.
  if (from_top < FixedHeight()) row = from_top / pitch;
  else row = TopRow() + (from_top - FixedHeight()) / pitch;
  return row < RowCount() ? row : -1;
}

int StringGrid::ColAt(int x) const {
  // The scroll bar's strip counts as outside only while the bar is shown.
  if (x < kBorder || (HasScrollBar() && x >= ScrollBarRect().x) || x >= rect.w - kBorder) return -1;
  for (int c = 0; c < ColCount(); ++c)
    if (x < ColLeft(c) + widths_[c] + kGridLine) return c;
  return -1;
}

Rect StringGrid::CellRect(int col, int row) const {
  if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return {};
  int y = kBorder;
  if (row < fixed_rows) {
    y += row * RowPitch();
  } else {
    const int top = TopRow();
    // Scrolling rows outside the view give an empty rectangle.
    if (row < top || row >= top + VisibleRowCount()) return {};
    y += FixedHeight() + (row - top) * RowPitch();
  }
  return {ColLeft(col), y, widths_[col], row_height};
}

int StringGrid::ResizeBorderAt(int x, int y) const {
  if (!resizable_columns || y < kBorder || y >= kBorder + FixedHeight()) return -1;
  for (int c = 0; c < ColCount(); ++c) {
    const int border = ColLeft(c) + widths_[c];
    // Grip is within 2 pixels of a column's right edge, in header rows only; the lowest column
    // index wins where grips overlap.
    if (x >= border - kBorderGrip && x <= border + kBorderGrip) return c;
  }
  return -1;
}

bool StringGrid::OnKeyDown(int key, Mods mods) {
  // Keys do nothing while no row is selected.
  if (mods.alt || row_ < 0) return false;
  const int page = VisibleRowCount();
  switch (key) {
    case vk::kUp: SetRow(row_ - 1); return true;
    case vk::kDown: SetRow(row_ + 1); return true;
    case vk::kPrior: SetRow(row_ - page); return true;
    case vk::kNext: SetRow(row_ + page); return true;
    case vk::kHome: SetRow(fixed_rows); return true;
    case vk::kEnd: SetRow(RowCount() - 1); return true;
    default: return false;
  }
}

void StringGrid::OnMouseDown(int x, int y, int button, int clicks) {
  if (button != 1) return;
  if (HasScrollBar() && ScrollBarRect().Contains(x, y)) {
    bar_.MouseDown(ScrollBarRect(), x, y);
    return;
  }
  const int border = ResizeBorderAt(x, y);
  if (border >= 0) {
    // Width is later computed from the total drag from this starting point, so no error builds up
    // while dragging.
    resizing_ = border;
    resize_start_x_ = x;
    resize_start_width_ = widths_[border];
    return;
  }
  const int row = RowAt(y);
  // Presses on header rows or right of the last column select nothing, but a double press still
  // calls on_double_click.
  if (row >= fixed_rows && ColAt(x) >= 0) SetRow(row);
  if (clicks >= 2 && on_double_click) on_double_click();
}

void StringGrid::OnMouseMove(int x, int y, bool captured) {
  if (!captured) return;
  if (resizing_ >= 0) {
    SetColWidth(resizing_, std::max(kMinColWidth, resize_start_width_ + x - resize_start_x_));
    return;
  }
  // Otherwise the drag goes to the bar, which ignores it unless a thumb drag began.
  bar_.MouseDrag(ScrollBarRect(), y);
}

void StringGrid::OnMouseUp(int, int, int, bool) {
  resizing_ = -1;
  bar_.MouseUp();
}

bool StringGrid::OnWheel(int steps) {
  // Three rows per wheel step; positive steps scroll towards the top.
  SetTopRow(TopRow() - 3 * steps);
  return true;
}

void StringGrid::Paint(Canvas& cv, const Rect& r, const PaintState& state) const {
  cv.Fill(r, back_color);
  cv.Edge(r, false);
  const Font& f = GetFont(font);
  const bool bar = HasScrollBar();
  const Rect saved = cv.Clip();
  const Rect inside{r.x + kBorder, r.y + kBorder, r.w - 2 * kBorder - (bar ? ScrollBar::kWidth : 0),
                    r.h - 2 * kBorder};
  const Rect cells_clip = Intersect(saved, inside);
  const int top = TopRow();
  for (int row = 0; row < RowCount(); ++row) {
    // Rows scrolled off above are skipped, and the loop stops at the first row starting below the
    // inner area.
    if (row >= fixed_rows && row < top) continue;
    // Scrolling rows from the top row down to the one cut off at the bottom.
    const int y = row < fixed_rows ? kBorder + row * RowPitch() : kBorder + FixedHeight() + (row - top) * RowPitch();
    if (y >= r.h - kBorder) break;
    const bool fixed = row < fixed_rows;
    const bool selected = row == row_;
    for (int col = 0; col < ColCount(); ++col) {
      const Rect cell{r.x + ColLeft(col), r.y + y, widths_[col], row_height};
      // Clipped to the cell plus its grid line, so lines and the header edge can be drawn there.
      cv.SetClip(Intersect(cells_clip, {cell.x, cell.y, cell.w + kGridLine, cell.h + kGridLine}));
      Color ink = text_color;
      if (fixed) {
        cv.Fill(cell, fixed_color);
        // Header cells get a raised edge; grid lines are drawn only for scrolling cells.
        cv.Edge({cell.x, cell.y, cell.w + kGridLine, cell.h + kGridLine}, true);
      } else if (selected) {
        cv.Fill(cell, colors::kHighlight);
        ink = colors::kHighlightText;
      }
      if (!fixed) {
        cv.HLine(cell.x, cell.x + cell.w + kGridLine, cell.y + cell.h, line_color);
        cv.VLine(cell.x + cell.w, cell.y, cell.y + cell.h + kGridLine, line_color);
      }
      // Text is clipped to the cell alone, keeping it off the grid lines.
      cv.SetClip(Intersect(cells_clip, cell));
      cv.Text(f, cell.x + kCellPadX, cell.y + (cell.h - f.LineHeight()) / 2, cells_[row][col], ink);
    }
    if (selected && state.focused && ColCount() > 0) {
      cv.SetClip(cells_clip);
      const int right = ColLeft(ColCount() - 1) + widths_.back();
      // The focus frame spans every column of the selected row.
      cv.DottedFrame({r.x + kBorder, r.y + y, right - kBorder, row_height}, colors::kHighlightText);
    }
  }
  cv.SetClip(saved);
  if (bar) {
    UpdateBar();
    const Rect b = ScrollBarRect();
    PaintScrollBar(cv, bar_, {r.x + b.x, r.y + b.y, b.w, b.h});
  }
}

}  // namespace ui
