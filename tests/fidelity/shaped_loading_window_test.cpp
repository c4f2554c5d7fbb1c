// The loading window on a real X server: with the transparent setting its
// pixels of the image's bottom-left colour let the screen behind through,
// and a screen shot of the X screen (xwd) shows that. The test starts itself
// again as a child with a private Xvfb as its display; it skips when the X
// programs are not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "graphics/bitmap.h"
#include "platform/images/bmp_picture.h"
#include "platform/desktop/loading_window.h"
#include "platform/process/process_capture.h"
#include "tests/support/x11_screen.h"

namespace {

constexpr const char* kChildFlag = "RUNNER_SHAPED_LOADING_CHILD";
constexpr int kWidth = 100, kHeight = 60;
constexpr uint32_t kKey = 0xFF00FF00u, kInk = 0xFFFF0000u;  // 0xAARRGGBB

// Green all round (the transparent colour), a red block in the middle.
std::shared_ptr<platform::RPicture> Image() {
  auto p = std::make_shared<platform::RPicture>();
  p->width = kWidth;
  p->height = kHeight;
  p->pixels.resize(size_t(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t c = x >= 30 && x < 70 && y >= 20 && y < 40 ? kInk : kKey;
      uint8_t* px = &p->pixels[(size_t(y) * kWidth + size_t(x)) * 4];
      px[0] = uint8_t(c);
      px[1] = uint8_t(c >> 8);
      px[2] = uint8_t(c >> 16);
      px[3] = 0xFF;
    }
  return p;
}

void RunInsideXvfb() {
  auto image = Image();
  platform::RLoadingScene scene;
  scene.width = kWidth;
  scene.height = kHeight;
  scene.image = image.get();
  scene.transparent = true;
  scene.transparent_color = 0x00FF00;  // 0x00BBGGRR
  ASSERT_TRUE(platform::OpenLoadingWindow(scene));
  if (!platform::LoadingWindowIsShaped()) GTEST_SKIP() << "the X server has no shaped windows";
  for (int i = 0; i < 5; ++i) {
    platform::DrawLoadingWindow(scene);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string dump = XChildFolder() + "/screen.xwd";
  const platform::RChildResult shot =
      platform::RunAndCapture({FindProgram("xwd"), "-root", "-silent", "-out", dump}, {}, {}, ".", 30000);
  platform::CloseLoadingWindow();
  ASSERT_EQ(shot.exit_status, 0) << shot.err;
  TBitmap32 screen;
  std::string why;
  ASSERT_TRUE(ReadXwd(dump, screen, why)) << why;
  // The window is centred on the 640 x 480 screen.
  const int left = (640 - kWidth) / 2, top = (480 - kHeight) / 2;
  EXPECT_EQ(screen.Pixel(left + 50, top + 30) & 0xFFFFFFu, 0xFF0000u);  // the red block shows
  EXPECT_NE(screen.Pixel(left + 5, top + 5) & 0xFFFFFFu, 0x00FF00u);   // the green is a hole
  EXPECT_NE(screen.Pixel(left + 90, top + 50) & 0xFFFFFFu, 0x00FF00u);
}

}  // namespace

TEST(ShapedLoadingWindow, TransparentColourLetsTheScreenThrough) {
  if (std::getenv(kChildFlag) != nullptr) {
    RunInsideXvfb();
    return;
  }
  ExpectPassInsideXvfb(
      "ShapedLoadingWindow.TransparentColourLetsTheScreenThrough", kChildFlag,
      std::string(TEST_BUILD_DIR) + "/shaped_loading");
}
