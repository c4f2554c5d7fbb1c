// Windows that do not hold the program, served by the game's road for the
// desktop's events, and dialogs painted into a picture for the game window.
#include <gtest/gtest.h>

#include <SDL.h>

#include "core/loop/desktop_events.h"
#include "core/loop/input_state.h"
#include "platform/events/event_pump.h"
#include "platform/desktop/tool_window.h"
#include "tests/support/fixtures/sdl_events.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/modeless.h"
#include "ui/offscreen_picture.h"
#include "ui/window_input.h"

using namespace ui;

namespace {

// A dialog with one button that counts its clicks.
struct CountingDialog {
  Dialog dialog;
  Button* button = nullptr;
  int clicks = 0;
  explicit CountingDialog(const char* caption, int result = kMrNone) {
    dialog.caption = caption;
    dialog.client_width = 160;
    dialog.client_height = 80;
    auto b = std::make_unique<Button>("b");
    b->rect = {10, 10, 75, 25};
    b->caption = "&Go";
    b->modal_result = result;
    b->on_click = [this] { ++clicks; };
    button = dialog.Add(std::move(b));
  }
};

void PushClickIn(Uint32 window_id, int x, int y) {
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = window_id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
}

void PushCloseOf(Uint32 window_id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = window_id;
  SDL_PushEvent(&e);
}

// Nothing is installed: the game's road offers every event to the toolkit's
// windows itself.
class ModelessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartVideo();
    ResetInputState();
  }
  void TearDown() override {
    platform::SetInputWindowId(0);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ResetInputState();
  }
};

TEST_F(ModelessTest, ThePumpRoutesEventsByWindowAndTheGameKeepsItsOwn) {
  CountingDialog first("first"), second("second", kMrOk);
  ModelessWindow a(first.dialog), b(second.dialog);
  ASSERT_TRUE(a.Show());
  ASSERT_TRUE(b.Show());
  ASSERT_NE(a.WindowId(), b.WindowId());
  // The game window is some other window: its events stay the game's.
  const Uint32 game_id = a.WindowId() + b.WindowId() + 1;
  platform::SetInputWindowId(game_id);

  PushClickIn(a.WindowId(), 20, 20);
  PushClickIn(a.WindowId(), 20, 20);
  PumpGameEvents();
  EXPECT_EQ(first.clicks, 2);
  EXPECT_EQ(second.clicks, 0);
  EXPECT_EQ(GetMouseLastButton(), 0) << "the dialog's clicks are not the game's";
  PushClickIn(game_id, 20, 20);
  PumpGameEvents();
  EXPECT_EQ(first.clicks, 2);
  EXPECT_TRUE(IsMouseButtonReleased(1));
  EXPECT_EQ(GetMouseLastButton(), 1);
  EXPECT_TRUE(a.IsOpen());

  // A button with a result ends its dialog and closes only its own window.
  PushClickIn(b.WindowId(), 20, 20);
  PumpGameEvents();
  EXPECT_EQ(second.clicks, 1);
  EXPECT_FALSE(b.IsOpen());
  EXPECT_EQ(second.dialog.Result(), kMrOk);
  EXPECT_TRUE(a.IsOpen());

  // The close box of the other ends it; later events of the closed window
  // id reach nobody's dialog.
  const Uint32 closed = a.WindowId();
  PushCloseOf(closed);
  PumpGameEvents();
  EXPECT_FALSE(a.IsOpen());
  PushClickIn(closed, 20, 20);
  PumpGameEvents();
  EXPECT_EQ(first.clicks, 2);
}

// A sizeable dialog's window cannot be made smaller than the dialog's
// minimum client size (the debugger's window relies on it); without a
// minimum it takes any size.
TEST_F(ModelessTest, TheWindowKeepsTheDialogsMinimumClientSize) {
  struct RCase {
    int min_width, min_height, asked_width, asked_height, width, height;
  };
  for (const RCase& c : {RCase{120, 60, 10, 10, 120, 60}, RCase{1, 1, 30, 20, 30, 20}}) {
    CountingDialog d("sizeable");
    d.dialog.sizeable = true;
    d.dialog.min_client_width = c.min_width;
    d.dialog.min_client_height = c.min_height;
    auto window = platform::ToolWindow::Open(DialogWindowSpec(d.dialog));
    ASSERT_NE(window, nullptr);
    window->SetClientSize(c.asked_width, c.asked_height);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(window->ReadPixels(pixels, w, h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.width, c.height)) << "minimum " << c.min_width;
  }
}

TEST_F(ModelessTest, APaintedPictureHoldsWhatTheWindowShows) {
  CountingDialog d("picture");
  d.dialog.back_color = Color{200, 40, 10, 255};
  // A window of the dialog, and the dialog painted into a picture.
  ModelessWindow window(d.dialog);
  ASSERT_TRUE(window.Show());
  std::vector<uint32_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(window.ReadPixels(shown, w, h));
  ASSERT_EQ(w, 160);
  ASSERT_EQ(h, 80);
  RDialogPicture picture;
  ASSERT_TRUE(PaintDialogToPicture(d.dialog, picture));
  ASSERT_EQ(picture.width, 160);
  ASSERT_EQ(picture.height, 80);
  ASSERT_EQ(picture.rgba.size(), 160u * 80u * 4u);
  // The background in R, G, B, A byte order, away from the button.
  const size_t corner = (size_t(70) * 160 + 150) * 4;
  EXPECT_EQ(picture.rgba[corner + 0], 200);
  EXPECT_EQ(picture.rgba[corner + 1], 40);
  EXPECT_EQ(picture.rgba[corner + 2], 10);
  EXPECT_EQ(picture.rgba[corner + 3], 255);

  // Pixel for pixel what the window shows.
  size_t differing = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    const uint32_t argb = shown[i];
    const uint8_t* p = &picture.rgba[i * 4];
    if (p[0] != uint8_t(argb >> 16) || p[1] != uint8_t(argb >> 8) || p[2] != uint8_t(argb)) ++differing;
  }
  EXPECT_EQ(differing, 0u);

  // Nothing to paint: no picture.
  Dialog empty;
  EXPECT_FALSE(PaintDialogToPicture(empty, picture));
  EXPECT_TRUE(picture.rgba.empty());
}

}  // namespace
