// The loading window's layout from the settings and the progress bar.
#include <gtest/gtest.h>

#include "core/loading/game_settings.h"
#include "core/loading/loading_progress.h"
#include "platform/desktop/loading_window.h"
#include "tests/support/game_writer.h"

namespace {

class LoadingWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLoadingWindowModelOnly(true);
    LoadForm = TLoadForm();
    ResetGameSettings(Settings);
  }
  void TearDown() override {
    HideLoadingWindow();
    ResetGameSettings(Settings);
  }
};

TEST_F(LoadingWindow, WithoutImageKeepsDesignedSize) {
  ShowLoadingWindow(false);
  EXPECT_EQ(LoadForm.client_width, 332);
  EXPECT_EQ(LoadForm.client_height, 92);
  EXPECT_EQ(LoadForm.LoadEmptyShape.top, 60);
  EXPECT_EQ(LoadForm.LoadEmptyShape.width, 284);
  EXPECT_EQ(LoadForm.label_text, "Loading");
  EXPECT_EQ(LoadForm.LoadFullShape.width, 0);
}

TEST_F(LoadingWindow, BarFollowsTheImageAndTheProgress) {
  Settings.loading_image = SolidPicture(400, 200, 0xFF204060);
  Settings.bar_back = SolidPicture(10, 10, 0xFF000000);
  Settings.bar_front = SolidPicture(10, 10, 0xFFFFFFFF);
  ShowLoadingWindow(false);
  EXPECT_EQ(LoadForm.client_width, 400);
  EXPECT_EQ(LoadForm.client_height, 200);
  EXPECT_EQ(LoadForm.LoadEmptyShape.left, 24);
  EXPECT_EQ(LoadForm.LoadEmptyShape.left + LoadForm.LoadEmptyShape.width, 376);
  EXPECT_EQ(LoadForm.LoadEmptyShape.top, 168);
  SetLoadProgress(50, "Loading sprites");
  EXPECT_EQ(LoadForm.LoadFullShape.width, 176);
  EXPECT_TRUE(LoadForm.LoadEmptyShape.visible);
  // The settings' bitmaps now belong to the window.
  EXPECT_FALSE(Settings.loading_image);
  EXPECT_FALSE(Settings.bar_back);
}

TEST_F(LoadingWindow, LabelOnlyInDebugModeWithTheBar) {
  struct Case {
    bool debug, bar, label;
  } cases[] = {{false, true, false}, {true, true, true}, {true, false, false}};
  for (const Case& c : cases) {
    LoadForm = TLoadForm();
    Settings.show_progress_bar = c.bar;
    ShowLoadingWindow(c.debug);
    EXPECT_EQ(LoadForm.LoadLabel.visible, c.label);
    EXPECT_EQ(LoadForm.LoadEmptyShape.visible, c.bar);
  }
}

TEST_F(LoadingWindow, TransparentColourIsTheBottomLeftPixel) {
  auto image = SolidPicture(4, 3, 0xFF000000);
  uint8_t* bottom_left = image->pixels.data() + 2 * 4 * 4;
  bottom_left[0] = 0x30;  // B
  bottom_left[1] = 0x20;  // G
  bottom_left[2] = 0x10;  // R
  Settings.loading_image = image;
  Settings.loading_transparent = true;
  Settings.loading_alpha = 100;
  ShowLoadingWindow(false);
  EXPECT_TRUE(LoadForm.transparent);
  EXPECT_EQ(LoadForm.transparent_color, 0x302010u);
  EXPECT_EQ(LoadForm.alpha, 100);
}

TEST_F(LoadingWindow, FrontImageIsStretchedOrCutAsTheSettingSays) {
  for (bool stretch : {false, true}) {
    LoadForm = TLoadForm();
    Settings.stretch_progress_bar = stretch;
    ShowLoadingWindow(false);
    EXPECT_EQ(LoadForm.front_stretched, stretch);
    HideLoadingWindow();
  }
}

// The window itself: the debug label is drawn in black over the window's
// background, and nothing dark is there without it.
TEST(LoadingWindowScreen, DebugLabelIsDrawnOnlyWhenVisible) {
  platform::RLoadingScene scene;
  scene.label = "Loading sprites";
  scene.label_y = 60;
  if (!platform::OpenLoadingWindow(scene)) GTEST_SKIP() << "no video driver";
  auto dark_pixels = [&](bool visible) {
    scene.label_visible = visible;
    platform::DrawLoadingWindow(scene);
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(platform::ReadLoadingWindow(pixels, w, h));
    int dark = 0;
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
