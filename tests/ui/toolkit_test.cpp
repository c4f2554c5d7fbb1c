// The toolkit's models driven directly: focus, keys, mouse, widgets' state.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/desktop/clipboard.h"
#include "platform/text/cp1252.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/edit_box.h"
#include "ui/label.h"
#include "ui/list_box.h"
#include "ui/memo.h"
#include "ui/scroll_bar.h"
#include "ui/scroll_view.h"
#include "platform/fonts/font_cache.h"
#include "platform/fonts/font_lookup.h"

using namespace ui;
using platform::Cp1252ToUtf8;
using platform::LookupFontFile;
using platform::Utf8ToCp1252;

namespace {

template <class W>
W* Place(Dialog& d, const char* name, Rect r) {
  auto w = std::make_unique<W>(name);
  w->rect = r;
  return d.Add(std::move(w));
}

// A small form: an edit box, OK (default) and Cancel buttons, a hidden and
// a disabled button that focus must skip.
struct Form {
  Dialog d;
  EditBox* edit;
  Button* ok;
  Button* cancel;
  Button* hidden;
  Button* disabled;
  int clicks_ok = 0;
  Form() {
    d.client_width = 300;
    d.client_height = 100;
    edit = Place<EditBox>(d, "edit", {10, 10, 200, 21});
    ok = Place<Button>(d, "ok", {10, 60, 75, 25});
    ok->caption = "&OK";
    ok->is_default = true;
    ok->modal_result = kMrOk;
    ok->on_click = [this] { ++clicks_ok; };
    hidden = Place<Button>(d, "hidden", {90, 60, 75, 25});
    hidden->caption = "&Hidden";
    hidden->visible = false;
    disabled = Place<Button>(d, "disabled", {90, 60, 75, 25});
    disabled->caption = "&Disabled";
    disabled->enabled = false;
    cancel = Place<Button>(d, "cancel", {170, 60, 75, 25});
    cancel->caption = "Ca&ncel";
    cancel->modal_result = kMrCancel;
    d.BeginModal();
  }
};

}  // namespace

TEST(Mnemonic, FirstSingleAmpersandMarksTheKey) {
  struct Case {
    const char* caption;
    unsigned char key;
    const char* shown;
    int underline;
  } cases[] = {
      {"&Abort", 'A', "Abort", 0}, {"C&lear", 'L', "Clear", 1},   {"a&&b", 0, "a&b", -1},
      {"&&x&y", 'Y', "&xy", 2},    {"end&", 0, "end&", -1},       {"&\xe9t\xe9", 0xC9, "\xe9t\xe9", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(MnemonicOf(c.caption), c.key);
    int underline = 99;
    EXPECT_EQ(StripMnemonic(c.caption, &underline), c.shown);
    EXPECT_EQ(underline, c.underline);
  }
}

TEST(Cp1252, RoundTripsThroughUtf8) {
  const std::string all_high = "\x80\x9f\xa0\xe9\xff";
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xe2\x82\xac");  // the euro sign
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all_high)), all_high);
  // Characters outside the code page and broken sequences never pass through raw.
  EXPECT_EQ(Utf8ToCp1252("a\xe4\xb8\x80" "b"), "a?b");
  EXPECT_EQ(Utf8ToCp1252("a\x80" "b\xc3"), "ab");
}

TEST(Fonts, WindowsFamiliesFindInstalledFonts) {
  for (const char* family : {"Arial", "Times New Roman", "Courier New", "MS Sans Serif"}) {
    SCOPED_TRACE(family);
    auto file = LookupFontFile(family, false, false);
    ASSERT_TRUE(file.has_value());
    EXPECT_FALSE(file->path.empty());
    FontSpec spec;
    spec.family = family;
    spec.pixel_size = 12;
    const Font& f = GetFont(spec);
    EXPECT_TRUE(f.HasFace());
    EXPECT_GE(f.LineHeight(), 12);
    EXPECT_LT(f.LineHeight(), 20);
  }
  // A monospaced stand-in really is monospaced, and metric-compatible with
  // its original: 7 pixels per character at 12 pixels.
  const Font& mono = GetFont({"Courier New", 12});
  EXPECT_EQ(mono.TextWidth("iiii"), mono.TextWidth("MMMM"));
  EXPECT_EQ(mono.CharWidth('M'), 7);
  // Absurd sizes are clamped to one shared font, not a new one per call.
  EXPECT_EQ(&GetFont({"Arial", 100000}), &GetFont({"Arial", 600}));
}

TEST(Fonts, WrapTextBreaksAtLineEndsAndBetweenWords) {
  const Font& f = GetFont({"Courier New", 12});  // 7 pixels a character
  EXPECT_EQ(WrapText(f, "a\r\nb\rc\nd", 0), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(WrapText(f, "one\r\n\r\ntwo", 0), (std::vector<std::string>{"one", "", "two"}));
  EXPECT_EQ(WrapText(f, "alpha beta gamma", 7 * 11), (std::vector<std::string>{"alpha beta", "gamma"}));
  // A word wider than the line is cut between characters.
  EXPECT_EQ(WrapText(f, "abcdefgh", 7 * 3), (std::vector<std::string>{"abc", "def", "gh"}));
  EXPECT_EQ(WrapText(f, "", 50), std::vector<std::string>{""});
}

TEST(DialogKeys, TabCyclesThroughUsableWidgetsBothWays) {
  Form f;
  EXPECT_EQ(f.d.Focus(), f.edit);  // the first focusable widget
  f.d.KeyDown(vk::kTab, {});
  EXPECT_EQ(f.d.Focus(), f.ok);
  f.d.KeyDown(vk::kTab, {});
  EXPECT_EQ(f.d.Focus(), f.cancel);  // hidden and disabled are skipped
  f.d.KeyDown(vk::kTab, {});
  EXPECT_EQ(f.d.Focus(), f.edit);
  f.d.KeyDown(vk::kTab, {.shift = true});
  EXPECT_EQ(f.d.Focus(), f.cancel);
  EXPECT_FALSE(f.d.Done());
}

TEST(DialogKeys, ReturnClicksDefaultOrFocusedButton) {
  Form f;
  f.d.KeyDown(vk::kReturn, {});
  EXPECT_TRUE(f.d.Done());
  EXPECT_EQ(f.d.Result(), kMrOk);
  EXPECT_EQ(f.clicks_ok, 1);

  Form g;
  g.d.SetFocus(g.cancel);
  g.d.KeyDown(vk::kReturn, {});
  EXPECT_EQ(g.d.Result(), kMrCancel);
  EXPECT_EQ(g.clicks_ok, 0);
}

TEST(DialogKeys, MnemonicsNeedAltWhileTypingGoesToAnEditBox) {
  Form f;
  f.d.TextInput("n");  // typed into the edit box
  EXPECT_EQ(f.edit->Text(), "n");
  EXPECT_FALSE(f.d.Done());
  f.d.KeyDown('N', {.alt = true});
  EXPECT_EQ(f.d.Result(), kMrCancel);

  Form g;
  g.d.SetFocus(g.ok);
  g.d.TextInput("n");  // a plain letter works when no widget takes typing
  EXPECT_EQ(g.d.Result(), kMrCancel);

  Form h;
  h.d.KeyDown('H', {.alt = true});  // hidden and disabled buttons never answer
  h.d.KeyDown('D', {.alt = true});
  EXPECT_FALSE(h.d.Done());
}

TEST(DialogKeys, EscapeUsesCancelButtonThenCloseSettingThenKeyPress) {
  Form f;
  f.cancel->is_cancel = true;
  f.cancel->modal_result = kMrNo;
  f.d.KeyDown(vk::kEscape, {});
  EXPECT_EQ(f.d.Result(), kMrNo);

  Form g;
  g.d.close_result = kMrAbort;
  g.d.escape_closes = true;
  g.d.KeyDown(vk::kEscape, {});
  EXPECT_EQ(g.d.Result(), kMrAbort);

  Form h;
  std::string pressed;
  h.d.on_key_press = [&](unsigned char ch) {
    pressed += static_cast<char>(ch);
    return true;
  };
  h.d.KeyDown(vk::kEscape, {});
  h.d.KeyDown(vk::kBack, {.shift = true});  // no text selected: the box takes it
  EXPECT_FALSE(h.d.Done());
  EXPECT_EQ(pressed, "\x1b");
}

TEST(DialogKeys, PreviewSeesKeysBeforeTheFocusedWidget) {
  Form f;
  std::vector<int> seen;
  f.d.on_key_down = [&](int key, Mods) {
    seen.push_back(key);
    return key == vk::kReturn;
  };
  f.d.KeyDown(vk::kReturn, {});
  f.d.KeyDown(vk::kLeft, {});
  EXPECT_FALSE(f.d.Done());  // the preview kept Return from the default button
  EXPECT_EQ(seen, (std::vector<int>{vk::kReturn, vk::kLeft}));
}

TEST(DialogMouse, ButtonClicksOnlyWhenReleasedOverIt) {
  Form f;
  f.d.MouseDown(20, 70, 1);
  EXPECT_TRUE(f.ok->Pressed());
  EXPECT_EQ(f.d.Focus(), f.ok);
  f.d.MouseMove(250, 5);  // dragged off: shown released
  EXPECT_FALSE(f.ok->Pressed());
  f.d.MouseUp(250, 5, 1);
  EXPECT_FALSE(f.d.Done());
  f.d.MouseDown(20, 70, 2);  // the right button does not press
  f.d.MouseUp(20, 70, 2);
  EXPECT_FALSE(f.d.Done());
  f.d.MouseDown(20, 70, 1);
  f.d.MouseUp(21, 71, 1);
  EXPECT_EQ(f.d.Result(), kMrOk);
  // Disabled and hidden buttons take no clicks even where they lie.
  Form g;
  g.d.MouseDown(100, 70, 1);
  g.d.MouseUp(100, 70, 1);
  EXPECT_FALSE(g.d.Done());
}

TEST(DialogMouse, HintFollowsTheMouse) {
  Form f;
  f.ok->hint = "Accept";
  f.d.MouseMove(20, 70);
  EXPECT_EQ(f.d.HoverHint(), "Accept");
  f.ok->show_hint = false;
  EXPECT_EQ(f.d.HoverHint(), "");
  f.ok->show_hint = true;
  f.d.MouseMove(280, 5);
  EXPECT_EQ(f.d.HoverHint(), "");
  f.d.MouseMove(20, 70);
  f.d.MouseLeave();
  EXPECT_EQ(f.d.HoverHint(), "");
}

TEST(DialogMouse, CloseRequestGivesTheCloseResult) {
  Form f;
  f.d.close_result = kMrAbort;
  f.d.RequestClose();
  EXPECT_EQ(f.d.Result(), kMrAbort);
  f.d.BeginModal();  // a dialog is reusable
  EXPECT_FALSE(f.d.Done());
  EXPECT_EQ(f.d.Result(), kMrNone);
}

TEST(EditBoxTest, EditsSelectsAndLimits) {
  Form f;
  f.d.TextInput("hello");
  f.d.KeyDown(vk::kLeft, {});
  f.d.KeyDown(vk::kBack, {});
  EXPECT_EQ(f.edit->Text(), "helo");
  f.d.KeyDown(vk::kHome, {});
  f.d.KeyDown(vk::kDelete, {});
  EXPECT_EQ(f.edit->Text(), "elo");
  f.d.KeyDown(vk::kRight, {.shift = true});
  f.d.KeyDown(vk::kRight, {.shift = true});
  EXPECT_EQ(f.edit->SelStart(), 0u);
  EXPECT_EQ(f.edit->SelLength(), 2u);
  f.d.TextInput("X");
  EXPECT_EQ(f.edit->Text(), "Xo");
  f.edit->max_length = 4;
  f.d.TextInput("abcdef");
  EXPECT_EQ(f.edit->Text(), "Xabo");
  f.edit->SelectAll();
  f.d.TextInput("\t");  // control characters are not text
  EXPECT_EQ(f.edit->Text(), "Xabo");
  // A long text scrolls so the caret stays inside the box.
  f.edit->max_length = 0;
  f.edit->SetText(std::string(200, 'W'));
  EXPECT_GT(f.edit->ScrollX(), 0);
  f.d.KeyDown(vk::kHome, {});
  EXPECT_EQ(f.edit->ScrollX(), 0);
}

TEST(EditBoxTest, CopiesAndPastesThroughTheClipboard) {
  Form f;
  f.edit->SetText("copy me");
  f.d.KeyDown('A', {.ctrl = true});
  f.d.KeyDown('C', {.ctrl = true});
  EXPECT_EQ(ClipboardGetText(), "copy me");
  ClipboardSetText("line one\r\nline two");
  f.d.KeyDown(vk::kEnd, {});
  f.d.KeyDown('V', {.ctrl = true});
  EXPECT_EQ(f.edit->Text(), "copy meline one");
}

TEST(MemoTest, ScrollsByKeysWheelAndBar) {
  Dialog d;
  d.client_width = 200;
  d.client_height = 200;
  auto* memo = Place<Memo>(d, "memo", {0, 0, 200, 4 + 10 * 14});
  memo->font = {"Courier New", 12};
  const int lh = GetFont(memo->font).LineHeight();
  memo->rect.h = 4 + 10 * lh;  // exactly ten lines
  for (int i = 0; i < 25; ++i) memo->AddLine("line " + std::to_string(i));
  d.BeginModal();
  EXPECT_EQ(d.Focus(), memo);
  EXPECT_EQ(memo->VisibleLineCount(), 10);
  EXPECT_EQ(memo->TopLine(), 0);
  memo->ScrollToBottom();
  EXPECT_EQ(memo->TopLine(), 15);
  d.KeyDown(vk::kPrior, {});
  EXPECT_EQ(memo->TopLine(), 5);
  d.KeyDown(vk::kUp, {});
  EXPECT_EQ(memo->TopLine(), 4);
  d.MouseMove(50, 50);
  d.MouseWheel(1);
  EXPECT_EQ(memo->TopLine(), 1);
  d.MouseWheel(5);
  EXPECT_EQ(memo->TopLine(), 0);
  // The bar's down arrow, then the track below the thumb (a page).
  const Rect bar = memo->ScrollBarRect();
  d.MouseDown(bar.x + 5, bar.y + bar.h - 5, 1);
  d.MouseUp(bar.x + 5, bar.y + bar.h - 5, 1);
  EXPECT_EQ(memo->TopLine(), 1);
  d.MouseDown(bar.x + 5, bar.y + bar.h - 25, 1);
  d.MouseUp(bar.x + 5, bar.y + bar.h - 25, 1);
  EXPECT_EQ(memo->TopLine(), 11);
  // Dragging the thumb to the bottom reaches the last page.
  const Rect thumb = memo->Bar().Thumb(bar);
  d.MouseDown(thumb.x + 5, thumb.y + 2, 1);
  d.MouseMove(thumb.x + 5, bar.y + bar.h + 50);
  d.MouseUp(thumb.x + 5, bar.y + bar.h + 50, 1);
  EXPECT_EQ(memo->TopLine(), 15);
  // Return is not the memo's: it goes on to the dialog.
  EXPECT_FALSE(memo->WantsReturn());
}

TEST(MemoTest, WrapsLongLinesAndKeepsTheText) {
  Dialog d;
  auto* memo = Place<Memo>(d, "memo", {0, 0, 4 + ScrollBar::kWidth + 2 + 7 * 10, 100});
  memo->font = {"Courier New", 12};
  memo->AddLine("aaaa bbbb cccc");
  memo->AddLine("");
  EXPECT_EQ(memo->DisplayLines(), (std::vector<std::string>{"aaaa bbbb", "cccc", ""}));
  EXPECT_EQ(memo->Text(), "aaaa bbbb cccc\r\n");
  memo->word_wrap = false;
  memo->AddLine("x");
  EXPECT_EQ(memo->DisplayLines().size(), 3u);
  memo->Clear();
  EXPECT_TRUE(memo->DisplayLines().empty());
  EXPECT_EQ(memo->TopLine(), 0);
}

TEST(ListBoxTest, SelectsByKeysAndMouseAndFollowsSelection) {
  Dialog d;
  d.client_width = 200;
  d.client_height = 200;
  auto* list = Place<ListBox>(d, "list", {0, 0, 150, 0});
  list->rect.h = 4 + 5 * list->ItemHeight();
  for (int i = 0; i < 12; ++i) list->items.push_back("item " + std::to_string(i));
  int selects = 0, activations = 0;
  list->on_select = [&] { ++selects; };
  list->on_activate = [&] { ++activations; };
  d.BeginModal();
  EXPECT_EQ(list->VisibleCount(), 5);
  EXPECT_TRUE(list->HasScrollBar());
  d.KeyDown(vk::kDown, {});
  EXPECT_EQ(list->ItemIndex(), 0);
  d.KeyDown(vk::kEnd, {});
  EXPECT_EQ(list->ItemIndex(), 11);
  EXPECT_EQ(list->TopIndex(), 7);
  d.KeyDown(vk::kPrior, {});
  EXPECT_EQ(list->ItemIndex(), 6);
  EXPECT_EQ(list->TopIndex(), 6);
  const int ih = list->ItemHeight();
  d.MouseDown(20, 2 + ih * 2 + 1, 1, 2);  // double click on the third row shown
  d.MouseUp(20, 2 + ih * 2 + 1, 1);
  EXPECT_EQ(list->ItemIndex(), 8);
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(selects, 4);
  list->SetItemIndex(99);  // beyond the end: the last item
  EXPECT_EQ(list->ItemIndex(), 11);
  list->SetItemIndex(-5);
  EXPECT_EQ(list->ItemIndex(), -1);
}

// Stepping down one row at a time scrolls by one as soon as the selection
// leaves the visible rows, and stepping back up shows it at the top.
TEST(ListBoxTest, TheSelectedRowStaysVisibleStepByStep) {
  Dialog d;
  d.client_width = 200;
  d.client_height = 200;
  auto* list = Place<ListBox>(d, "list", {0, 0, 150, 0});
  list->rect.h = 4 + 5 * list->ItemHeight();
  for (int i = 0; i < 8; ++i) list->items.push_back("item " + std::to_string(i));
  d.BeginModal();
  for (int i = 0; i < 8; ++i) {
    d.KeyDown(vk::kDown, {});
    ASSERT_EQ(list->ItemIndex(), i);
    EXPECT_EQ(list->TopIndex(), std::max(0, i - 4)) << "row " << i;
  }
  for (int i = 6; i >= 0; --i) {
    d.KeyDown(vk::kUp, {});
    ASSERT_EQ(list->ItemIndex(), i);
    EXPECT_EQ(list->TopIndex(), std::min(3, i)) << "row " << i;
  }
}

TEST(ScrollViewTest, ChildrenMoveWithTheScrollPosition) {
  Dialog d;
  d.client_width = 200;
  d.client_height = 200;
  auto* view = Place<ScrollView>(d, "view", {10, 10, 150, 100});
  auto button = std::make_unique<Button>("deep");
  button->rect = {5, 250, 60, 20};
  button->modal_result = kMrYes;
  Button* deep = view->Add(std::move(button));
  d.BeginModal();
  EXPECT_EQ(view->ContentHeight(), 270);
  EXPECT_TRUE(view->HasScrollBar());
  EXPECT_EQ(d.ClientRect(*deep), (Rect{15, 260, 60, 20}));
  EXPECT_EQ(d.WidgetAt(20, 265), nullptr);  // outside the view: cut off
  d.MouseMove(50, 50);
  d.MouseWheel(-4);
  EXPECT_EQ(view->ScrollY(), 170);  // as far as the content goes
  EXPECT_EQ(d.ClientRect(*deep), (Rect{15, 90, 60, 20}));
  EXPECT_EQ(d.WidgetAt(20, 95), deep);
  d.MouseDown(20, 95, 1);
  d.MouseUp(20, 95, 1);
  EXPECT_EQ(d.Result(), kMrYes);
  EXPECT_EQ(d.Find("deep"), deep);
}

TEST(LabelTest, WrapsAndFitsItsHeight) {
  Label l("label");
  l.font = {"Courier New", 12};
  l.rect = {0, 0, 7 * 6, 5};
  l.text = "&one two three";
  EXPECT_EQ(l.Lines(), (std::vector<std::string>{"one two three"}));
  l.word_wrap = true;
  EXPECT_EQ(l.Lines(), (std::vector<std::string>{"one", "two", "three"}));
  l.FitHeight();
  EXPECT_EQ(l.rect.h, 3 * GetFont(l.font).LineHeight());
}
