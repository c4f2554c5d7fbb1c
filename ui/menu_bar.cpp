/*
 * Builds a dialog's menu bar, converts shortcuts to and from text, and routes input while a menu
 * is open. Menus and items are appended to deques, and titles are laid out left to right by their
 * text width. One drop-down list, created on the first Open and added to the owning dialog, shows
 * whichever menu is open. Install puts the bar's key, character and mouse previews ahead of the
 * dialog's own handlers. The list reports chosen entry numbers, which ItemOfEntry maps to item
 * indices before Activate closes the menu and runs the handler. open_ is -1 while no menu is open,
 * and Open sets it only after drop_down_ exists.
 */
#include "ui/menu_bar.h"

#include <algorithm>
#include <cctype>

#include "ui/canvas.h"
#include "ui/dialog.h"
#include "ui/menu_list.h"

namespace ui {
namespace {

// F1..F12 are taken as consecutive codes, so KeyText writes "F" and the offset plus one; for
// example 115 - 112 + 1 gives "F4".
constexpr int kF1 = 112, kF12 = 123;

struct KeyName {
  int key;
  const char* name;
};
// KeyText and KeyFromText both read this table, so each name here parses back to the key that
// printed it.
constexpr KeyName kKeyNames[] = {
    {vk::kBack, "BkSp"},  {vk::kTab, "Tab"},    {vk::kReturn, "Enter"}, {vk::kEscape, "Esc"},
    {vk::kSpace, "Space"}, {vk::kPrior, "PgUp"}, {vk::kNext, "PgDn"},    {vk::kEnd, "End"},
    {vk::kHome, "Home"},  {vk::kLeft, "Left"},  {vk::kUp, "Up"},        {vk::kRight, "Right"},
    {vk::kDown, "Down"},  {vk::kInsert, "Ins"}, {vk::kDelete, "Del"},
};

// Letter and digit keys are printed as their own character. An unknown key gives an empty string,
// so Shortcut::Text would end in a bare modifier such as "Ctrl+".
std::string KeyText(int key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
  if (key >= kF1 && key <= kF12) return "F" + std::to_string(key - kF1 + 1);
  for (const KeyName& k : kKeyNames)
    if (k.key == key) return k.name;
  return {};
}

// Compares without regard to case. The cast to unsigned char keeps toupper defined for bytes above
// 127, and the size test keeps std::equal from reading past the end of b.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// A key's code from its name as KeyText writes it (any case); 0 for none.
int KeyFromText(std::string_view name) {
  // A single character counts only if it is a letter or a digit: "s" gives 'S', and "+" or "-"
  // gives 0.
  if (name.size() == 1) {
    const int c = std::toupper(static_cast<unsigned char>(name[0]));
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : 0;
  }
  // F keys are matched against the names KeyText generates, so "f9" finds 112 + 8 = 120.
  for (int key = kF1; key <= kF12; ++key)
    if (SameText(name, KeyText(key))) return key;
  // Named keys also match in any case, so "del" and "DEL" both give vk::kDelete.
  for (const KeyName& k : kKeyNames)
    if (SameText(name, k.name)) return k.key;
  return 0;
}

// The open menu's list: the bar keeps the keyboard focus where it was, so the
// list never takes it.
class DropDownList : public MenuList {
 public:
  using MenuList::MenuList;
  bool Focusable() const override { return false; }
};

}  // namespace

// Modifiers are always written in the order Ctrl, Shift, Alt, whatever order the shortcut was
// parsed from.
std::string Shortcut::Text() const {
  if (key == 0) return {};
  std::string text;
  if (ctrl) text += "Ctrl+";
  if (shift) text += "Shift+";
  if (alt) text += "Alt+";
  return text + KeyText(key);
}

// Strips one "Modifier+" prefix at a time and reads the rest as the key. For "Ctrl+Alt+R" the loop
// sets ctrl, then alt, and leaves "R". An unknown prefix or an empty text gives an empty shortcut;
// a repeated modifier such as "Ctrl+Ctrl+S" is accepted.
Shortcut ParseShortcut(std::string_view text) {
  Shortcut s;
  while (true) {
    const size_t plus = text.find('+');
    // A last part of "+" alone would be the plus key, which has no name here.
    if (plus == std::string_view::npos || plus + 1 == text.size()) break;
    const std::string_view part = text.substr(0, plus);
    if (SameText(part, "Ctrl")) s.ctrl = true;
    else if (SameText(part, "Alt")) s.alt = true;
    else if (SameText(part, "Shift")) s.shift = true;
    else return {};
    text.remove_prefix(plus + 1);
  }
  s.key = KeyFromText(text);
  // Any modifiers already set are dropped with the failed key, so "Ctrl+Foo" comes back with no
  // flags.
  return s.key == 0 ? Shortcut{} : s;
}

MenuBar::~MenuBar() = default;

Menu& MenuBar::AddMenu(std::string title) {
  Menu& m = menus.emplace_back();
  m.title = std::move(title);
  return m;
}

MenuItem& MenuBar::AddItem(Menu& menu, std::string text, Shortcut shortcut, std::function<void()> on_click) {
  MenuItem& item = menu.items.emplace_back();
  item.text = std::move(text);
  item.shortcut = shortcut;
  item.on_click = std::move(on_click);
  return item;
}

MenuItem& MenuBar::AddSeparator(Menu& menu) {
  MenuItem& item = menu.items.emplace_back();
  item.separator = true;
  return item;
}

// The bar goes first, and an earlier handler runs only when the bar declines. Each lambda holds
// this, so the bar must stay alive as long as the dialog may call them.
void MenuBar::Install() {
  Dialog* d = Owner();
  if (!d) return;
  d->on_key_down = [this, before = std::move(d->on_key_down)](int key, Mods mods) {
    return HandleKey(key, mods) || (before && before(key, mods));
  };
  d->on_key_press = [this, before = std::move(d->on_key_press)](unsigned char ch) {
    return HandleChar(ch) || (before && before(ch));
  };
  d->on_mouse_down = [this, before = std::move(d->on_mouse_down)](int x, int y, int button) {
    return HandleMouseDown(x, y, button) || (before && before(x, y, button));
  };
}

// Positions are recomputed from the left on every call; each title is its text width without the
// "&" plus 14. With title widths 30 and 40, menu 1 gets x = 44 and w = 54. The loop has no end
// test because menu was range-checked first.
Rect MenuBar::TitleRect(int menu) const {
  if (menu < 0 || menu >= static_cast<int>(menus.size())) return {};
  const Font& f = GetFont(font);
  int x = 0;
  for (int i = 0;; ++i) {
    const int w = f.TextWidth(StripMnemonic(menus[i].title, nullptr)) + 2 * kTitlePad;
    if (i == menu) return {x, 0, w, rect.h};
    x += w;
  }
}

int MenuBar::TitleAt(int x, int y) const {
  for (int i = 0; i < static_cast<int>(menus.size()); ++i)
    if (TitleRect(i).Contains(x, y)) return i;
  return -1;
}

// Separators are skipped while counting down, so with items Open, separator, Save, entry number 1
// gives index 2.
int MenuBar::ItemOfEntry(int menu, int number) const {
  if (menu < 0 || menu >= static_cast<int>(menus.size())) return -1;
  const auto& items = menus[menu].items;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    if (items[i].separator) continue;
    if (number-- == 0) return i;
  }
  return -1;
}

void MenuBar::MakeDropDown() {
  if (drop_down_ || !Owner()) return;
  auto list = std::make_unique<DropDownList>(name + "DropDown");
  list->visible = false;
  // open_ is read when the entry is chosen, not when the list is made, so one callback serves
  // every menu.
  list->on_choose = [this](int number) {
    const int menu = open_;
    Activate(menu, ItemOfEntry(menu, number));
  };
  // Added last, so it lies over the widgets already in the dialog.
  drop_down_ = Owner()->Add(std::move(list));
}

// Entries are rebuilt from the items on every open, so changes to text, enabled or checked show
// the next time the menu opens.
void MenuBar::Open(int menu, bool highlight_first) {
  if (menu < 0 || menu >= static_cast<int>(menus.size()) || !menus[menu].enabled) return;
  MakeDropDown();
  if (!drop_down_) return;
  std::vector<MenuList::Item> entries;
  for (const MenuItem& item : menus[menu].items)
    entries.push_back({item.text, item.separator, item.shortcut.Text(), item.enabled, item.checked});
  drop_down_->font = font;
  drop_down_->SetItems(std::move(entries));
  // Below the title, kept inside the window.
  const Dialog& d = *Owner();
  const Rect bar = d.ClientRect(*this);
  const Rect title = TitleRect(menu);
  const int w = drop_down_->NaturalWidth();
  const int y = bar.y + bar.h;
  // The list starts under its title but is pushed left to fit the client width. If it is wider
  // than the client, the max with 0 keeps its left edge visible.
  const int x = std::max(0, std::min(bar.x + title.x, d.client_width - w));
  // The height is capped at the room below the bar, and then the list scrolls. With a client
  // height of 300, a bar bottom of 20 and a natural height of 400, the list gets 280. The floor of
  // 1 keeps the rectangle non-empty.
  drop_down_->rect = {x, y, w, std::max(1, std::min(drop_down_->NaturalHeight(), d.client_height - y))};
  drop_down_->visible = true;
  open_ = menu;
  // Home highlights the first entry that is not a separator.
  if (highlight_first) drop_down_->OnKeyDown(vk::kHome, {});
}

// The list is only hidden, so the next Open reuses it.
void MenuBar::Close() {
  if (drop_down_) drop_down_->visible = false;
  open_ = -1;
}

bool MenuBar::Activate(int menu, int item) {
  if (menu < 0 || menu >= static_cast<int>(menus.size()) || !menus[menu].enabled) return false;
  const auto& items = menus[menu].items;
  if (item < 0 || item >= static_cast<int>(items.size())) return false;
  const MenuItem& it = items[item];
  if (it.separator || !it.enabled) return false;
  // Closing before the handler runs means the handler sees no menu open.
  Close();
  // A copy: the handler may change the menus.
  const auto handler = it.on_click;
  if (handler) handler();
  return true;
}

bool MenuBar::HandleKey(int key, Mods mods) {
  if (!visible || !enabled) return false;
  const int count = static_cast<int>(menus.size());
  if (open_ >= 0) {
    switch (key) {
      case vk::kEscape: Close(); return true;
      case vk::kLeft:
      case vk::kRight: {
        // Left uses count - 1 as its step, so the modulo never goes negative. With 4 menus and
        // menu 0 open, Left tries 3, then 2, then 1. Only count - 1 menus are tried, so the open
        // menu itself is never reopened.
        const int step = key == vk::kLeft ? count - 1 : 1;
        for (int i = 1, m = (open_ + step) % count; i < count; ++i, m = (m + step) % count) {
          if (menus[m].enabled) {
            Open(m, true);
            break;
          }
        }
        return true;
      }
      case vk::kUp:
      case vk::kDown:
      case vk::kHome:
      case vk::kEnd:
      // Return reaches the list's Choose, which calls on_choose and so Activate.
      case vk::kReturn: drop_down_->OnKeyDown(key, {}); return true;
      default: break;
    }
    // Alt with another title's letter moves there; every other key is the
    // open menu's, so nothing behind it acts on it.
    if (!mods.alt) return true;
  } else {
    // Shortcuts are checked only while every menu is closed. A match that Activate refuses, such
    // as a disabled item, lets a later item with the same shortcut run.
    for (int m = 0; m < count; ++m) {
      for (int i = 0; i < static_cast<int>(menus[m].items.size()); ++i)
        if (menus[m].items[i].shortcut.Matches(key, mods) && Activate(m, i)) return true;
    }
  }
  // Title accelerators need Alt without Ctrl.
  if (!mods.alt || mods.ctrl) return false;
  for (int m = 0; m < count; ++m) {
    if (menus[m].enabled && key > 0 && key < 256 && MnemonicOf(menus[m].title) == key) {
      Open(m, true);
      return true;
    }
  }
  // While a menu is open, an Alt key that matches no title is still taken.
  return open_ >= 0;
}

// Every typed character goes to the open list and is taken, even when it matches no entry.
bool MenuBar::HandleChar(unsigned char ch) {
  if (open_ < 0) return false;
  drop_down_->OnChar(ch);
  return true;
}

bool MenuBar::HandleMouseDown(int x, int y, int) {
  if (open_ < 0 || !Owner()) return false;
  // Presses on the list or on the bar itself are not taken, so those widgets get them in the
  // normal way.
  if (drop_down_->rect.Contains(x, y) || Owner()->ClientRect(*this).Contains(x, y)) return false;
  // A click elsewhere only closes the menu.
  Close();
  return true;
}

// Converts a bar-local point into list-local coordinates through the bar's client offset. With the
// bar at (0,0) and the list at (7,20), the point (10,25) becomes (3,5).
bool MenuBar::InDropDown(int x, int y, int& list_x, int& list_y) const {
  if (open_ < 0 || !Owner()) return false;
  const Rect bar = Owner()->ClientRect(*this);
  list_x = bar.x + x - drop_down_->rect.x;
  list_y = bar.y + y - drop_down_->rect.y;
  return list_x >= 0 && list_y >= 0 && list_x < drop_down_->rect.w && list_y < drop_down_->rect.h;
}

void MenuBar::OnMouseDown(int x, int y, int button, int) {
  if (button != 1) return;
  const int title = TitleAt(x, y);
  // A press on the open title, or on the bar outside any title, closes the menu. A disabled title
  // is refused inside Open.
  if (title < 0 || title == open_) Close();
  else Open(title);
}

void MenuBar::OnMouseMove(int x, int y, bool captured) {
  if (open_ < 0) return;
  const int title = TitleAt(x, y);
  // Hovering over another enabled title switches menus only while one is already open.
  if (title >= 0 && title != open_ && menus[title].enabled) {
    Open(title);
    return;
  }
  // Dragged from the title down into the menu: the entry under the mouse
  // lights up, and releasing there chooses it.
  int lx = 0, ly = 0;
  if (captured && InDropDown(x, y, lx, ly)) drop_down_->OnMouseMove(lx, ly, false);
}

void MenuBar::OnMouseUp(int x, int y, int button, bool) {
  int lx = 0, ly = 0;
  // Passing inside as true lets the list choose the entry under the release, which completes a
  // press on a title, a drag into the list and a release there.
  if (InDropDown(x, y, lx, ly)) drop_down_->OnMouseUp(lx, ly, button, true);
}

void MenuBar::Paint(Canvas& cv, const Rect& r, const PaintState&) const {
  cv.Fill(r, colors::kFace);
  const Font& f = GetFont(font);
  for (int i = 0; i < static_cast<int>(menus.size()); ++i) {
    const Rect local = TitleRect(i);
    const Rect box{r.x + local.x, r.y + local.y, local.w, local.h};
    const bool open = i == open_;
    if (open) cv.Fill(box, colors::kHighlight);
    const Color ink = !menus[i].enabled ? colors::kGrayText : open ? colors::kHighlightText : text_color;
    int underline = -1;
    const std::string shown = StripMnemonic(menus[i].title, &underline);
    const int x = box.x + kTitlePad;
    // Title text is centred vertically in the bar's height.
    const int y = box.y + (box.h - f.LineHeight()) / 2;
    cv.Text(f, x, y, shown, ink);
    cv.Underline(f, x, y, shown, underline, ink);
  }
}

}  // namespace ui
