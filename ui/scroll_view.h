// A panel whose children may be taller than it; scrolls vertically.
#pragma once

#include <memory>
#include <vector>

#include "ui/scroll_bar.h"
#include "ui/widget.h"

namespace ui {

class ScrollView : public Widget {
 public:
  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;
  using Widget::Widget;
  Color back_color = colors::kFace;
  int content_height = 0;  // 0: the lowest child's bottom

  template <class W>
  W* Add(std::unique_ptr<W> child) {
    W* raw = child.get();
    AddChild(std::move(child));
    return raw;
  }
  int ContentHeight() const;
  int ScrollY() const;
  void ScrollTo(int y);
  bool HasScrollBar() const;
  Rect ScrollBarRect() const;

  size_t ChildCount() const override { return children_.size(); }
  Widget* Child(size_t i) const override { return children_[i].get(); }
  // Scrolling down by the bar position moves children up by the same amount.
  int ContentOffsetY() const override { return -ScrollY(); }
  void OnMouseDown(int x, int y, int button, int clicks) override;
  void OnMouseUp(int x, int y, int button, bool inside) override;
  void OnMouseMove(int x, int y, bool captured) override;
  bool OnWheel(int steps) override;

 private:
  void AddChild(std::unique_ptr<Widget> child);
  void UpdateBar() const;
  std::vector<std::unique_ptr<Widget>> children_;
  // Mutable so the const accessors can refresh the range before reading it.
  mutable ScrollBar bar_;
};

}  // namespace ui
