// The popup menu a game builds from a string: items separated by "|", an
// item of exactly "-" a separator line, every other item an entry numbered
// 0, 1, 2 ... (separators not counted). A "|" at the very end adds no item,
// "||" gives an entry with an empty text, an empty string no items at all.
#pragma once

#include <memory>
#include <string>

#include "ui/menu_list.h"

namespace ui {
class Dialog;
}  // namespace ui

std::vector<ui::MenuList::Item> SplitMenuItems(const std::string& items);

// The menu's window model, made for one showing: a borderless window at a
// screen point holding the list. Choosing an entry, a click outside the
// menu, the window losing the focus and Escape close it.
class TPopupMenu {
 public:
  // Places the menu's top-left corner at the screen point, moved so that it
  // stays on a screen of that size; a menu taller than the screen scrolls.
  TPopupMenu(int x, int y, const std::string& items, int screen_width, int screen_height);
  ~TPopupMenu();
  TPopupMenu(const TPopupMenu&) = delete;
  TPopupMenu& operator=(const TPopupMenu&) = delete;

  ui::Dialog& MenuForm() { return *form_; }
  ui::MenuList* Menu = nullptr;
  // The chosen entry's number, -1 while none is chosen.
  int Chosen() const { return chosen_; }

 private:
  std::unique_ptr<ui::Dialog> form_;
  int chosen_ = -1;
};

// Shows the menu modally with its top-left corner at the screen point; the
// chosen entry's number, -1 when none was chosen (and at once when there
// are no items).
int ShowPopupMenu(int x, int y, const std::string& items);
// The same at the mouse cursor's screen position.
int ShowPopupMenuAtMouse(const std::string& items);
