// A grid of text cells in columns of set widths. The first fixed_rows rows
// are headers: they stay at the top while the other rows scroll and are never
// selected. A whole row is selected at a time, by a click or by the keys
// Up, Down, Home, End, Page Up and Page Down; the grid scrolls to keep it in
// view and shows a scroll bar when the rows do not all fit. The border
// between two header cells can be dragged to resize a column.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/scroll_bar.h"
#include "ui/widget.h"

namespace ui {

class StringGrid : public Widget {
 public:
  using Widget::Widget;
  static constexpr int kBorder = 2;    // the sunken edge
  static constexpr int kGridLine = 1;  // below each row and right of each column
  static constexpr int kMinColWidth = 8;

  int row_height = 16;  // without the grid line
  int fixed_rows = 1;
  bool resizable_columns = true;
  Color back_color = colors::kWindow;
  Color fixed_color = colors::kFace;
  Color line_color{192, 192, 192};
  // The selected row changed (by the user or SetRow).
  std::function<void()> on_select;
  // A double click in the cells (the row under it is selected first).
  std::function<void()> on_double_click;

  // Rows count the header rows; new cells are empty. Counts below 0 are 0.
  int ColCount() const { return static_cast<int>(widths_.size()); }
  void SetColCount(int count);
  int RowCount() const { return static_cast<int>(cells_.size()); }
  void SetRowCount(int count);
  int ColWidth(int col) const;
  void SetColWidth(int col, int width);
  // Cells outside the grid read as empty and ignore writes.
  const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, std::string text);

  // The selected row: one below the headers, -1 when there is none. Setting
  // clamps to the rows there are and scrolls the row into view.
  int Row() const { return row_; }
  void SetRow(int row);
  // The first scrolling row shown, and how many scrolling rows fit whole.
  int TopRow() const;
  void SetTopRow(int row);
  int VisibleRowCount() const;

  // Hit tests and places in local coordinates; -1 / an empty rectangle for
  // none.
  int RowAt(int y) const;
  int ColAt(int x) const;
  Rect CellRect(int col, int row) const;
  bool HasScrollBar() const;
  Rect ScrollBarRect() const;

  bool Focusable() const override { return true; }
  bool OnKeyDown(int key, Mods mods) override;
  void OnMouseDown(int x, int y, int button, int clicks) override;
  void OnMouseUp(int x, int y, int button, bool inside) override;
  void OnMouseMove(int x, int y, bool captured) override;
  bool OnWheel(int steps) override;
  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;

 private:
  int RowPitch() const { return row_height + kGridLine; }
  int FixedHeight() const;
  int ScrollingRowCount() const;
  void UpdateBar() const;
  void ClampRow();
  // The column whose right border lies at a header point, -1 for none.
  int ResizeBorderAt(int x, int y) const;
  int ColLeft(int col) const;
  std::vector<int> widths_;
  std::vector<std::vector<std::string>> cells_;  // by row, then column
  int row_ = -1;
  int resizing_ = -1;  // the column whose border is being dragged
  int resize_start_x_ = 0, resize_start_width_ = 0;
  mutable ScrollBar bar_;
};

}  // namespace ui
