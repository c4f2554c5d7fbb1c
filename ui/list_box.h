// A list of text items with one selected, scrolled by the keys, the wheel
// and a scroll bar when the items do not fit.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/scroll_bar.h"
#include "ui/widget.h"

namespace ui {

class ListBox : public Widget {
 public:
  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;
  using Widget::Widget;
  Color back_color = colors::kWindow;
  std::vector<std::string> items;
  std::function<void()> on_select;
  std::function<void()> on_activate;  // double click or Return when wanted

  int ItemIndex() const { return item_index_; }
  void SetItemIndex(int index);  // -1 for none; scrolls it into view
  int ItemHeight() const;
  int VisibleCount() const;
  int TopIndex() const;
  void SetTopIndex(int index);
  bool HasScrollBar() const;
  Rect ScrollBarRect() const;

  bool Focusable() const override { return true; }
  bool OnKeyDown(int key, Mods mods) override;
  void OnMouseDown(int x, int y, int button, int clicks) override;
  void OnMouseUp(int x, int y, int button, bool inside) override;
  void OnMouseMove(int x, int y, bool captured) override;
  bool OnWheel(int steps) override;

 private:
  void UpdateBar() const;
  int item_index_ = -1;
  mutable ScrollBar bar_;
};

}  // namespace ui
