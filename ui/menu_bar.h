// A window's menu bar: a row of menu titles, each opening a drop-down list of
// items. "&" in a title or an item marks its accelerator letter: Alt with a
// title's letter opens that menu, the item's letter chooses it while the menu
// is open. An item's shortcut (Ctrl+S, F9, Del ...) runs it at any time while
// no menu is open. The arrow keys, Return and Escape work the open menu; a
// click on a title opens or closes it, a click outside closes it.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "ui/widget.h"

namespace ui {

class MenuList;

// A key with its modifiers; key 0 is no shortcut.
struct Shortcut {
  int key = 0;  // a virtual key code
  bool ctrl = false;
  bool alt = false;
  bool shift = false;

  bool Empty() const { return key == 0; }
  bool Matches(int pressed, Mods mods) const {
    return key != 0 && pressed == key && mods.ctrl == ctrl && mods.alt == alt && mods.shift == shift;
  }
  // As menus show it: "Ctrl+Alt+R", "Del", "F9"; empty for none.
  std::string Text() const;
};

// Reads "Ctrl+Alt+R", "Shift+F9", "Del", "Alt+F4" (modifiers Ctrl, Alt,
// Shift, then one key: a letter, a digit, F1..F12 or a key name as Text gives
// it); an empty shortcut for anything else.
Shortcut ParseShortcut(std::string_view text);

struct MenuItem {
  std::string text;
  Shortcut shortcut;
  bool separator = false;
  bool enabled = true;
  bool checked = false;
  std::function<void()> on_click;
};

struct Menu {
  std::string title;
  bool enabled = true;
  // A deque, so that references to items stay valid as more are added.
  std::deque<MenuItem> items;
};

class MenuBar : public Widget {
 public:
  using Widget::Widget;
  ~MenuBar() override;
  static constexpr int kHeight = 20;     // the bar's usual height
  static constexpr int kTitlePad = 7;    // left and right of a title's text

  std::deque<Menu> menus;

  // Adds a menu at the right end and returns it.
  Menu& AddMenu(std::string title);
  MenuItem& AddItem(Menu& menu, std::string text, Shortcut shortcut = {}, std::function<void()> on_click = {});
  MenuItem& AddSeparator(Menu& menu);

  // Once the bar is added to its dialog: makes the dialog hand the bar its
  // keys, typed characters and mouse presses before anything else, so that
  // shortcuts work whichever widget has the focus. Handlers the dialog
  // already has are still called after the bar's.
  void Install();
  // The same previews, for a dialog that calls them from its own handlers;
  // true when the bar took the input. Mouse positions in the dialog's client
  // coordinates.
  bool HandleKey(int key, Mods mods);
  bool HandleChar(unsigned char ch);
  bool HandleMouseDown(int x, int y, int button);

  // Opens a menu below its title (closing any other); with highlight_first
  // its first enabled item is highlighted, as when opened by the keyboard.
  void Open(int menu, bool highlight_first = false);
  void Close();
  // The open menu's index, -1 while none is open.
  int OpenMenu() const { return open_; }
  // The list that shows the open menu, in the dialog's client coordinates;
  // null until a menu was first opened. It is added to the dialog then, so
  // it lies over the widgets the dialog holds at that time.
  MenuList* DropDown() const { return drop_down_; }
  // Runs the item's handler when it and its menu are enabled (closing any
  // open menu first); true when it ran.
  bool Activate(int menu, int item);

  // A title's place in local coordinates, and the title at a local point (-1
  // for none).
  Rect TitleRect(int menu) const;
  int TitleAt(int x, int y) const;

  void OnMouseDown(int x, int y, int button, int clicks) override;
  void OnMouseUp(int x, int y, int button, bool inside) override;
  void OnMouseMove(int x, int y, bool captured) override;
  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;

 private:
  // The item index of a drop-down entry number (separators are not numbered).
  int ItemOfEntry(int menu, int number) const;
  void MakeDropDown();
  // Where a local point of the bar lies in the drop-down, when it does.
  bool InDropDown(int x, int y, int& list_x, int& list_y) const;
  MenuList* drop_down_ = nullptr;
  int open_ = -1;
};

}  // namespace ui
