// A grid of colour cells to pick from; the arrow keys and clicks move the
// selection.
#pragma once

#include <functional>
#include <vector>

#include "ui/widget.h"

namespace ui {

class ColorGrid : public Widget {
 public:
  using Widget::Widget;
  static constexpr int kCell = 20;  // cell pitch; the swatch leaves a gap of 2 all round

  std::vector<Color> cells;
  int columns = 8;
  std::function<void()> on_select;

  int Selected() const { return selected_; }
  void SetSelected(int index);  // -1 for none
  int CellAt(int x, int y) const;
  Rect CellRect(int index) const;  // local coordinates

  bool Focusable() const override { return true; }
  bool OnKeyDown(int key, Mods mods) override;
  void OnMouseDown(int x, int y, int button, int clicks) override;
  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;

 private:
  int selected_ = -1;
};

}  // namespace ui
