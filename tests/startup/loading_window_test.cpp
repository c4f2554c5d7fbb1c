// The loading window's layout from the settings and the progress bar.
#include <gtest/gtest.h>

#include "core/loading/game_settings.h"
#include "core/loading/loading_progress.h"
#include "platform/desktop/loading_window.h"
#include "tests/support/game_writer.h"

namespace {

// Each test starts from a blank form and default settings, with the window in model-only mode so
// that only the form's fields are laid out; teardown hides it and resets the settings again so
// that no bitmap carries over.
class LoadingWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLoadingWindowModelOnly(true);
    g_load_form = TLoadForm();
    ResetGameSettings(g_settings);
  }
  void TearDown() override {
    HideLoadingWindow();
    ResetGameSettings(g_settings);
  }
};

// With no image the form keeps its designed 332 by 92 client area, and the empty bar is 284 wide,
// which leaves 24 on each side.
TEST_F(LoadingWindow, WithoutImageKeepsDesignedSize) {
  ShowLoadingWindow(false);
  EXPECT_EQ(g_load_form.client_width, 332);
  EXPECT_EQ(g_load_form.client_height, 92);
  EXPECT_EQ(g_load_form.LoadEmptyShape.top, 60);
  EXPECT_EQ(g_load_form.LoadEmptyShape.width, 284);
  EXPECT_EQ(g_load_form.label_text, "Loading");
  EXPECT_EQ(g_load_form.LoadFullShape.width, 0);
}

// With a 400 by 200 image the bar runs from 24 to 376, a width of 352, and sits at a top of 168.
// At 50 percent the full bar is 352 * 50 / 100 = 176.
TEST_F(LoadingWindow, BarFollowsTheImageAndTheProgress) {
  g_settings.loading_image = SolidPicture(400, 200, 0xFF204060);
  g_settings.bar_back = SolidPicture(10, 10, 0xFF000000);
  g_settings.bar_front = SolidPicture(10, 10, 0xFFFFFFFF);
  ShowLoadingWindow(false);
  EXPECT_EQ(g_load_form.client_width, 400);
  EXPECT_EQ(g_load_form.client_height, 200);
  EXPECT_EQ(g_load_form.LoadEmptyShape.left, 24);
  EXPECT_EQ(g_load_form.LoadEmptyShape.left + g_load_form.LoadEmptyShape.width, 376);
  EXPECT_EQ(g_load_form.LoadEmptyShape.top, 168);
  SetLoadProgress(50, "Loading sprites");
  EXPECT_EQ(g_load_form.LoadFullShape.width, 176);
  EXPECT_TRUE(g_load_form.LoadEmptyShape.visible);
  // The settings' bitmaps now belong to the window.
  EXPECT_FALSE(g_settings.loading_image);
  EXPECT_FALSE(g_settings.bar_back);
}

TEST_F(LoadingWindow, LabelOnlyInDebugModeWithTheBar) {
  struct Case {
    bool debug, bar, label;
  } cases[] = {{false, true, false}, {true, true, true}, {true, false, false}};
  for (const Case& c : cases) {
    // The form is reset in each case because it is shown again without being hidden first.
    g_load_form = TLoadForm();
    g_settings.show_progress_bar = c.bar;
    ShowLoadingWindow(c.debug);
    EXPECT_EQ(g_load_form.LoadLabel.visible, c.label);
    EXPECT_EQ(g_load_form.LoadEmptyShape.visible, c.bar);
  }
}

TEST_F(LoadingWindow, TransparentColourIsTheBottomLeftPixel) {
  auto image = SolidPicture(4, 3, 0xFF000000);
  // The rows are 4 pixels of 4 bytes each, so offset 32 is the start of row 2 of 3, the bottom
  // row.
  uint8_t* bottom_left = image->pixels.data() + 2 * 4 * 4;
  bottom_left[0] = 0x30;  // B
  bottom_left[1] = 0x20;  // G
  bottom_left[2] = 0x10;  // R
  g_settings.loading_image = image;
  g_settings.loading_transparent = true;
  g_settings.loading_alpha = 100;
  ShowLoadingWindow(false);
  EXPECT_TRUE(g_load_form.transparent);
  // The colour reads back with blue in the high byte and red in the low byte.
  EXPECT_EQ(g_load_form.transparent_color, 0x302010u);
  EXPECT_EQ(g_load_form.alpha, 100);
}

TEST_F(LoadingWindow, FrontImageIsStretchedOrCutAsTheSettingSays) {
  for (bool stretch : {false, true}) {
    g_load_form = TLoadForm();
    g_settings.stretch_progress_bar = stretch;
    ShowLoadingWindow(false);
    EXPECT_EQ(g_load_form.front_stretched, stretch);
    // Hiding between passes hands the window's bitmaps back before the next show.
    HideLoadingWindow();
  }
}

// The window itself: the debug label is drawn in black over the window's
// background, and nothing dark is there without it.
TEST(LoadingWindowScreen, DebugLabelIsDrawnOnlyWhenVisible) {
  platform::RLoadingScene scene;
  scene.label = "Loading sprites";
  scene.label_y = 60;
  // A host without a video driver cannot open the window, so the test is skipped rather than
  // failed.
  if (!platform::OpenLoadingWindow(scene)) GTEST_SKIP() << "no video driver";
  auto dark_pixels = [&](bool visible) {
    scene.label_visible = visible;
    platform::DrawLoadingWindow(scene);
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(platform::ReadLoadingWindow(pixels, w, h));
    int dark = 0;
    // Only pixels inside the label's rectangle are counted, clipped to the image read back. A
    // pixel counts as dark when its low 24 bits are below 0x404040.
    for (int32_t y = scene.label_y; y < scene.label_y + scene.label_h && y < h; ++y)
      for (int32_t x = scene.label_x; x < scene.label_x + scene.label_w && x < w; ++x)
        dark += (pixels[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) < 0x404040;
    return dark;
  };
  EXPECT_EQ(dark_pixels(false), 0);
  EXPECT_GT(dark_pixels(true), 20);
  EXPECT_FALSE(platform::LoadingWindowIsShaped());  // no transparent colour asked for
  platform::CloseLoadingWindow();
}

}  // namespace
