// Dialogs run in a real (offscreen) window, driven by pushed SDL events.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "platform/desktop/tool_window.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/edit_box.h"
#include "ui/label.h"
#include "ui/modal.h"
#include "ui/painter.h"
#include "tests/support/fixtures/sdl_events.h"

using namespace ui;

namespace {

// Each test gets a fresh 240x120 dialog holding a label, an edit box and two buttons. Add takes
// ownership of each control, and the raw pointer it returns stays valid for as long as d lives.
class ModalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartVideo();
    d.caption = "Test";
    d.client_width = 240;
    d.client_height = 120;
    // Closing the window and a dialog left without input of its own both end with this value, as
    // the later tests expect kMrAbort.
    d.close_result = kMrAbort;
    auto label = std::make_unique<Label>("label");
    label->rect = {10, 10, 200, 20};
    label->text = "Hello, world";
    label->font = {"Arial", 16};
    this->label = d.Add(std::move(label));
    auto edit = std::make_unique<EditBox>("edit");
    edit->rect = {10, 40, 200, 21};
    this->edit = d.Add(std::move(edit));
    auto yes = std::make_unique<Button>("yes");
    yes->rect = {10, 80, 75, 25};
    // The "&" marks Y as the mnemonic that Alt+Y presses in AltMnemonicAndMouseClick.
    yes->caption = "&Yes";
    // With focus outside the buttons, Return answers through this default button, which is why the
    // after_paint test ends with kMrYes.
    yes->is_default = true;
    yes->modal_result = kMrYes;
    this->yes = d.Add(std::move(yes));
    auto no = std::make_unique<Button>("no");
    no->rect = {100, 80, 75, 25};
    no->caption = "&No";
    no->modal_result = kMrNo;
    this->no = d.Add(std::move(no));
  }
  Dialog d;
  Label* label = nullptr;
  EditBox* edit = nullptr;
  Button* yes = nullptr;
  Button* no = nullptr;
};

}  // namespace

TEST_F(ModalTest, KeysAndTextReachTheDialog) {
  ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
  // Three characters arrive, the last as two UTF-8 bytes. One Backspace removes it whole, leaving
  // "Ab", so the two bytes became one character inside the edit box.
  uitest::PushText("Ab\xc3\xa9");  // UTF-8 from the desktop, Windows-1252 inside
  uitest::PushKey(SDLK_BACKSPACE);
  // Starting in the edit box, the two Tabs leave focus on No, as the expected kMrNo shows.
  uitest::PushKey(SDLK_TAB);
  uitest::PushKey(SDLK_TAB);
  uitest::PushKey(SDLK_RETURN);
  // RunModal reads the queued events in order and returns when a button ends the dialog.
  const ModalOutcome out = RunModal(d);
  EXPECT_TRUE(out.shown);
  EXPECT_FALSE(out.unattended);
  EXPECT_EQ(out.result, kMrNo);  // Return clicks the focused button
  EXPECT_EQ(edit->Text(), "Ab");
}

TEST_F(ModalTest, AltMnemonicAndMouseClick) {
  uitest::PushKey(SDLK_y, KMOD_LALT);
  EXPECT_EQ(RunModal(d).result, kMrYes);
  // Each RunModal spends the queue, so input is pushed before each run. (110,90) lies in No's
  // rect, whose x runs 100..175 and y 80..105.
  uitest::PushClick(110, 90);
  EXPECT_EQ(RunModal(d).result, kMrNo);
}

TEST_F(ModalTest, ClosingTheWindowGivesTheCloseResultAndQuitIsKept) {
  uitest::PushWindowClose();
  EXPECT_EQ(RunModal(d).result, kMrAbort);
  // A quit request ends the dialog too and stays queued for the game.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // SDL_QUIT ends the dialog with the close result, but it is put back on the queue. PumpEvents
  // refreshes the queue before HasEvent, and the flush keeps the quit out of later tests.
  SDL_PushEvent(&quit);
  EXPECT_EQ(RunModal(d).result, kMrAbort);
  SDL_PumpEvents();
  EXPECT_TRUE(SDL_HasEvent(SDL_QUIT));
  SDL_FlushEvent(SDL_QUIT);
}

// While the dialog holds the program it takes every event of the one queue:
// another window's input is spent, its close request comes back afterwards
// for that same window.
TEST_F(ModalTest, OtherWindowsCloseRequestsOutlastTheDialogAndTheirInputDoesNot) {
  // An id that is not the dialog's window.
  constexpr Uint32 kGameWindow = 4242;
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = kGameWindow;
  SDL_PushEvent(&close);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = kGameWindow;
  key.key.keysym.sym = SDLK_RETURN;
  SDL_PushEvent(&key);
  const ModalOutcome out = RunModal(d);
  // Neither event belonged to the dialog, so it ends as in the headless case: unattended, with the
  // close result.
  EXPECT_TRUE(out.unattended) << "nothing of the dialog's own came";
  EXPECT_EQ(out.result, kMrAbort);
  SDL_PumpEvents();
  EXPECT_FALSE(SDL_HasEvent(SDL_KEYDOWN));
  int closes = 0;
  SDL_Event back{};
  // SDL_GETEVENT removes one window event per call. The filter skips the dialog's own window
  // events, and a count of one shows the close came back once, not duplicated.
  while (SDL_PeepEvents(&back, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) == 1)
    closes += back.window.event == SDL_WINDOWEVENT_CLOSE && back.window.windowID == kGameWindow;
  EXPECT_EQ(closes, 1);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(ModalTest, TheWindowsLeftoverInputDoesNotReachTheGame) {
  ModalHooks hooks;
  // after_paint runs once the window is painted. The events carry the dialog window's id: the
  // KEYDOWN Return ends the dialog through the default button, its KEYUP is then dropped, and the
  // USEREVENT reuses the same bytes but is not window input, so it stays queued.
  hooks.after_paint = [](Dialog&, platform::ToolWindow& w) {
    SDL_Event e{};
    e.key.windowID = w.Id();
    e.key.keysym.sym = SDLK_RETURN;
    e.type = SDL_KEYDOWN;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
    e.type = SDL_USEREVENT;  // not the window's: kept
    SDL_PushEvent(&e);
  };
  EXPECT_EQ(RunModal(d, &hooks).result, kMrYes);
  EXPECT_FALSE(SDL_HasEvent(SDL_KEYUP));
  EXPECT_TRUE(SDL_HasEvent(SDL_USEREVENT));
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(ModalTest, WithoutInputOnAHeadlessDisplayTheDialogClosesItself) {
  // Nothing queued: the window is shown, gets no input of its own and closes itself.
  const ModalOutcome out = RunModal(d);
  EXPECT_TRUE(out.shown);
  EXPECT_TRUE(out.unattended);
  EXPECT_EQ(out.result, kMrAbort);
}

TEST_F(ModalTest, PaintsTextAndButtonsIntoTheWindow) {
  const Color back = d.back_color;
  int label_ink = 0, button_ink = 0, hint_ink = 0, frames = 0;
  // Counts pixels in rect that differ from the background, reading back from the window's surface.
  // Alpha is forced to 0xFF on both sides so only RGB counts; back (200,40,10) would give bg
  // 0xFFC8280A.
  auto ink = [&](platform::ToolWindow& w, Rect rect) {
    std::vector<uint32_t> px(static_cast<size_t>(rect.w) * rect.h);
    const platform::PaintRect sr{rect.x, rect.y, rect.w, rect.h};
    EXPECT_TRUE(w.Surface().ReadPixels(&sr, px.data()));
    const uint32_t bg = 0xFF000000u | (uint32_t{back.r} << 16) | (uint32_t{back.g} << 8) | back.b;
    int n = 0;
    for (uint32_t p : px) n += (p | 0xFF000000u) != bg;
    return n;
  };
  // The tooltip is read at y 110..120, below the 120-high default client area.
  d.client_height = 160;  // room for the tooltip below the pointer
  yes->hint = "Say yes";
  // (20,90) is inside Yes's rect, whose x runs 10..85 and y 80..105, so its hint shows.
  uitest::PushMotion(20, 90);
  ModalHooks hooks;
  hooks.after_paint = [&](Dialog& dialog, platform::ToolWindow& r) {
    label_ink = ink(r, {10, 10, 200, 20});
    button_ink = ink(r, {100, 80, 75, 25});
    hint_ink = ink(r, {20, 110, 40, 10});  // the tooltip under the pointer
    // Only the first frame ends the dialog; EndModal's value becomes the result.
    if (++frames == 1) dialog.EndModal(kMrOk);
  };
  EXPECT_EQ(RunModal(d, &hooks).result, kMrOk);
  EXPECT_GT(label_ink, 30);
  EXPECT_GT(button_ink, 100);
  EXPECT_GT(hint_ink, 50);
  // A label with no text leaves its rectangle to the background.
  label->text.clear();
  hooks.after_paint = [&](Dialog& dialog, platform::ToolWindow& r) {
    label_ink = ink(r, {10, 10, 200, 20});
    dialog.EndModal(kMrOk);
  };
  RunModal(d, &hooks);
  EXPECT_EQ(label_ink, 0);
}

TEST(ModalFallback, WithoutADisplayTheCloseResultComesBackAtOnce) {
  // The threadsafe style starts the child by rerunning the test binary, so its SDL state does not
  // come from this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child quits SDL and selects the dummy driver, so no dialog window can open. The exit code
  // is 0 only if RunModal neither showed a window nor changed close_result.
  EXPECT_EXIT(
      {
        SDL_Quit();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Dialog d;
        d.client_width = 100;
        d.client_height = 50;
        d.close_result = kMrIgnore;
        const ModalOutcome out = RunModal(d);
        std::exit(!DialogWindowsAvailable() && !out.shown && out.result == kMrIgnore ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
