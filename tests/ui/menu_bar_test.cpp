// The menu bar: shortcuts as text, items run by their shortcuts whatever has
// the focus, menus worked by the keyboard and the mouse, and what an open
// menu paints over the window.
#include <gtest/gtest.h>

#include "ui/dialog.h"
#include "ui/list_box.h"
#include "ui/menu_bar.h"
#include "ui/menu_list.h"
#include "tests/support/fixtures/dialog_pixels.h"

using namespace ui;

namespace {

constexpr Mods kNone{};
constexpr Mods kAlt{false, false, true};
constexpr Mods kCtrlAlt{false, true, true};

// A window with two menus over a list box that has the focus; every item
// records its name when it runs.
struct MenuForm {
  Dialog d;
  MenuBar* bar;
  ListBox* list;
  MenuItem* pause;
  std::vector<std::string> ran;

  MenuForm() {
    d.client_width = 300;
    d.client_height = 200;
    d.escape_closes = true;
    bar = d.Add(std::make_unique<MenuBar>("menu"));
    bar->rect = {0, 0, 300, MenuBar::kHeight};
    Menu& run = bar->AddMenu("&Run");
    Item(run, "&Run", "Ctrl+Alt+R");
    pause = &Item(run, "&Pause", "Ctrl+Alt+P");
    bar->AddSeparator(run);
    Item(run, "R&estart", "");
    Menu& watch = bar->AddMenu("&Watch");
    Item(watch, "&Add", "Ctrl+A");
    Item(watch, "&Delete", "Del");
    auto box = std::make_unique<ListBox>("list");
    box->rect = {0, MenuBar::kHeight, 300, 180};
    box->items = {"a", "b", "c"};
    list = d.Add(std::move(box));
    bar->Install();
    d.BeginModal();
    d.SetFocus(list);
    list->SetItemIndex(0);
  }
  MenuItem& Item(Menu& menu, const std::string& text, const char* shortcut) {
    std::string name = StripMnemonic(text, nullptr);
    return bar->AddItem(menu, text, ParseShortcut(shortcut), [this, name] { ran.push_back(name); });
  }
  // A click at the centre of a rectangle in client coordinates.
  void Click(const Rect& r) {
    d.MouseDown(r.x + r.w / 2, r.y + r.h / 2, 1);
    d.MouseUp(r.x + r.w / 2, r.y + r.h / 2, 1);
  }
  Rect Title(int menu) const { return bar->TitleRect(menu); }
  // An open menu's item in client coordinates.
  Rect Entry(int item) const {
    const Rect r = bar->DropDown()->ItemRect(item);
    return {bar->DropDown()->rect.x + r.x, bar->DropDown()->rect.y + r.y, r.w, r.h};
  }
};

}  // namespace

TEST(MenuShortcut, ReadsAndShowsKeysWithModifiers) {
  const struct {
    const char* text;
    int key;
    bool ctrl, alt, shift;
    const char* shown;
  } cases[] = {
      {"Ctrl+Alt+R", 'R', true, true, false, "Ctrl+Alt+R"},
      {"Del", vk::kDelete, false, false, false, "Del"},
      {"alt+f4", 115, false, true, false, "Alt+F4"},
      {"Shift+F12", 123, false, false, true, "Shift+F12"},
      {"Ctrl+s", 'S', true, false, false, "Ctrl+S"},
      {"Ctrl+9", '9', true, false, false, "Ctrl+9"},
      {"PgDn", vk::kNext, false, false, false, "PgDn"},
  };
  for (const auto& c : cases) {
    const Shortcut s = ParseShortcut(c.text);
    EXPECT_EQ(s.key, c.key) << c.text;
    EXPECT_EQ(s.ctrl, c.ctrl) << c.text;
    EXPECT_EQ(s.alt, c.alt) << c.text;
    EXPECT_EQ(s.shift, c.shift) << c.text;
    EXPECT_EQ(s.Text(), c.shown) << c.text;
  }
  for (const char* bad : {"", "Ctrl+", "Ctrl+Alt", "Hyper+A", "F13", "F0", "AB", "Ctrl++", "+"})
    EXPECT_TRUE(ParseShortcut(bad).Empty()) << bad;
  EXPECT_TRUE(ParseShortcut("Ctrl+A").Matches('A', {false, true, false}));
  EXPECT_FALSE(ParseShortcut("Ctrl+A").Matches('A', {true, true, false})) << "Shift held as well";
  EXPECT_FALSE(ParseShortcut("Ctrl+A").Matches('A', kNone));
}

TEST(MenuBarKeys, ShortcutsRunEnabledItemsWhateverHasTheFocus) {
  MenuForm f;
  f.pause->enabled = false;
  f.d.KeyDown('R', kCtrlAlt);
  f.d.KeyDown(vk::kDelete, kNone);
  f.d.KeyDown('P', kCtrlAlt);           // disabled
  f.d.KeyDown('R', {false, true, false});  // Alt missing
  EXPECT_EQ(f.ran, (std::vector<std::string>{"Run", "Delete"}));
  EXPECT_EQ(f.d.Focus(), f.list);
  EXPECT_EQ(f.bar->OpenMenu(), -1);

  f.pause->enabled = true;
  f.bar->menus[1].enabled = false;
  f.d.KeyDown('P', kCtrlAlt);
  f.d.KeyDown('A', {false, true, false});  // its menu is disabled
  f.d.KeyDown('W', kAlt);
  EXPECT_EQ(f.ran, (std::vector<std::string>{"Run", "Delete", "Pause"}));
  EXPECT_EQ(f.bar->OpenMenu(), -1);
  // Keys that are no shortcut reach the focused widget.
  f.d.KeyDown(vk::kDown, kNone);
  EXPECT_EQ(f.list->ItemIndex(), 1);
}

TEST(MenuBarKeys, AltLetterOpensAMenuThatTheKeysThenWork) {
  MenuForm f;
  f.d.KeyDown('W', kAlt);
  ASSERT_EQ(f.bar->OpenMenu(), 1);
  EXPECT_TRUE(f.bar->DropDown()->visible);
  EXPECT_EQ(f.bar->DropDown()->HotItem(), 0) << "opened by the keyboard: the first item lit";
  f.d.KeyDown(vk::kDown, kNone);
  EXPECT_EQ(f.list->ItemIndex(), 0) << "the list behind the menu does not move";
  f.d.KeyDown(vk::kReturn, kNone);
  EXPECT_EQ(f.ran, (std::vector<std::string>{"Delete"}));
  EXPECT_EQ(f.bar->OpenMenu(), -1);
  EXPECT_FALSE(f.bar->DropDown()->visible);

  // Left and Right move between menus (round the ends); the separator is
  // skipped; the item's letter chooses it; shortcuts wait while a menu is open.
  f.d.KeyDown('R', kAlt);
  f.d.KeyDown(vk::kLeft, kNone);
  EXPECT_EQ(f.bar->OpenMenu(), 1);
  f.d.KeyDown(vk::kRight, kNone);
  EXPECT_EQ(f.bar->OpenMenu(), 0);
  f.d.KeyDown(vk::kUp, kNone);
  EXPECT_EQ(f.bar->DropDown()->HotItem(), 3);
  f.d.KeyDown('R', kCtrlAlt);
  EXPECT_EQ(f.ran.size(), 1u);
  f.d.KeyPress('e');
  EXPECT_EQ(f.ran.back(), "Restart");
  EXPECT_EQ(f.bar->OpenMenu(), -1);

  // Escape closes the menu only, not the window.
  f.d.KeyDown('R', kAlt);
  f.d.KeyDown(vk::kEscape, kNone);
  EXPECT_EQ(f.bar->OpenMenu(), -1);
  EXPECT_FALSE(f.d.Done());
  f.d.KeyDown(vk::kEscape, kNone);
  EXPECT_TRUE(f.d.Done()) << "with the menu closed Escape is the window's again";
}

TEST(MenuBarMouse, ClicksOpenChooseAndClose) {
  MenuForm f;
  f.Click(f.Title(1));
  ASSERT_EQ(f.bar->OpenMenu(), 1);
  EXPECT_EQ(f.bar->DropDown()->rect.x, f.Title(1).x);
  EXPECT_EQ(f.bar->DropDown()->rect.y, MenuBar::kHeight) << "right below the bar";
  EXPECT_EQ(f.bar->DropDown()->HotItem(), -1);
  f.Click(f.Entry(0));
  EXPECT_EQ(f.ran, (std::vector<std::string>{"Add"}));
  EXPECT_EQ(f.bar->OpenMenu(), -1);
  EXPECT_EQ(f.d.Focus(), f.list) << "the menu never takes the focus";

  // A disabled item does nothing; a click outside only closes the menu.
  f.pause->enabled = false;
  f.Click(f.Title(0));
  f.Click(f.Entry(1));
  EXPECT_EQ(f.bar->OpenMenu(), 0);
  f.Click({250, 150, 1, 1});
  EXPECT_EQ(f.bar->OpenMenu(), -1);
  EXPECT_EQ(f.list->ItemIndex(), 0) << "the click did not reach the list";
  EXPECT_EQ(f.ran.size(), 1u);

  // A second click on the title closes; moving over another title switches.
  f.Click(f.Title(0));
  f.d.MouseMove(f.Title(1).x + 3, 5);
  EXPECT_EQ(f.bar->OpenMenu(), 1);
  f.Click(f.Title(1));
  EXPECT_EQ(f.bar->OpenMenu(), -1);

  // Pressed on a title and released on an item: the item runs.
  const Rect title = f.Title(0);
  f.d.MouseDown(title.x + 3, 5, 1);
  const Rect restart = f.Entry(3);
  f.d.MouseMove(restart.x + 5, restart.y + 5);
  EXPECT_EQ(f.bar->DropDown()->HotItem(), 3);
  f.d.MouseUp(restart.x + 5, restart.y + 5, 1);
  EXPECT_EQ(f.ran.back(), "Restart");
}

TEST(MenuBarPainting, TheOpenMenuLiesOverTheWindow) {
  MenuForm f;
  f.pause->enabled = false;
  f.pause->checked = true;
  f.d.KeyDown('R', kAlt);
  const RDialogPicture shot = uitest::PaintedDialog(f.d);
  ASSERT_EQ(shot.width, 300);
  const Rect title = f.Title(0);
  EXPECT_GT(uitest::CountColor(shot, title, colors::kHighlight), title.w * title.h / 2) << "the open title";
  EXPECT_EQ(uitest::CountColor(shot, f.Title(1), colors::kHighlight), 0);
  const Rect run = f.Entry(0), pause = f.Entry(1);
  EXPECT_GT(uitest::CountColor(shot, run, colors::kHighlight), run.w * run.h / 2) << "the lit first item";
  EXPECT_GT(uitest::CountColor(shot, pause, colors::kGrayText), 10) << "the disabled item greyed";
  EXPECT_EQ(uitest::CountColor(shot, pause, colors::kText), 0);
  const Rect tick{pause.x, pause.y, 20, pause.h};
  EXPECT_GT(uitest::CountColor(shot, tick, colors::kGrayText), 8) << "its check mark";
  const Rect shortcut{run.x + run.w / 2, run.y, run.w / 2, run.h};
  EXPECT_GT(uitest::CountColor(shot, shortcut, colors::kHighlightText), 10) << "the shortcut at the right";
  const Rect restart = f.Entry(3);
  EXPECT_EQ(uitest::CountColor(shot, {restart.x + restart.w / 2, restart.y, restart.w / 2, restart.h}, colors::kText),
            0) << "no shortcut";
  EXPECT_GT(uitest::CountColor(shot, restart, colors::kText), 10);
}
