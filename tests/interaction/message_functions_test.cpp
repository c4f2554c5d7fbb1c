// The message dialog's built-ins and actions called as code calls them: the
// text shown, the answers, the input boxes' replies, the input cleared after
// each, the skin taken from sprites and backgrounds, and show_error.
#include <gtest/gtest.h>

#include <SDL.h>

#include "core/loop/input_state.h"
#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/resources/resource_table.h"
#include "functions/function_interaction_message.h"
#include "platform/text/user_locale.h"
#include "tests/support/fixtures/resource_call_fixture.h"
#include "tests/support/fixtures/sdl_events.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/edit_box.h"
#include "ui/image.h"
#include "ui/label.h"
#include "windows/message_dialog.h"
#include "windows/message_dialog_skin.h"

namespace {

// Each test starts with video and an empty background table. Teardown puts back the default
// message background and buttons, so a skin set by one test does not reach the next.
class MessageFunctions : public restest::ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    uitest::StartVideo();
    BackgroundTable().Clear();
  }
  void TearDown() override {
    GetMessageForm().SetBackground(DefaultMessageBackground(), false, {});
    GetMessageForm().SetButtonImages(DefaultMessageButtons());
    BackgroundTable().Clear();
    ResourceTest::TearDown();
  }
  static std::string Shown() {
    std::string text = GetMessageForm().TextLabel->text;
    return text.substr(0, text.size() - 1);  // the blank the layout appends
  }
  // A sprite of the given frames, each w x h of one colour with its own
  // bottom-left pixel.
  static int32_t Sprite(int w, int h, std::vector<std::pair<uint32_t, uint32_t>> frames) {
    const int32_t index = AddEmptySprite();
    CSprite* s = GetSprite(index);
    for (auto [fill, corner] : frames) {
      auto frame = TBitmap32::CreateSized(w, h);
      frame->Fill(fill, bm32_copy);
      frame->SetPixel(0, h - 1, corner);
      s->frames.push_back(std::move(frame));
    }
    s->frame_count = int32_t(frames.size());
    return index;
  }
};

TEST_F(MessageFunctions, TextOfAMessage) {
  const std::string separator = platform::UserDecimalSeparator();
  // The decimal separator is set to "," so the shown reals prove the user's separator is used; it
  // is restored after the loop.
  platform::SetUserDecimalSeparator(",");
  const struct {
    restest::Arg value;
    const char* shown;
  } cases[] = {{3.0, "3"}, {2.5, "2,50"}, {-0.5, "-0,50"}, {"a#b", "a\rb"}, {"1\\#2", "1#2"}};
  for (const auto& c : cases) {
    for (const char* name : {"show_message", "show_question"}) {
      Call(name, {c.value});
      EXPECT_EQ(Shown(), c.shown) << name;
    }
    Call("show_message_ext", {c.value, "", "", ""});
    EXPECT_EQ(Shown(), c.shown);
  }
  platform::SetUserDecimalSeparator(separator);
  // The actions expand "#" too.
  Call("action_message", {"x#y\\#"});
  EXPECT_EQ(Shown(), "x\ry#");
  // The action shows a single OK button; the first button stays hidden.
  EXPECT_EQ(GetMessageForm().Buttons[1]->caption, "OK");
  EXPECT_FALSE(GetMessageForm().Buttons[0]->visible);
}

TEST_F(MessageFunctions, AnswersAndTheInputClearedAfterwards) {
  const struct {
    const char* name;
    restest::Args args;
    SDL_Keycode key;
    double result;
  } cases[] = {
      {"show_question", {"?"}, SDLK_RETURN, 1},
      {"show_question", {"?"}, SDLK_n, 0},  // the accelerator-less No: nothing, then closed
      {"action_if_question", {"?"}, SDLK_RETURN, 1},
      {"action_if_question", {"?"}, SDLK_ESCAPE, 0},
      {"show_message", {"!"}, SDLK_RETURN, 0},
      {"show_message_ext", {"?", "&One", "T&wo", "&Three"}, SDLK_w, 2},
      {"show_message_ext", {"?", 5.0, "", "&Three"}, SDLK_RETURN, 3},  // a real is no text
      {"show_message_ext", {"?", "", "", ""}, SDLK_RETURN, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A key and a button are held before every call, so each case proves the dialog clears them
    // once it closes.
    InputKeyDown('A');
    InputMouseDown(1);
    ASSERT_TRUE(IsKeyDown('A') && IsMouseButtonDown(1));
    // Ctrl is held only for the w case, which picks "T&wo" through its accelerator and answers 2.
    uitest::PushKey(c.key, c.key == SDLK_w ? KMOD_LCTRL : KMOD_NONE);
    // A real such as 5.0 is no button text. With "&Three" as the only text, Return answers 3, and
    // with no texts at all, Return answers 0.
    EXPECT_EQ(Real(c.name, c.args), c.result);
    EXPECT_FALSE(IsKeyDown('A') || IsKeyPressed('A') || IsMouseButtonDown(1)) << "input cleared";
  }
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(MessageFunctions, InputBoxes) {
  // get_integer offers the default rounded; a reply that is no 32-bit
  // integer gives that default.
  const struct {
    double fallback;
    const char* typed;
    double result;
  } integers[] = {{7.6, nullptr, 8},      {7.6, "abc", 8},          {7.6, " -42", -42},  {2.5, nullptr, 2},
                  {0, "2147483647", 2147483647.0}, {0, "2147483648", 0}, {1, "+5", 5},  {1, "5 ", 1},
                  {1, "", 1},             {1, "1.5", 1}};
  for (const auto& c : integers) {
    SCOPED_TRACE(c.typed ? c.typed : "(kept)");
    if (c.typed) uitest::PushText(c.typed);
    // With nothing typed, Escape keeps the offered default.
    uitest::PushKey(c.typed ? SDLK_RETURN : SDLK_ESCAPE);
    // 7.6 is offered as 8 and 2.5 as 2. A reply outside 32 bits ("2147483648"), with trailing
    // characters ("5 ", "1.5") or empty gives the default. A leading space or "+" is accepted.
    EXPECT_EQ(Real("get_integer", {"How many?", c.fallback}), c.result);
  }
  // A default beyond the 64-bit range keeps its sign: the nearest integer
  // that fits is offered and answered.
  const struct {
    double fallback;
    const char* offered;
  } far[] = {{1e20, "9223372036854775807"}, {-1e20, "-9223372036854775808"}, {9.3e18, "9223372036854775807"}};
  for (const auto& c : far) {
    uitest::PushKey(SDLK_ESCAPE);
    EXPECT_EQ(Real("get_integer", {"I", c.fallback}), c.fallback > 0 ? 9223372036854775807.0 : -9223372036854775808.0)
        << c.fallback;
    EXPECT_EQ(GetMessageForm().TextEdit->Text(), c.offered);
  }
  uitest::PushText("9");
  uitest::PushKey(SDLK_ESCAPE);
  EXPECT_EQ(Real("get_integer", {"n#m", 0}), 9) << "Escape keeps the box's number";
  // The prompt expands "#", unlike get_string's default and reply below.
  EXPECT_EQ(Shown(), "n\rm");

  // End moves the caret past the default, so " x#" is appended to it.
  uitest::PushKey(SDLK_END);
  uitest::PushText(" x#");
  uitest::PushKey(SDLK_RETURN);
  EXPECT_EQ(Text("get_string", {"Name?", "a#b"}), "a#b x#") << "the default and reply as they are";
  uitest::PushKey(SDLK_RETURN);
  // A real default is no text, so the box starts empty.
  EXPECT_EQ(Text("get_string", {"Name?", 4.0}), "");
}

TEST_F(MessageFunctions, BackgroundAndButtonSkins) {
  TMessageForm& form = GetMessageForm();
  const int32_t bg = AddEmptyBackground();
  GetBackground(bg)->image = TBitmap32::CreateSized(100, 50);
  GetBackground(bg)->image->Fill(0xFF336699u, bm32_copy);
  // The layout is ARGB: this is magenta with alpha 0 in the bottom-left corner of a 100 × 50
  // image.
  GetBackground(bg)->image->SetPixel(0, 49, 0x00FF00FFu);  // alpha 0: a colour key
  Call("message_background", {bg});
  ASSERT_EQ(form.BackgroundImage->picture->width, 100);
  EXPECT_EQ(form.BackgroundImage->picture->pixels[0], 0xFF336699u);
  // Index 49 × 100 is row 49, column 0: the corner pixel, shown with full alpha.
  EXPECT_EQ(form.BackgroundImage->picture->pixels[49 * 100], 0xFFFF00FFu) << "drawn opaque";
  EXPECT_TRUE(form.ColorKeyed());
  EXPECT_EQ(form.ColorKey(), (ui::Color{255, 0, 255, 255}));
  // An opaque corner turns the colour key off.
  GetBackground(bg)->image->SetPixel(0, 49, 0xFF000000u);
  Call("message_background", {bg});
  EXPECT_FALSE(form.ColorKeyed());

  // One image serves all three states; an opaque corner means no mask.
  Call("message_button", {Sprite(40, 20, {{0xFF00FF00u, 0xFF00FF00u}})});
  // A single frame sizes every button to 40 × 20 and serves as each of its three skin images.
  for (const ui::Button* b : form.Buttons) {
    EXPECT_EQ(b->rect.w, 40);
    EXPECT_EQ(b->rect.h, 20);
    for (const auto& image : b->skin) EXPECT_EQ(image->pixels[0], 0xFF00FF00u);
  }
  // Two images: the third copies the second. A transparent corner on the
  // first masks each image by its own corner colour.
  Call("message_button", {Sprite(30, 10, {{0xFF111111u, 0x00AAAAAAu}, {0xFF222222u, 0xFFBBBBBBu}})});
  const auto& skin = form.Buttons[0]->skin;
  EXPECT_EQ(skin[0]->pixels[0], 0xFF111111u);
  EXPECT_EQ(skin[1]->pixels[0], 0xFF222222u);
  EXPECT_EQ(skin[2]->pixels[0], 0xFF222222u);
  // Index 9 × 30 is the bottom-left pixel of a 30 × 10 frame. The second frame's corner is opaque,
  // yet it is still masked, because the first frame's transparent corner switched masking on.
  EXPECT_EQ(skin[0]->pixels[9 * 30] >> 24, 0u);
  EXPECT_EQ(skin[1]->pixels[9 * 30] >> 24, 0u) << "its own corner colour is masked";

  const struct {
    const char* name;
    double index;
    const char* message;
  } refused[] = {
      {"message_background", 99, "Trying to set a non-existing message background"},
      {"message_background", double(AddEmptyBackground()), "Trying to set a non-existing message background"},
      {"message_button", 99, "Trying to set a non-existing message button"},
      {"message_button", double(AddEmptySprite()), "Trying to set a non-existing message button"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.index);
    Call(r.name, {r.index});
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{r.message});
  }
  EXPECT_EQ(form.Buttons[0]->rect.w, 30) << "nothing changed";
  EXPECT_EQ(form.BackgroundImage->picture->width, 100);
}

TEST_F(MessageFunctions, SettingsReachTheWindow) {
  TMessageForm& form = GetMessageForm();
  Call("message_alpha", {0.5});
  // 0.5 × 255 = 127.5 gives 128.
  EXPECT_EQ(form.AlphaValue(), 128);
  Call("message_alpha", {1});
  EXPECT_EQ(form.AlphaValue(), 255);
  // A first argument of 0.5 or above gives a bordered window; 0.4 does not.
  Call("message_caption", {0.5, "Title"});
  EXPECT_TRUE(form.Form().bordered);
  EXPECT_EQ(form.Form().caption, "Title");
  Call("message_caption", {0.4, "Title"});
  EXPECT_FALSE(form.Form().bordered);
  Call("message_size", {200.4, 99.6});
  Call("message_position", {5, 6});
  Call("show_message", {"x"});
  // 200.4 × 99.6 becomes 200 × 100. Size 0 falls back to a width of 320, while a position of -1 is
  // kept as it is.
  EXPECT_EQ(form.Form().client_width, 200);
  EXPECT_EQ(form.Form().client_height, 100);
  EXPECT_EQ(form.Form().left, 5);
  Call("message_size", {0, 0});
  Call("message_position", {-1, -1});
  Call("show_message", {"x"});
  EXPECT_EQ(form.Form().client_width, 320);
  EXPECT_EQ(form.Form().left, -1);
  // Size 15 gives 20 pixels. Colour 255 is red, and style 1 is bold.
  Call("message_text_font", {"Courier New", 15, 255, 1});
  EXPECT_EQ(form.TextLabel->font.family, "Courier New");
  EXPECT_EQ(form.TextLabel->font.pixel_size, 20);
  EXPECT_TRUE(form.TextLabel->font.bold);
  EXPECT_EQ(form.TextLabel->text_color, (ui::Color{255, 0, 0, 255}));
  // Size 0 (here a string, which counts as 0) is the default size; the
  // name argument 12 is no name and keeps it.
  Call("message_text_font", {12, "x", "y", "z"});
  EXPECT_EQ(form.TextLabel->font.pixel_size, ui::FontSpec{}.pixel_size);
  EXPECT_EQ(form.TextLabel->font.family, "Courier New");
  // A plain 8-size text font is set before the input font checks.
  Call("message_text_font", {"MS Sans Serif", 8, 0xFFFFFF, 0});
  // The edit box grows with its font: a 30-point font is not cut off.
  Call("message_input_font", {0.0, 30, -1, -1});
  uitest::PushKey(SDLK_RETURN);
  Call("get_string", {"Name?", "Ann"});
  const int tall = ui::GetFont(form.TextEdit->font).LineHeight();
  EXPECT_GE(tall, 40);
  // The box is its font's line height plus 7 high, and the buttons sit 16 pixels below it; size 8
  // gives 21.
  EXPECT_EQ(form.TextEdit->rect.h, tall + 7);
  EXPECT_EQ(form.TextEdit->rect.y + form.TextEdit->rect.h + 16, form.Buttons[0]->rect.y);
  Call("message_input_font", {0.0, 8, -1, -1});
  uitest::PushKey(SDLK_RETURN);
  Call("get_string", {"Name?", "Ann"});
  EXPECT_EQ(form.TextEdit->rect.h, 21) << "the usual height with the usual font";
  // Colour 0x00FF00 gives green, and style 3 includes italic.
  Call("message_input_font", {0.0, -1, 0x00FF00, 3});
  EXPECT_EQ(form.TextEdit->text_color, (ui::Color{0, 255, 0, 255}));
  EXPECT_TRUE(form.TextEdit->font.italic);
  Call("message_input_font", {0.0, -1, 0xFFFFFF, 0});
  Call("message_input_color", {255});
  EXPECT_EQ(form.TextEdit->back_color, (ui::Color{255, 0, 0, 255}));
  Call("message_input_color", {3947580});
  // The mouse colour reaches the third button's hover text; 65280 gives green.
  Call("message_mouse_color", {65280});
  EXPECT_EQ(form.Buttons[2]->hover_text_color, (ui::Color{0, 255, 0, 255}));
  Call("message_mouse_color", {0xFFFFFF});
}

TEST_F(MessageFunctions, ShowErrorGoesThroughTheReporter) {
  // An abort argument of 0.4 does not abort and 0.5 does. Both texts reach the reporter in order.
  Call("show_error", {"soft", 0.4});
  EXPECT_FALSE(ErrorAbortUnderway());
  Call("show_error", {"hard", 0.5});
  EXPECT_TRUE(ErrorAbortUnderway());
  EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"soft", "hard"}));
}

// Accepted replies are leading spaces, then at most one sign, then decimal digits only, within the
// 32-bit range. Trailing characters, an empty or blank reply, "+-" and hex are refused.
TEST(ReplyToInt32, OnlyWholeDecimalNumbersInRange) {
  const struct {
    const char* reply;
    bool ok;
    int32_t value;
  } cases[] = {{"0", true, 0},           {"-2147483648", true, INT32_MIN}, {"  12", true, 12}, {"+7", true, 7},
               {"-2147483649", false, 0}, {"12a", false, 0},              {"", false, 0},     {"+-1", false, 0},
               {"0x10", false, 0},        {" ", false, 0}};
  for (const auto& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(ReplyToInt32(c.reply, value), c.ok) << c.reply;
    // The value is checked only when the reply is accepted.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.reply;
    }
  }
}

}  // namespace
