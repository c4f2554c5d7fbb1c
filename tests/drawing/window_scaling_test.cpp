// A window larger than the region shows it scaled with the filtering the
// game's interpolation setting asks for.
#include <vector>

#include "graphics/display.h"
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

}  // namespace
