/*
 * Colour grid selection, hit testing and drawing. Cells are laid out row by row, columns to a row
 * and kCell pixels apart; CellRect and CellAt convert between index and local position, and both
 * treat columns below 1 as 1. Every selection change goes through SetSelected, which calls
 * on_select only when the value changes.
 */
#include "ui/color_grid.h"

#include <algorithm>

#include "ui/canvas.h"

namespace ui {

void ColorGrid::SetSelected(int index) {
  // Any out-of-range index, including -1, clears the selection.
  const int next = index >= 0 && index < static_cast<int>(cells.size()) ? index : -1;
  if (next == selected_) return;
  selected_ = next;
  if (on_select) on_select();
}

Rect ColorGrid::CellRect(int index) const {
  const int cols = std::max(1, columns);
  // Example with 8 columns: index 10 is column 2, row 1, at (40, 20).
  return {(index % cols) * kCell, (index / cols) * kCell, kCell, kCell};
}

int ColorGrid::CellAt(int x, int y) const {
  if (x < 0 || y < 0) return -1;
  const int cols = std::max(1, columns);
  const int col = x / kCell, row = y / kCell;
  const int index = row * cols + col;
  // Points right of the last column or past the last cell of a short final row give -1; with 8
  // columns, x 170 is column 8.
  return col < cols && index < static_cast<int>(cells.size()) ? index : -1;
}

bool ColorGrid::OnKeyDown(int key, Mods mods) {
  if (mods.alt || cells.empty()) return false;
  const int cols = std::max(1, columns);
  const int last = static_cast<int>(cells.size()) - 1;
  const int at = selected_;
  const bool arrow = key == vk::kLeft || key == vk::kRight || key == vk::kUp || key == vk::kDown;
  if (arrow && at < 0) {
    SetSelected(0);  // the first arrow selects the first cell
    return true;
  }
  switch (key) {
    case vk::kLeft: SetSelected(std::max(0, at - 1)); return true;
    case vk::kRight: SetSelected(std::min(last, at + 1)); return true;
    // Up and down stay put on the top row or when no cell lies below; left and right step the
    // index, so they cross row ends.
    case vk::kUp: SetSelected(at - cols >= 0 ? at - cols : at); return true;
    case vk::kDown: SetSelected(at + cols <= last ? at + cols : at); return true;
    default: return false;
  }
}

void ColorGrid::OnMouseDown(int x, int y, int button, int) {
  // Only button 1 selects; a press off every cell keeps the current selection.
  if (button != 1) return;
  const int index = CellAt(x, y);
  if (index >= 0) SetSelected(index);
}

void ColorGrid::Paint(Canvas& cv, const Rect& r, const PaintState& state) const {
  for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
    const Rect local = CellRect(i);
    const Rect cell{r.x + local.x, r.y + local.y, local.w, local.h};
    // The sunken edge takes 2 more pixels, so a 20-pixel cell shows a 16-pixel swatch around a
    // 12-pixel colour square.
    const Rect swatch{cell.x + 2, cell.y + 2, cell.w - 4, cell.h - 4};
    cv.Edge(swatch, false);
    cv.Fill({swatch.x + 2, swatch.y + 2, swatch.w - 4, swatch.h - 4}, cells[i]);
    // The selection is outlined on the cell's border; focus adds a dotted frame just inside it.
    if (i == selected_) {
      cv.Frame(cell, colors::kText);
      if (state.focused) cv.DottedFrame({cell.x + 1, cell.y + 1, cell.w - 2, cell.h - 2}, colors::kText);
    }
  }
}

}  // namespace ui
