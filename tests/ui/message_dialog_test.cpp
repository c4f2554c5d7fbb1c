// The message dialog: its layout, the answers that keys and clicks give, the
// input box, the look settings, and what it paints with the built-in and a
// custom skin.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/desktop/tool_window.h"

#include <functional>

#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/edit_box.h"
#include "ui/label.h"
#include "ui/modal.h"
#include "windows/message_dialog.h"
#include "windows/message_dialog_skin.h"
#include "tests/support/fixtures/sdl_events.h"

using namespace ui;

namespace {

// SetUp clears any size and position left by an earlier test, since all tests share one form.
class MessageDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartVideo();
    form().SetSize(-1, -1);
    form().SetPosition(-1, -1);
  }
  void TearDown() override {
    // The one window of the run keeps its look: give the next test the default.
    form().SetBackground(DefaultMessageBackground(), false, {});
    form().SetButtonImages(DefaultMessageButtons());
    form().SetAlpha(1);
  }
  // GetMessageForm returns the single form used by every test, so changes made here carry over to
  // later tests.
  static TMessageForm& form() { return GetMessageForm(); }
  // Clicks 10 pixels inside the button's top-left corner, which lands on the button at either
  // button size used in these tests.
  static void ClickOn(const Button* b) { uitest::PushClick(b->rect.x + 10, b->rect.y + 10); }
  // Text heights are checked in multiples of the message font's line height.
  static int LineHeight() { return GetFont(form().TextLabel->font).LineHeight(); }
};

TEST_F(MessageDialogTest, LayoutFollowsTheTextTheButtonsAndTheSettings) {
  // "\r" splits the text into two lines. The empty middle caption leaves button 2 hidden, while
  // buttons 1 and 3 show.
  form().PrepareMessage("one\rtwo", "Yes", "", "No");
  EXPECT_EQ(form().Form().client_width, 320) << "the built-in background's width";
  EXPECT_EQ(form().TextLabel->rect, (Rect{24, 16, 272, 2 * LineHeight()}));
  // Two text lines, the 25-pixel button row and 48 pixels of margins: the buttons sit 41 above the
  // bottom, 96 apart (80 wide plus a 16 gap), and 24 + 272 + 24 = 320.
  const int height = 2 * LineHeight() + 25 + 48;
  EXPECT_EQ(form().Form().client_height, height);
  EXPECT_EQ(form().Buttons[0]->rect, (Rect{24, height - 41, 80, 25}));
  EXPECT_EQ(form().Buttons[1]->rect.x, 120);
  EXPECT_EQ(form().Buttons[2]->rect.x, 216);
  EXPECT_TRUE(form().Buttons[0]->visible);
  EXPECT_FALSE(form().Buttons[1]->visible);
  EXPECT_FALSE(form().TextEdit->visible);
  EXPECT_FALSE(form().Form().bordered);

  // The input box adds the edit box and its gap above the buttons.
  form().PrepareInput("name?", "x");
  // The input box adds its 21-pixel edit box and the 16-pixel gap above the buttons to a single
  // line of text, and the edit box sits just above that gap.
  const int input_height = LineHeight() + 25 + 48 + 21 + 16;
  EXPECT_EQ(form().Form().client_height, input_height);
  EXPECT_EQ(form().TextEdit->rect, (Rect{24, input_height - 41 - 16 - 21, 272, 21}));

  // A long text wraps within the margins and makes the window taller.
  form().PrepareMessage(std::string(400, 'w'), "", "OK", "");
  EXPECT_GT(form().TextLabel->rect.h, 3 * LineHeight());

  // With a fixed 200x90 window, the lone middle button is centred at (200 - 80)/2 = 60, and its
  // top is 90 - 41 = 49.
  form().SetSize(200, 90);
  form().SetPosition(10, 20);
  form().PrepareMessage("x", "", "OK", "");
  EXPECT_EQ(form().Form().client_width, 200);
  EXPECT_EQ(form().Form().client_height, 90);
  EXPECT_EQ(form().Buttons[1]->rect, (Rect{60, 49, 80, 25}));
  EXPECT_EQ(form().Form().left, 10);
  EXPECT_EQ(form().Form().top, 20);
  form().SetSize(0, 0);
  form().SetPosition(-1, -1);
  form().PrepareMessage("x", "", "OK", "");
  EXPECT_EQ(form().Form().client_width, 320) << "0 restores the automatic size";
  EXPECT_EQ(form().Form().left, -1) << "below 0 centres";
}

// Accelerator keeps the case of the character after the last "&", gives 0 when nothing follows it,
// and treats "&&x" as marking 'x'.
TEST_F(MessageDialogTest, AcceleratorIsTheCharacterAfterTheLastAmpersand) {
  const struct {
    const char* text;
    unsigned char accelerator;
  } cases[] = {{"&Left", 'L'}, {"A&b&c", 'c'}, {"end&", 0}, {"none", 0}, {"&&x", 'x'}, {"", 0}};
  for (const auto& c : cases) {
    form().SetButtonText(0, c.text);
    EXPECT_EQ(form().Accelerator(0), c.accelerator) << c.text;
  }
}

// The underlined letter is the one that answers: the last "&" wins.
TEST_F(MessageDialogTest, TheUnderlinedLetterIsTheAcceleratorThatAnswers) {
  // LastMnemonicAt returns the index of the underlined character in the shown text, where "&&"
  // shows a single "&", and upper-cases the mnemonic: "&ok" underlines index 0 and gives 'O'.
  const struct {
    const char* text;
    int underline;  // in the shown text
    unsigned char mnemonic;
  } cases[] = {{"&A&B", 1, 'B'}, {"Save&", -1, 0}, {"A&&B", 2, 'B'}, {"A&&", 1, '&'}, {"x&&&y", 2, 'Y'},
               {"&ok", 0, 'O'},  {"plain", -1, 0}};
  for (const auto& c : cases) {
    // Starting at 1 shows that the call writes 0 when there is no mnemonic, instead of leaving the
    // value alone.
    unsigned char mnemonic = 1;
    EXPECT_EQ(LastMnemonicAt(c.text, &mnemonic), c.underline) << c.text;
    EXPECT_EQ(mnemonic, c.mnemonic) << c.text;
    form().SetButtonText(0, c.text);
    EXPECT_EQ(form().Buttons[0]->Mnemonic(), c.mnemonic) << c.text;
  }
}

// Results are 1 to 3 for the button that answered and 0 for Escape, a closed window or no answer.
TEST_F(MessageDialogTest, KeysAndClicksAnswer) {
  struct Case {
    const char* what;
    const char* b1;
    const char* b2;
    const char* b3;
    std::function<void()> input;
    int result;
  } cases[] = {
      {"Enter: the first visible button", "Yes", "", "No", [] { uitest::PushKey(SDLK_RETURN); }, 1},
      {"Space: the first visible button", "", "OK", "Cancel", [] { uitest::PushText(" "); }, 2},
      {"Escape", "Yes", "", "No", [] { uitest::PushKey(SDLK_ESCAPE); }, 0},
      {"click on the right button", "Yes", "", "No", [] { ClickOn(form().Buttons[2]); }, 3},
      {"accelerator, lower case", "&Left", "", "&Right", [] { uitest::PushText("l"); }, 1},
      {"accelerator, upper case", "&Left", "", "&Right", [] { uitest::PushText("R"); }, 3},
      {"Ctrl with the accelerator", "&Left", "", "&Right", [] { uitest::PushKey(SDLK_r, KMOD_LCTRL); }, 3},
      {"other letters do nothing", "&Left", "", "&Right", [] {
         uitest::PushText("x");
         uitest::PushKey(SDLK_x, KMOD_LCTRL);
         uitest::PushKey(SDLK_l, KMOD_LALT);
       }, 0},
      {"no buttons: Enter and Space do nothing", "", "", "", [] {
         uitest::PushKey(SDLK_RETURN);
         uitest::PushText(" ");
       }, 0},
      {"window closed", "Yes", "", "No", [] { uitest::PushWindowClose(); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Laying out the buttons first gives ClickOn their rectangles before the events are queued.
    form().PrepareMessage("Go on?", c.b1, c.b2, c.b3);  // places the buttons for the clicks
    c.input();
    EXPECT_EQ(ShowMessageDialog("Go on?", c.b1, c.b2, c.b3), c.result);
  }
}

// AskValue returns the edit box's text even when Escape closes the dialog. Result tells how it
// closed: 2 for the OK button, 0 for Escape.
TEST_F(MessageDialogTest, InputBoxReturnsItsTextHoweverItCloses) {
  // The default is selected: typing replaces it, and Space types a blank.
  uitest::PushText("a b");
  uitest::PushKey(SDLK_RETURN);
  EXPECT_EQ(AskValue("Name?", "default"), "a b");
  EXPECT_EQ(form().Result(), 2);
  EXPECT_TRUE(form().TextEdit->visible);
  EXPECT_FALSE(form().Buttons[0]->visible);
  EXPECT_EQ(form().Buttons[1]->caption, "OK");

  uitest::PushKey(SDLK_END);
  uitest::PushText("9");
  uitest::PushKey(SDLK_ESCAPE);
  EXPECT_EQ(AskValue("Number?", "12"), "129");
  EXPECT_EQ(form().Result(), 0);

  // Hidden buttons keep their accelerators, and Ctrl reaches them while the
  // box takes the typing.
  form().PrepareMessage("", "", "", "&Quit");
  uitest::PushText("q");
  uitest::PushKey(SDLK_q, KMOD_LCTRL);
  EXPECT_EQ(AskValue("?", ""), "q");
  EXPECT_EQ(form().Result(), 3);
}

TEST_F(MessageDialogTest, AlphaCaptionFontsAndColours) {
  const struct {
    double alpha;
    int value;
  } alphas[] = {{0.5, 128}, {1, 255}, {2, 255}, {-1, 0}, {0.1, 26}};
  for (const auto& a : alphas) {
    form().SetAlpha(a.alpha);
    EXPECT_EQ(form().AlphaValue(), a.value) << a.alpha;
  }
  form().SetAlpha(0.5);
  EXPECT_DOUBLE_EQ(form().Form().opacity, 128 / 255.0);

  form().SetCaption(true, "Question");
  EXPECT_TRUE(form().Form().bordered);
  EXPECT_EQ(form().Form().caption, "Question");
  form().SetCaption(false, "");
  EXPECT_FALSE(form().Form().bordered);

  const FontSpec before = form().Buttons[0]->font;
  // The colour is in 0x00BBGGRR, so 0x0000FF is red {255, 0, 0}. Style 2 gives italic without
  // bold, and 12 points becomes 16 pixels.
  form().SetButtonFont({"Courier New", 12, 0x0000FF, 2});
  for (const Button* b : form().Buttons) {
    EXPECT_EQ(b->font.family, "Courier New");
    EXPECT_EQ(b->font.pixel_size, 16);
    EXPECT_TRUE(b->font.italic);
    EXPECT_FALSE(b->font.bold);
    EXPECT_EQ(b->text_color, (Color{255, 0, 0, 255}));
    EXPECT_EQ(b->hover_text_color, (Color{255, 255, 255, 255})) << "the mouse-over colour stays";
  }
  form().SetButtonFont({"", -1, -1, 7});  // keeps everything
  EXPECT_EQ(form().Buttons[2]->font.family, "Courier New");
  EXPECT_TRUE(form().Buttons[2]->font.italic);
  // Afterwards the button font must equal the one saved before, so later tests see the original
  // buttons.
  form().SetButtonFont({before.family, 8, 0xFFFFFF, 1});
  EXPECT_EQ(form().Buttons[0]->font, before);

  form().SetMouseColor(0x00FF00);
  EXPECT_EQ(form().Buttons[1]->hover_text_color, (Color{0, 255, 0, 255}));
  form().SetMouseColor(0xFFFFFF);
  // The colour's bytes come out reversed: 0x102030 becomes red 0x30, green 0x20, blue 0x10.
  form().SetInputColor(0x102030);
  EXPECT_EQ(form().TextEdit->back_color, (Color{0x30, 0x20, 0x10, 255}));
  form().SetInputColor(3947580);
}

// The dialog as painted: what the window shows at a few places.
class MessageDialogPaint : public MessageDialogTest {
 protected:
  // Reads one pixel and forces its top byte to 0xFF, so comparisons ignore the alpha the surface
  // holds.
  static uint32_t At(platform::ToolWindow& r, int x, int y) {
    uint32_t p = 0;
    const platform::PaintRect sr{x, y, 1, 1};
    EXPECT_TRUE(r.Surface().ReadPixels(&sr, &p));
    return p | 0xFF000000u;
  }
  static int CountOf(platform::ToolWindow& r, const Rect& rect, uint32_t colour) {
    std::vector<uint32_t> px(size_t(rect.w) * size_t(rect.h));
    const platform::PaintRect sr{rect.x, rect.y, rect.w, rect.h};
    EXPECT_TRUE(r.Surface().ReadPixels(&sr, px.data()));
    int n = 0;
    for (uint32_t p : px) n += (p | 0xFF000000u) == colour;
    return n;
  }
  // Runs the prepared dialog for one frame and hands its pixels to check.
  static void Paint(const std::function<void(platform::ToolWindow&)>& check) {
    int frames = 0;
    ModalHooks hooks;
    hooks.after_paint = [&](Dialog& d, platform::ToolWindow& r) {
      ++frames;
      check(r);
      d.EndModal(0);
    };
    form().Run(&hooks);
    EXPECT_EQ(frames, 1);
  }
  // A bitmap of w*h pixels, all of the one ARGB colour.
  static Bitmap Solid(int w, int h, uint32_t argb) { return {w, h, std::vector<uint32_t>(size_t(w) * h, argb)}; }
};

TEST_F(MessageDialogPaint, DefaultSkin) {
  const Bitmap back = DefaultMessageBackground();
  const auto buttons = DefaultMessageButtons();
  ASSERT_EQ(back.width, 320);
  ASSERT_EQ(back.height, 140);
  for (const Bitmap& b : buttons) {
    ASSERT_EQ(b.width, 80);
    ASSERT_EQ(b.height, 25);
  }
  // The three default button pictures must differ at pixel (5, 12), row 12 being the middle of a
  // 25-pixel-high button.
  EXPECT_NE(buttons[0].pixels[size_t(12) * 80 + 5], buttons[1].pixels[size_t(12) * 80 + 5])
      << "the three states differ";
  EXPECT_NE(buttons[0].pixels[size_t(12) * 80 + 5], buttons[2].pixels[size_t(12) * 80 + 5]);

  form().PrepareMessage("Hello there", "", "OK", "");
  const Rect ok = form().Buttons[1]->rect;
  const Rect text = form().TextLabel->rect;
  Paint([&](platform::ToolWindow& r) {
    EXPECT_EQ(At(r, ok.x + 3, ok.y + 3), buttons[0].pixels[size_t(3) * 80 + 3]) << "the normal picture";
    EXPECT_GT(CountOf(r, ok, 0xFFFFFFFFu), 10) << "white caption";
    EXPECT_GT(CountOf(r, text, 0xFFFFFFFFu), 20) << "white message text";
    // The window's corner shows the background's first pixel unchanged.
    EXPECT_EQ(At(r, 0, 0), back.pixels[0]) << "the background's frame";
  });
}

// "&A&B" underlines B, the key that answers, and not A.
TEST_F(MessageDialogPaint, TheAnsweringLetterIsUnderlined) {
  const uint32_t black = 0xFF000000u;
  form().SetButtonImages({Solid(80, 25, black), Solid(80, 25, black), Solid(80, 25, black)});
  form().PrepareMessage("x", "", "&A&B", "");
  const Button& b = *form().Buttons[1];
  const Font& f = GetFont(b.font);
  // The caption is centred vertically, so the baseline sits at the top plus half the leftover
  // height plus the ascent; the underline is checked one pixel below it.
  const int line_y = b.rect.y + (b.rect.h - f.LineHeight()) / 2 + f.Ascent() + 1;
  // Only "AB" is drawn, because the ampersands are not shown, and it is centred in the button, so
  // A starts at this x and B follows one A-width later.
  const int left = b.rect.x + (b.rect.w - f.TextWidth("AB")) / 2;
  const int a_width = f.CharWidth('A'), b_width = f.CharWidth('B');
  Paint([&](platform::ToolWindow& r) {
    EXPECT_EQ(CountOf(r, {left, line_y, a_width, 1}, 0xFFFFFFFFu), 0) << "A is not underlined";
    // Allows one pixel short, so an underline that stops at the glyph's last column still passes.
    EXPECT_GE(CountOf(r, {left + a_width, line_y, b_width, 1}, 0xFFFFFFFFu), b_width - 1) << "B is";
  });
  form().PrepareMessage("x", "", "&&", "");
}

TEST_F(MessageDialogPaint, CustomSkinAndFonts) {
  form().SetBackground(Solid(200, 100, 0xFF204080u), false, {});
  const uint32_t normal = 0xFF00C000u, pressed = 0xFFC00000u;
  // The first picture is the normal state and the last the pressed state, the two this test tells
  // apart.
  form().SetButtonImages({Solid(60, 20, normal), Solid(60, 20, 0xFF0000C0u), Solid(60, 20, pressed)});
  // 0x00FFFF in 0x00BBGGRR is yellow, read back from the surface as 0xFFFFFF00. The empty family
  // and the -1 values keep the current font settings.
  form().SetTextFont({"", -1, 0x00FFFF, -1});  // yellow
  form().PrepareInput("Your name?", "Ann");
  EXPECT_EQ(form().Form().client_width, 200) << "the background's width";
  const Rect ok = form().Buttons[1]->rect;
  // The 60-wide button is centred in the 200-wide window, (200 - 60)/2 = 70, and its top is 36
  // above the bottom.
  EXPECT_EQ(ok, (Rect{70, form().Form().client_height - 36, 60, 20}));
  const Rect edit = form().TextEdit->rect;
  // Pressing the button without letting go shows the pressed picture.
  uitest::PushMotion(ok.x + 5, ok.y + 5);
  uitest::PushButton(SDL_MOUSEBUTTONDOWN, ok.x + 5, ok.y + 5);
  Paint([&](platform::ToolWindow& r) {
    EXPECT_EQ(At(r, 2, 2), 0xFF204080u);
    EXPECT_EQ(At(r, ok.x + 1, ok.y + 1), pressed);
    EXPECT_GT(CountOf(r, form().TextLabel->rect, 0xFFFFFF00u), 20) << "yellow text";
    EXPECT_GT(CountOf(r, edit, 0xFF3C3C3Cu), edit.w * edit.h / 3) << "the edit box's dark grey";
  });
  // Clears any events still queued, such as the press that was never released, so the next test
  // starts with an empty queue.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  // Sets the message text back to white, the colour the default-skin checks expect.
  form().SetTextFont({"", -1, 0xFFFFFF, -1});
}

}  // namespace
