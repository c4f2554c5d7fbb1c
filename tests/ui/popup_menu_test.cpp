// The popup menu: how the menu string splits, placement on the screen,
// scrolling of long menus, and the answers from keys and clicks.
#include <gtest/gtest.h>

#include <SDL.h>

#include "ui/dialog.h"
#include "ui/offscreen_picture.h"
#include "windows/popup_menu.h"
#include "tests/support/fixtures/sdl_events.h"

using namespace ui;

namespace {

// "text" per entry, "-" per separator.
std::vector<std::string> Shape(const std::string& items) {
  std::vector<std::string> out;
  // Separators come out as "-"; entries are bracketed so empty text stays visible.
  for (const auto& item : SplitMenuItems(items)) out.push_back(item.separator ? "-" : "[" + item.text + "]");
  return out;
}

// Tests that push SDL input need video started; the plain TEST cases build menus without it.
class PopupMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { uitest::StartVideo(); }
  // The centre of the item's row in the window of a menu of these items.
  static void ClickItem(const std::string& items, int item) {
    // The rect is measured on a 1024x768 menu at (0,0); the tests expect the same client
    // coordinates in the menu ShowPopupMenu opens at (200,100).
    TPopupMenu menu(0, 0, items, 1024, 768);
    const Rect r = menu.Menu->ItemRect(item);
    uitest::PushClick(r.x + r.w / 2, r.y + r.h / 2);
  }
  static void PushFocusLost() {
    // No windowID is set, so the event names no particular window.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
  }
};

}  // namespace

TEST(PopupMenuItems, TheStringSplitsIntoEntriesAndSeparators) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Shape(""), V{});
  EXPECT_EQ(Shape("one"), V{"[one]"});
  EXPECT_EQ(Shape("one|two|"), (V{"[one]", "[two]"})) << "a final bar adds nothing";
  EXPECT_EQ(Shape("one||two"), (V{"[one]", "[]", "[two]"}));
  // Only a final bar is dropped, so a lone bar still gives one empty entry.
  EXPECT_EQ(Shape("|"), V{"[]"});
  EXPECT_EQ(Shape("a|-|b|c"), (V{"[a]", "-", "[b]", "[c]"}));
  EXPECT_EQ(Shape("a|--| - |b"), (V{"[a]", "[--]", "[ - ]", "[b]"})) << "only exactly '-' separates";
  TPopupMenu menu(0, 0, "a|-|b|c", 1024, 768);
  // NumberOf turns a position into an index among entries alone: positions a,-,b,c give 0,-1,1,2.
  EXPECT_EQ(menu.Menu->NumberOf(0), 0);
  EXPECT_EQ(menu.Menu->NumberOf(1), -1);
  EXPECT_EQ(menu.Menu->NumberOf(3), 2) << "separators are not counted";
}

TEST(PopupMenuPlacement, TheMenuStaysOnTheScreenAndALongOneScrolls) {
  TPopupMenu small(100, 50, "a|b", 1024, 768);
  EXPECT_EQ(small.MenuForm().left, 100);
  EXPECT_EQ(small.MenuForm().top, 50);
  EXPECT_FALSE(small.MenuForm().bordered);
  // At 1020,760 the menu would overflow, so it is shifted until its right and bottom edges meet
  // 1024 and 768.
  TPopupMenu corner(1020, 760, "a|b", 1024, 768);
  EXPECT_EQ(corner.MenuForm().left + corner.MenuForm().client_width, 1024);
  EXPECT_EQ(corner.MenuForm().top + corner.MenuForm().client_height, 768);

  std::string many;
  // 5000 entries, 0..4999; the final bar adds none.
  for (int i = 0; i < 5000; ++i) many += "item " + std::to_string(i) + "|";
  TPopupMenu tall(10, 300, many, 1024, 768);
  MenuList& list = *tall.Menu;
  // The height is clamped to the screen and the top moved to 0, so the list must scroll.
  EXPECT_EQ(tall.MenuForm().client_height, 768);
  EXPECT_EQ(tall.MenuForm().top, 0);
  EXPECT_TRUE(list.Scrolls());
  list.OnKeyDown(vk::kEnd, {});
  EXPECT_EQ(list.HotItem(), 4999);
  EXPECT_GT(list.ItemRect(4999).h, 0) << "the chosen item is scrolled into view";
  // Down from the last item wraps to 0 and scrolls back to the top.
  list.OnKeyDown(vk::kDown, {});
  EXPECT_EQ(list.HotItem(), 0) << "the highlight goes round";
  EXPECT_EQ(list.TopItem(), 0);
  // Each wheel step of -1 moves three rows here: -2 takes TopItem from 0 to 6.
  list.OnWheel(-2);
  EXPECT_EQ(list.TopItem(), 6);
  // Two pixels above the bottom border lies the lower arrow strip. A press there scrolls one row,
  // 6 to 7, and is no item.
  const int y_below = list.rect.h - MenuList::kBorder - 2;
  list.OnMouseDown(20, y_below, 1, 1);  // the lower arrow strip
  EXPECT_EQ(list.TopItem(), 7);
  EXPECT_EQ(list.ItemAt(20, y_below), -1);
}

TEST_F(PopupMenuTest, AnswersFromTheMenu) {
  // Entries one, two and three (accelerators T and R) answer 0, 1 and 2; the separator has no
  // number.
  const std::string four = "one|-|&two|th&ree";
  struct Case {
    const char* what;
    std::function<void()> input;
    int chosen;
  } cases[] = {
      {"first clicked", [&] { ClickItem(four, 0); }, 0},
      {"third item clicked", [&] { ClickItem(four, 2); }, 1},
      {"fourth item clicked", [&] { ClickItem(four, 3); }, 2},
      {"separator clicked, then Escape", [&] {
         // A click on the separator does not close the menu; Escape then gives -1.
         ClickItem(four, 1);
         uitest::PushKey(SDLK_ESCAPE);
       }, -1},
      {"Down Down Return", [] {
         // From no highlight, the first Down lands on "one", and the second skips the separator to
         // "two", which is 1.
         uitest::PushKey(SDLK_DOWN);
         uitest::PushKey(SDLK_DOWN);
         uitest::PushKey(SDLK_RETURN);
       }, 1},
      {"Up from none: the last", [] {
         uitest::PushKey(SDLK_UP);
         uitest::PushKey(SDLK_RETURN);
       }, 2},
      {"accelerator letter", [] { uitest::PushText("r"); }, 2},
      {"click outside the menu", [] { uitest::PushClick(-5, 40); }, -1},
      {"the window loses the focus", [] { PushFocusLost(); }, -1},
      {"nothing: the menu closes unattended", [] {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.input();
    // Each case pushes its input before the menu opens and reads it there; -1 means nothing was
    // chosen.
    EXPECT_EQ(ShowPopupMenu(200, 100, four), c.chosen);
  }
}

TEST_F(PopupMenuTest, EmptyStringsAndOddAcceleratorsNeedNoWindow) {
  // With no items no window opens, so this Return must still be queued afterwards.
  uitest::PushKey(SDLK_RETURN);
  EXPECT_EQ(ShowPopupMenu(0, 0, ""), -1) << "no items: no menu at all";
  SDL_PumpEvents();
  EXPECT_TRUE(SDL_HasEvent(SDL_KEYDOWN)) << "the input was not spent on a window";
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  // An "&" at the end marks nothing; "&&" is a plain "&".
  uitest::PushText("x");
  uitest::PushText("b");
  // No entry marks x, so that text picks nothing; "&b" marks b for the third entry, 2.
  EXPECT_EQ(ShowPopupMenu(0, 0, "ab&|x&&y|&b"), 2);
}

TEST(PopupMenuPainting, TheHighlightedEntryAndTheSeparatorShow) {
  TPopupMenu menu(0, 0, "one|-|two", 1024, 768);
  MenuList& list = *menu.Menu;
  const Rect two = list.ItemRect(2);
  // Five pixels inside "two"'s row moves the highlight there without a click.
  list.OnMouseMove(two.x + 5, two.y + 5, false);
  EXPECT_EQ(list.HotItem(), 2);
  RDialogPicture shot;
  ASSERT_TRUE(PaintDialogToPicture(menu.MenuForm(), shot));
  // Counts pixels of an exact RGB in r, ignoring alpha, in the RGBA picture.
  auto count = [&](Rect r, Color c) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) {
        const uint8_t* px = &shot.rgba[(size_t(y) * shot.width + x) * 4];
        n += px[0] == c.r && px[1] == c.g && px[2] == c.b;
      }
    return n;
  };
  EXPECT_GT(count(two, colors::kHighlight), two.w * two.h / 2) << "the entry under the mouse";
  EXPECT_EQ(count(list.ItemRect(0), colors::kHighlight), 0);
  EXPECT_GT(count(list.ItemRect(0), colors::kText), 10) << "its text";
  // A row of shadow colour at least the row's width less two marks the separator.
  EXPECT_GE(count(list.ItemRect(1), colors::kShadow), list.ItemRect(1).w - 2) << "the separator line";
}
