/*
 * Lays out, scrolls and paints a popup list, and turns keys, characters and mouse input into
 * choices. Entries are 20 pixels high and separators 9, and SetItems sums these into the natural
 * height. When rect is shorter than that, arrow strips take room at the top and the bottom, and
 * top_ names the first item shown. hot_ is the highlighted item. Every choice passes through
 * Choose, which turns an item index into an entry number with NumberOf and calls on_choose only
 * for enabled entries.
 */
#include "ui/menu_list.h"

#include <algorithm>
#include <cctype>

#include "ui/canvas.h"

namespace ui {
namespace {

// Room left of an entry's text and right of it.
constexpr int kTextLeft = 20;
// Shortcuts are right-aligned half this distance from the row's right edge.
constexpr int kTextRight = 24;
// Room between an entry's text and its shortcut.
constexpr int kShortcutGap = 24;

// A tick centred in the box left of an entry's text.
void PaintCheckMark(Canvas& cv, const Rect& box, const Color& c) {
  // x starts three pixels left of the centre, so the seven columns sit across the middle of the
  // box.
  const int x = box.x + box.w / 2 - 3, y = box.y + box.h / 2;
  for (int i = 0; i < 7; ++i) {
    const int top = i < 3 ? y - 1 + i : y + 3 - i;  // down three pixels, then up four
    cv.VLine(x + i, top, top + 3, c);
  }
}

}  // namespace

// Resets the highlight and the scroll, since old indices may not fit the new items. For example,
// three entries and one separator give 6 + 60 + 9 = 75.
void MenuList::SetItems(std::vector<Item> items) {
  items_ = std::move(items);
  hot_ = -1;
  top_ = 0;
  natural_height_ = 2 * kBorder;
  for (size_t i = 0; i < items_.size(); ++i) natural_height_ += ItemHeight(static_cast<int>(i));
}

// Separators add no width, and the gap is added only when some entry has a shortcut. Text 60 wide
// with a shortcut 40 wide gives 6 + 20 + 60 + 24 + 40 + 24 = 174.
int MenuList::NaturalWidth() const {
  const Font& f = GetFont(font);
  int widest = 0;
  int widest_shortcut = 0;
  for (const Item& item : items_) {
    if (item.separator) continue;
    widest = std::max(widest, f.TextWidth(StripMnemonic(item.text, nullptr)));
    widest_shortcut = std::max(widest_shortcut, f.TextWidth(item.shortcut));
  }
  if (widest_shortcut > 0) widest += kShortcutGap + widest_shortcut;
  return 2 * kBorder + kTextLeft + widest + kTextRight;
}

int MenuList::NumberOf(int item) const {
  if (item < 0 || item >= static_cast<int>(items_.size()) || items_[item].separator) return -1;
  int number = 0;
  for (int i = 0; i < item; ++i) number += items_[i].separator ? 0 : 1;
  return number;
}

// These depend on the current rect.h. While the list scrolls, the item band shrinks by one arrow
// strip at each end.
bool MenuList::Scrolls() const { return NaturalHeight() > rect.h; }
int MenuList::ListTop() const { return kBorder + (Scrolls() ? kArrowHeight : 0); }
int MenuList::ListBottom() const { return rect.h - kBorder - (Scrolls() ? kArrowHeight : 0); }

// Walks up from the end while whole items still fit. With 100 pixels of room and 20-pixel entries,
// five items fit, so the result is count - 5, or 0 when there are fewer than five.
int MenuList::LastTop() const {
  int room = ListBottom() - ListTop();
  int top = static_cast<int>(items_.size());
  while (top > 0 && room - ItemHeight(top - 1) >= 0) room -= ItemHeight(--top);
  return top;
}

// Items above top_, or starting at or below the band's bottom, get an empty rectangle. A partly
// shown last row is cut in height, which KeepHotVisible relies on.
Rect MenuList::ItemRect(int item) const {
  if (item < top_ || item >= static_cast<int>(items_.size())) return {};
  int y = ListTop();
  const int bottom = ListBottom();
  for (int i = top_; i < item && y < bottom; ++i) y += ItemHeight(i);
  if (y >= bottom) return {};
  return {kBorder, y, rect.w - 2 * kBorder, std::min(ItemHeight(item), bottom - y)};
}

int MenuList::ItemAt(int x, int y) const {
  if (x < kBorder || x >= rect.w - kBorder || y < ListTop() || y >= ListBottom()) return -1;
  int row_top = ListTop();
  for (int i = top_; i < static_cast<int>(items_.size()); ++i) {
    if (y < row_top + ItemHeight(i)) return i;
    row_top += ItemHeight(i);
  }
  return -1;
}

void MenuList::ScrollBy(int items) { top_ = std::clamp(top_ + items, 0, std::max(0, LastTop())); }

void MenuList::Choose(int item) {
  const int number = NumberOf(item);
  if (number >= 0 && items_[item].enabled && on_choose) on_choose(number);
}

void MenuList::KeepHotVisible() {
  if (hot_ < 0) return;
  if (hot_ < top_) {
    top_ = hot_;
    return;
  }
  // Only a row shown whole keeps its full height; hidden rows have height 0 and cut rows less.
  if (ItemRect(hot_).h == ItemHeight(hot_)) return;
  // Below the list: scroll so that it is the last item shown whole.
  const int room = ListBottom() - ListTop();
  int top = hot_;
  int used = ItemHeight(hot_);
  while (top > 0 && used + ItemHeight(top - 1) <= room) used += ItemHeight(--top);
  top_ = top;
}

// Moves the highlight to the next entry up or down, round the ends as
// menus do, skipping separators.
void MenuList::MoveHot(int step) {
  const int count = static_cast<int>(items_.size());
  if (count == 0) return;
  // Starting from -1 or count makes the first step land on the first or last item. count tries
  // means a list of only separators leaves hot_ unchanged.
  int item = hot_ < 0 ? (step > 0 ? -1 : count) : hot_;
  for (int tries = 0; tries < count; ++tries) {
    // Wraps around the ends: with 5 items, hot_ at 4 and a step of 1, it goes to 0.
    item = (item + step + count) % count;
    if (!items_[item].separator) {
      hot_ = item;
      KeepHotVisible();
      return;
    }
  }
}

bool MenuList::OnKeyDown(int key, Mods mods) {
  // Alt keys are declined so that whatever is behind the list can handle them.
  if (mods.alt) return false;
  switch (key) {
    case vk::kUp: MoveHot(-1); return true;
    case vk::kDown: MoveHot(1); return true;
    case vk::kHome: hot_ = -1; MoveHot(1); return true;
    case vk::kEnd: hot_ = -1; MoveHot(-1); return true;
    // With nothing highlighted, NumberOf(-1) is -1 and nothing is chosen.
    case vk::kReturn: Choose(hot_); return true;
    default: return false;
  }
}

bool MenuList::OnChar(unsigned char ch) {
  const unsigned char wanted = static_cast<unsigned char>(std::toupper(ch));
  // Controls and space are never accelerators. The first enabled entry whose letter matches is
  // chosen at once, without moving the highlight.
  if (ch <= 32) return false;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i].separator && items_[i].enabled && MnemonicOf(items_[i].text) == wanted) {
      Choose(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

void MenuList::OnMouseDown(int, int y, int button, int) {
  // A press acts only on the arrow strips; entries are chosen on release.
  if (button != 1 || !Scrolls()) return;
  if (y < ListTop()) ScrollBy(-1);
  else if (y >= ListBottom()) ScrollBy(1);
}

void MenuList::OnMouseUp(int x, int y, int button, bool inside) {
  if (button == 1 && inside) Choose(ItemAt(x, y));
}

void MenuList::OnMouseMove(int x, int y, bool) {
  const int item = ItemAt(x, y);
  // Separators and empty space clear the highlight.
  hot_ = NumberOf(item) >= 0 ? item : -1;
}

bool MenuList::OnWheel(int steps) {
  // Each wheel step moves three items, and positive steps scroll toward the top.
  ScrollBy(-3 * steps);
  return true;
}

void MenuList::Paint(Canvas& cv, const Rect& r, const PaintState&) const {
  cv.Fill(r, colors::kFace);
  cv.Edge(r, true);
  const Font& f = GetFont(font);
  const Rect saved = cv.Clip();
  // Clipping to the item band keeps a cut last row from drawing over the bottom arrow strip.
  cv.SetClip(Intersect(saved, {r.x, r.y + ListTop(), r.w, ListBottom() - ListTop()}));
  for (int i = top_; i < static_cast<int>(items_.size()); ++i) {
    const Rect local = ItemRect(i);
    if (local.h == 0) break;
    const Rect row{r.x + local.x, r.y + local.y, local.w, ItemHeight(i)};
    if (items_[i].separator) {
      // A shadow line above a light line gives the separator its etched look.
      cv.HLine(row.x + 1, row.x + row.w - 1, row.y + row.h / 2 - 1, colors::kShadow);
      cv.HLine(row.x + 1, row.x + row.w - 1, row.y + row.h / 2, colors::kLight);
      continue;
    }
    const bool hot = i == hot_;
    if (hot) cv.Fill(row, colors::kHighlight);
    const Color ink = !items_[i].enabled ? colors::kGrayText : hot ? colors::kHighlightText : text_color;
    int underline = -1;
    const std::string shown = StripMnemonic(items_[i].text, &underline);
    const int x = row.x + kTextLeft;
    const int y = row.y + (row.h - f.LineHeight()) / 2;
    cv.Text(f, x, y, shown, ink);
    cv.Underline(f, x, y, shown, underline, ink);
    if (!items_[i].shortcut.empty())
      cv.Text(f, row.x + row.w - kTextRight / 2 - f.TextWidth(items_[i].shortcut), y, items_[i].shortcut, ink);
    if (items_[i].checked) PaintCheckMark(cv, {row.x, row.y, kTextLeft, row.h}, ink);
  }
  cv.SetClip(saved);
  // Each arrow is greyed out when the list cannot scroll further that way.
  if (Scrolls()) {
    cv.Arrow({r.x + kBorder, r.y + kBorder, r.w - 2 * kBorder, kArrowHeight}, true,
             top_ > 0 ? colors::kText : colors::kGrayText);
    cv.Arrow({r.x + kBorder, r.y + r.h - kBorder - kArrowHeight, r.w - 2 * kBorder, kArrowHeight}, false,
             top_ < LastTop() ? colors::kText : colors::kGrayText);
  }
}

}  // namespace ui
