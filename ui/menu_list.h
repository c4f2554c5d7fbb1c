// A popup menu's list of entries and separator lines. Entries are numbered
// 0, 1, 2 ... in order, separators not counted; "&" in an entry's text marks
// its accelerator. An entry may show a shortcut's text at its right, a check
// mark, or be greyed out (disabled entries are never chosen). A list taller than its rectangle scrolls: the wheel, the
// arrow keys and the arrow strips at its top and bottom move it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/widget.h"

namespace ui {

class MenuList : public Widget {
 public:
  using Widget::Widget;
  static constexpr int kItemHeight = 20;
  static constexpr int kSeparatorHeight = 9;
  static constexpr int kArrowHeight = 12;
  static constexpr int kBorder = 3;

  struct Item {
    std::string text;
    bool separator = false;
    std::string shortcut;  // shown right-aligned, e.g. "Ctrl+S"
    bool enabled = true;
    bool checked = false;
  };

  // Called with the chosen entry's number.
  std::function<void(int number)> on_choose;

  void SetItems(std::vector<Item> items);
  const std::vector<Item>& Items() const { return items_; }
  // The size that shows every item: the widest text and the items' heights.
  int NaturalWidth() const;
  int NaturalHeight() const { return natural_height_; }

  // The item under the mouse or chosen by the keys, -1 for none.
  int HotItem() const { return hot_; }
  // The entry number of an item, -1 for a separator.
  int NumberOf(int item) const;
  int TopItem() const { return top_; }
  bool Scrolls() const;
  // The item at a point in local coordinates, -1 for none (also on the
  // arrow strips).
  int ItemAt(int x, int y) const;
  // The item's rectangle in local coordinates while it shows.
  Rect ItemRect(int item) const;
  void ScrollBy(int items);

  bool Focusable() const override { return true; }
  bool WantsChars() const override { return true; }
  bool WantsReturn() const override { return true; }
  bool OnKeyDown(int key, Mods mods) override;
  bool OnChar(unsigned char ch) override;
  void OnMouseDown(int x, int y, int button, int clicks) override;
  void OnMouseUp(int x, int y, int button, bool inside) override;
  void OnMouseMove(int x, int y, bool captured) override;
  void OnMouseLeave() override { hot_ = -1; }
  bool OnWheel(int steps) override;
  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;

 private:
  int ItemHeight(int item) const { return items_[item].separator ? kSeparatorHeight : kItemHeight; }
  // The first line of items and the line below the last, inside the strips.
  int ListTop() const;
  int ListBottom() const;
  int LastTop() const;  // the highest top item that still fills the list
  void Choose(int item);
  void MoveHot(int step);
  void KeepHotVisible();
  std::vector<Item> items_;
  int hot_ = -1;
  int top_ = 0;
  int natural_height_ = 2 * kBorder;
};

}  // namespace ui
