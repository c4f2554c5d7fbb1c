// Presenting the region in the window: scaled with the filtering the game's
// interpolation setting asks for, the wait for the vertical blank done by a
// swap that shows the last frame again, and copies of presented frames only
// while a test holds the buffer.
#include <vector>

#include "core/loop/game_window.h"
#include "platform/desktop/vertical_blank.h"
#include "graphics/window_overlay.h"
#include "platform/gl/gl_device.h"
#include "tests/support/fixtures/gl_fixture.h"
#include "runner/process_reset.h"

namespace {

TEST_F(GlTest, ScaledWindowFollowsTheInterpolationSetting) {
  // Alternate black and white columns shown at twice their size: without
  // interpolation every window pixel is one of the two, with it the columns
  // blend at their edges.
  UseRegion(16, 8);
  ClearDrawingArea(0);
  SetDrawColor(0xFFFFFF);
  for (int x = 0; x < 16; x += 2) DrawLine(x, 0, x, 7);
  SetRegionSize(16, 8, false);
  SetRegionScale(2, false);
  SetWindowSize(32, 16);
  auto blended = [&](bool interpolate) {
    SetTextureInterpolation(interpolate);
    std::vector<uint8_t> window;
    platform::GlCaptureNextPresent(&window);
    EXPECT_TRUE(PresentFrame());
    platform::GlCaptureNextPresent(nullptr);
    EXPECT_EQ(window.size(), size_t(32 * 16 * 4));
    int count = 0;
    for (size_t i = 0; i + 3 < window.size(); i += 4) count += window[i] != 0 && window[i] != 0xFF;
    return count;
  };
  EXPECT_EQ(blended(false), 0);
  EXPECT_GT(blended(true), 0);
  SetTextureInterpolation(false);
  SetRegionScale(1, false);
}

TEST_F(GlTest, WaitingForTheBlankSwapsTheShownFrameAgain) {
  UseRegion(8, 8);
  SetRegionSize(8, 8, false);
  SetWindowSize(8, 8);
  ClearDrawingArea(0x0000FF);
  ASSERT_TRUE(PresentFrame());
  // Drawing that is not presented yet stays out of the window.
  ClearDrawingArea(0xFF0000);
  const int64_t swaps = platform::GlGetStats().swaps;
  std::vector<uint8_t> window;
  platform::GlCaptureNextPresent(&window);
  WaitVerticalBlank();
  platform::GlCaptureNextPresent(nullptr);
  EXPECT_EQ(platform::GlGetStats().swaps, swaps + 1);
  ASSERT_EQ(window.size(), size_t(8 * 8 * 4));
  EXPECT_EQ(window[2], 0xFF);  // red, as presented
  EXPECT_EQ(window[0], 0x00);
}

// A test that asked for the presented frames and ended before it took its
// buffer back leaves nothing behind: after the process reset, presents write
// into no buffer.
TEST_F(GlTest, TheProcessResetStopsCopyingPresentsIntoABuffer) {
  std::vector<uint8_t> window;
  platform::GlCaptureNextPresent(&window);
  ResetProcessState();
  UseRegion(8, 8);
  SetRegionSize(8, 8, false);
  SetWindowSize(8, 8);
  ClearDrawingArea(0x0000FF);
  ASSERT_TRUE(PresentFrame());
  EXPECT_TRUE(window.empty());
  platform::GlCaptureNextPresent(nullptr);
}

TEST_F(GlTest, SynchronisationSetsTheSwapInterval) {
  SetSynchronization(false);
  EXPECT_EQ(platform::GlSwapInterval(), 0);
  SetSynchronization(true);
  const int interval = platform::GlSwapInterval();
  SetSynchronization(false);
  if (interval == 0) GTEST_SKIP() << "the video driver has no swap interval";
  EXPECT_TRUE(interval == 1 || interval == -1) << interval;
}

}  // namespace

namespace {

// A picture over the game window (a page shown inside it) covers the whole
// client area, top row at the top, until it is taken away.
TEST_F(GlTest, OverlayCoversTheWindowUntilRemoved) {
  UseRegion(8, 8);
  SetRegionSize(8, 8, false);
  SetWindowSize(8, 8);
  ClearDrawingArea(0x0000FF);
  // 4 x 2: a blue top row over a green bottom row, stretched to the window.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) rgba.insert(rgba.end(), {0, uint8_t(y ? 255 : 0), uint8_t(y ? 0 : 255), 255});
  ASSERT_TRUE(ShowOverGameWindow(rgba, 4, 2));
  EXPECT_FALSE(ShowOverGameWindow(rgba, 4, 3)) << "the pixels do not fill that size";
  auto present = [] {
    std::vector<uint8_t> window;
    platform::GlCaptureNextPresent(&window);
    EXPECT_TRUE(PresentFrame());
    platform::GlCaptureNextPresent(nullptr);
    return window;
  };
  std::vector<uint8_t> window = present();
  ASSERT_EQ(window.size(), size_t(8 * 8 * 4));
  auto bgr = [&](int x, int y) {
    const uint8_t* p = &window[(size_t(y) * 8 + size_t(x)) * 4];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  EXPECT_EQ(bgr(0, 0), 0xFF0000u);  // blue on top
  EXPECT_EQ(bgr(7, 7), 0x00FF00u);  // green below
  RemoveGameWindowOverlay();
  EXPECT_FALSE(GameWindowOverlayShown());
  window = present();
  ASSERT_EQ(window.size(), size_t(8 * 8 * 4));
  EXPECT_EQ(bgr(0, 0), 0x0000FFu);  // the game's frame again
}

}  // namespace
