// The input box run in a window with pushed input: what OK, Return, Cancel,
// Escape and the close box give, and its layout.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>

#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/edit_box.h"
#include "ui/input_box.h"
#include "ui/label.h"
#include "tests/support/fixtures/sdl_events.h"

using namespace ui;

namespace {

// Starts video before each test so InputQuery can open its window and read the events pushed
// beforehand.
class InputBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { uitest::StartVideo(); }
};

// Where a click lands on a button of a box made with the same texts.
void PushClickOn(Button* InputBox::*which) {
  // The click position comes from this box's layout, so it lands on the button only while
  // InputQuery's box, built with the same caption and prompt, places its buttons at the same
  // spots.
  InputBox box("Caption", "Prompt", "");
  const Rect r = (box.*which)->rect;
  // Clicks the centre of the button, which stays inside it whatever its size.
  uitest::PushClick(r.x + r.w / 2, r.y + r.h / 2);
}

}  // namespace

// Each case queues its events before InputQuery runs, because the modal loop reads them from the
// queue. InputQuery returns whether the answer was confirmed.
TEST_F(InputBoxTest, AnswersFromKeysAndClicks) {
  struct Case {
    const char* what;
    std::function<void()> input;
    bool confirmed;
    const char* text;
  } cases[] = {
      {"typing replaces the selected start text, Return confirms", [] {
         uitest::PushText("x = 1");
         uitest::PushKey(SDLK_RETURN);
       }, true, "x = 1"},
      {"End keeps the start text", [] {
         uitest::PushKey(SDLK_END);
         uitest::PushText("9");
         PushClickOn(&InputBox::OkButton);
       }, true, "start9"},
      {"an emptied box is confirmed empty", [] {
         uitest::PushKey(SDLK_DELETE);
         uitest::PushKey(SDLK_RETURN);
       }, true, ""},
      {"Escape", [] {
         uitest::PushText("lost");
         uitest::PushKey(SDLK_ESCAPE);
       }, false, "start"},
      {"Cancel clicked", [] {
         uitest::PushText("lost");
         PushClickOn(&InputBox::CancelButton);
       }, false, "start"},
      {"a letter typed with the left Alt held is a chord, not text", [] {
         // With left Alt held, the typed "x" counts as a key chord, so Return confirms the start
         // text unchanged.
         SDL_SetModState(KMOD_LALT);
         uitest::PushText("x");
         uitest::PushKey(SDLK_RETURN);
       }, true, "start"},
      {"window closed", [] { uitest::PushWindowClose(); }, false, "start"},
      {"no input on a display without a user", [] {}, false, "start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.input();
    // Every case starts from "start", so cancelled cases can check that the text was left
    // unchanged.
    std::string text = "start";
    EXPECT_EQ(InputQuery("Caption", "Prompt", text), c.confirmed);
    // Clears the modifier state so the Alt set by one case does not affect the next.
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(text, c.text);
  }
}

TEST(InputBoxLayout, PromptEditAndButtonsStackAndWidenForALongPrompt) {
  // The start text "a" is one character, so a selection length of 1 means all of it is selected.
  InputBox box("Provide an expression.", "Please type in the expression", "a");
  Dialog& d = box.Form();
  EXPECT_EQ(d.caption, "Provide an expression.");
  EXPECT_EQ(box.Prompt->text, "Please type in the expression");
  EXPECT_EQ(d.Focus(), box.Edit);
  EXPECT_EQ(box.Edit->SelLength(), 1u) << "the start text is selected";
  EXPECT_GT(box.Edit->rect.y, box.Prompt->rect.y + box.Prompt->rect.h - 1);
  EXPECT_GT(box.OkButton->rect.y, box.Edit->rect.y + box.Edit->rect.h);
  EXPECT_EQ(box.OkButton->rect.y, box.CancelButton->rect.y);
  EXPECT_LT(box.OkButton->rect.x + box.OkButton->rect.w, box.CancelButton->rect.x);
  EXPECT_LE(box.CancelButton->rect.y + box.CancelButton->rect.h, d.client_height);
  EXPECT_EQ(d.DefaultButton(), box.OkButton);
  EXPECT_EQ(d.CancelButton(), box.CancelButton);

  // A 200-character prompt widens the box, but only up to 640, and then wraps onto more lines,
  // which makes the prompt label taller.
  InputBox wide("c", std::string(200, 'w'), "");
  EXPECT_GT(wide.Form().client_width, d.client_width);
  EXPECT_LE(wide.Form().client_width, 640);
  EXPECT_GT(wide.Prompt->rect.h, box.Prompt->rect.h) << "a prompt wider than the largest box wraps";
}
