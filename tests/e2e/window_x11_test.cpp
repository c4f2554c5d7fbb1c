// End to end on a real X server: on a private Xvfb, a real window shows a
// room drawn in this process, and a screen shot of the X screen (xwd) must
// show it. The test starts itself again as a child with that server as its
// display; it skips when the X programs are not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/draw_device.h"
#include "core/loop/game_window.h"
#include "core/drawing/room_draw.h"
#include "platform/events/event_pump.h"
#include "platform/gl/gl_device.h"
#include "platform/process/process_capture.h"
#include "platform/desktop/sdl_window.h"
#include "tests/support/fixtures/room_fixture.h"
#include "tests/support/x11_screen.h"

namespace {

constexpr const char* kChildFlag = "RUNNER_SPRITES_X11_CHILD";



// What the room must show through view 0, in window pixels.
struct Probe {
  int x, y;
  uint32_t rgb;
} const kProbes[] = {
    {5, 5, 0x808080}, {12, 12, 0x00FFFF}, {27, 27, 0xFF0000}, {32, 32, 0xFF00FF}, {42, 42, 0x00FF00},
    {45, 51, 0xFFFF00},
};

void RunInsideXvfb() {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  platform::WindowHandle w = platform::WindowCreate("room on X", 160, 120);
  ASSERT_NE(w, nullptr) << platform::WindowLastError();
  AttachWindow(w);
  ASSERT_TRUE(CreateDevice(w, 160, 120, false));
  SetWindowVisible(true);
  TestRoom room;
  room.Build();
  UpdateWindowSize();  // the two views make the region 160 x 120
  ASSERT_EQ(GetRegionWidth(), 160);
  SetTextureInterpolation(false);
  std::vector<uint8_t> presented;
  for (int i = 0; i < 5; ++i) {  // a few frames while the window is mapped
    ScreenRedraw();
    platform::GlCaptureNextPresent(i == 4 ? &presented : nullptr);
    PresentFrame();
    platform::PumpWindowEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  platform::GlCaptureNextPresent(nullptr);
  EXPECT_EQ(GetWindowCaption(), "Views");
  int32_t cx = 0, cy = 0, cw = 0, ch = 0;
  GetClientArea(cx, cy, cw, ch);
  ASSERT_EQ(cw, 160);
  ASSERT_EQ(ch, 120);
  ASSERT_EQ(presented.size(), size_t(cw) * size_t(ch) * 4);

  // The screen as the X server holds it.
  const std::string dump = XChildFolder() + "/screen.xwd";
  const platform::RChildResult shot =
      platform::RunAndCapture({FindProgram("xwd"), "-root", "-silent", "-out", dump}, {}, {}, ".", 30000);
  ASSERT_EQ(shot.exit_status, 0) << shot.err;
  TBitmap32 screen;
  std::string why;
  ASSERT_TRUE(ReadXwd(dump, screen, why)) << why;
  TBitmap32 window(cw, ch);
  window.DrawPart(0, 0, &screen, cx, cy, cw, ch, bm32_copy);
  window.SaveToFile(XChildFolder() + "/window.png");
  for (const Probe& p : kProbes) {
    const uint8_t* g = &presented[(size_t(p.y) * size_t(cw) + size_t(p.x)) * 4];
    EXPECT_EQ(uint32_t(g[2]) << 16 | uint32_t(g[1]) << 8 | g[0], p.rgb) << "presented (" << p.x << ", " << p.y << ")";
    EXPECT_EQ(window.Pixel(p.x, p.y) & 0xFFFFFFu, p.rgb) << "on screen (" << p.x << ", " << p.y << ")";
  }
  ReleaseDevice();
  AttachWindow(nullptr);
  platform::WindowDestroy(w);
}

}  // namespace

TEST(RoomInRealWindow, XvfbScreenShowsTheRoom) {
  if (std::getenv(kChildFlag) != nullptr) {
    RunInsideXvfb();
    return;
  }
  ExpectPassInsideXvfb(
      "RoomInRealWindow.XvfbScreenShowsTheRoom", kChildFlag,
      std::string(TEST_BUILD_DIR) + "/sprites_x11");
}
