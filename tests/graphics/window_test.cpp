// The game window's geometry: where the region goes, the size limit, and
// point conversion through views.
#include <gtest/gtest.h>

#include "tests/support/fixtures/gl_fixture.h"

using WindowTest = GlTest;

// Worked cases: scale 2 doubles 320x240 to 640x480 and centres it in 700x500 at (30, 10); scale -1
// fits 640x480 into 1000x600 by the factor 600/480 = 1.25, giving 800x600 at x (1000 - 800) / 2 =
// 100; scale 0 stretches over the whole 500x300 client.
TEST_F(WindowTest, RegionPlacementForFixedFittedAndStretchedScales) {
  SetRegionScale(1, false);
  SetRegionSize(320, 240, false);
  struct Case {
    double scale;
    int32_t cw, ch, rw, rh;
    int32_t x, y, w, h;
  } cases[] = {
      {2, 700, 500, 320, 240, 30, 10, 640, 480},
      {-1, 1000, 600, 640, 480, 100, 0, 800, 600},
      {0, 500, 300, 640, 480, 0, 0, 500, 300},
  };
  for (const Case& c : cases) {
    // Each case sets its region size under scale 1, so the previous case's scale is not in effect
    // when the size is set.
    SetRegionScale(1, false);
    SetRegionSize(c.rw, c.rh, false);
    SetRegionScale(c.scale, false);
    SetWindowSize(c.cw, c.ch);
    int32_t x, y, w, h;
    GetRegionDestRect(x, y, w, h);
    EXPECT_EQ(x, c.x) << c.scale;
    EXPECT_EQ(y, c.y) << c.scale;
    EXPECT_EQ(w, c.w) << c.scale;
    EXPECT_EQ(h, c.h) << c.scale;
  }
  SetRegionScale(1, false);
}

TEST_F(WindowTest, SetSizeIsRaisedToTheScaledRegion) {
  SetRegionScale(1, false);
  SetRegionSize(320, 240, false);
  // The requested 100x100 is below the 320x240 region at scale 1, so the client is raised to that
  // size.
  SetWindowSize(100, 100);
  EXPECT_EQ(g_window.client_width, 320);
  EXPECT_EQ(g_window.client_height, 240);
}

TEST_F(WindowTest, TurnedViewMapsBothWays) {
  SetRegionScale(1, false);
  SetRegionSize(200, 200, false);
  SetWindowRectangle(50, 40, 200, 200);
  ClearViewMappings();
  // Port (0, 0, 200, 200), view (100, 100, 200, 200) turned 90 degrees: the view centre is (200,
  // 200), so room (250, 200), 50 to its right, lands 50 above the port centre (100, 100).
  SetViewMapping(0, 0, 0, 200, 200, 100, 100, 200, 200, 90);
  int32_t rx, ry;
  // A room point right of the view centre shows above the port centre.
  RoomToScreenPoint(0, rx, ry, 250, 200);
  EXPECT_EQ(rx, 100);
  EXPECT_EQ(ry, 50);
  int32_t x, y;
  // Adding the window origin turns the region point into the window coordinates the reverse
  // mapping expects.
  WindowToRoomPoint(0, GetWindowX() + rx, GetWindowY() + ry, x, y);
  EXPECT_EQ(x, 250);
  EXPECT_EQ(y, 200);
  ClearViewMappings();
}

TEST_F(WindowTest, OverlappingViewsUseTheHighestThatContainsThePoint) {
  SetRegionScale(1, false);
  SetRegionSize(200, 100, false);
  SetWindowRectangle(0, 0, 200, 100);
  ClearViewMappings();
  SetViewMapping(0, 0, 0, 200, 100, 0, 0, 200, 100, 0);
  // Window x 150 is 50 into this port at x 100, so it maps to room x 1000 + 50.
  SetViewMapping(3, 100, 0, 100, 100, 1000, 0, 100, 100, 0);
  int32_t x, y;
  WindowToRoomPointAnyView(GetWindowX() + 150, GetWindowY() + 10, x, y);
  EXPECT_EQ(x, 1050);  // through view 3
  WindowToRoomPointAnyView(GetWindowX() + 20, GetWindowY() + 10, x, y);
  // Window x 20 would give room x 920 through view 3, outside its 1000..1100 view.
  EXPECT_EQ(x, 20);  // view 3 maps it outside its rectangle: view 0 is tried next
  ClearViewMapping(3);
  // Clearing an already cleared mapping leaves the active count unchanged.
  ClearViewMapping(3);
  EXPECT_EQ(g_window.active_mapping_count, 1);
  SetViewMapping(40, 0, 0, 1, 1, 0, 0, 1, 1, 0);  // out of range: ignored
  EXPECT_EQ(g_window.active_mapping_count, 1);
  ClearViewMappings();
}

TEST_F(WindowTest, FullScreenRoundTripRestoresTheWindowedGeometry) {
  SetRegionScale(1, false);
  SetRegionSize(64, 48, false);
  SetWindowRectangle(30, 20, 300, 200);
  SetWindowFullscreen(true);
  EXPECT_TRUE(GetWindowFullscreen());
  SetWindowFullscreen(false);
  EXPECT_EQ(g_window.client_left, 30);
  EXPECT_EQ(g_window.client_top, 20);
  EXPECT_EQ(GetWindowWidth(), 300);
  EXPECT_EQ(GetWindowHeight(), 200);
}
