// Presenting the region in the window: scaled with the filtering the game's
// interpolation setting asks for, and the wait for the vertical blank done
// by a swap that shows the last frame again.
#include <vector>

#include "graphics/game_window.h"
#include "graphics/vertical_blank.h"
#include "platform/gl_device.h"
#include "tests/support/fixtures/gl_fixture.h"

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
