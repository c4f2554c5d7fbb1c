// A real drawing device on a hidden window for the rendering tests. With no
// display, SDL's offscreen driver gives an OpenGL context through EGL; when
// none can be made, the tests skip with the reason.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/bitmap.h"
#include "graphics/bitmap_export.h"
#include "graphics/draw_device.h"
#include "graphics/shapes.h"
#include "graphics/game_window.h"
#include "platform/gl_device.h"
#include "platform/image_decode.h"
#include "platform/sdl_window.h"

// Test pixels 0xRRGGBB with full alpha.
inline uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

namespace gltest {

// One window and device for the whole test program.
inline std::string& SetupError() {
  // A function-local static, so one message is shared by every test's SetUp and lives for the
  // whole program.
  static std::string error;
  return error;
}

// Setup is tried once. A failure is remembered, so each later test skips at once with the same
// reason instead of trying again.
inline bool EnsureDevice() {
  static int state = 0;  // 0 not tried, 1 ready, 2 failed
  if (state == 0) {
    // With neither an X11 nor a Wayland display set, SDL is asked for its offscreen driver. The
    // last argument 0 keeps any SDL_VIDEODRIVER the user already set.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
      setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Marked as failed before trying, so every path that does not reach the success line leaves it
    // failed.
    state = 2;
    platform::WindowHandle w = platform::WindowCreate("graphics tests", 640, 480);
    if (w == nullptr) {
      SetupError() = "no window: " + platform::WindowLastError();
    } else {
      AttachWindow(w);
      if (!CreateDevice(w, 640, 480, false)) {
        SetupError() = "no OpenGL 3.3 device could be made on this machine";
      } else {
        state = 1;
      }
    }
  }
  return state == 1;
}

}  // namespace gltest

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so the state reset below runs only when a device exists.
    if (!gltest::EnsureDevice()) GTEST_SKIP() << "rendering tests skipped: " << gltest::SetupError();
    // Every test starts from the default render state.
    g_device.texture_interpolation = true;
    g_device.texture_blending = true;
    g_device.texture_repeat = false;
    // The pair 5 and 6 is what the normal blend mode sets, as BlendModesOverAKnownBackground
    // checks.
    g_device.blend_source = 5;
    g_device.blend_destination = 6;
    // Pushes the fields set above to the device, so no state left by an earlier test carries over.
    ApplyRenderStates();
    SetDrawAlpha(1);
    SetDrawColor(0);
    SetCirclePrecision(24);
  }

  // A test that asks for the same size as the last test still gets its region set up.
  void UseRegion(int32_t width, int32_t height) {
    g_device.region_width = g_device.region_height = -1;  // force the update
    SetDeviceRegionSize(width, height);
  }

  // When the read fails, an empty bitmap comes back, so size and pixel checks fail instead of
  // crashing.
  TBitmap32 ReadRegion() {
    auto bitmap = BackBufferToBitmap();
    TBitmap32 out;
    if (bitmap) out.AssignBitmap(bitmap.get());
    return out;
  }

  uint32_t Rgb(int32_t x, int32_t y) {
    auto bitmap = BackBufferPartToBitmap(x, y, 1, 1);
    // The marker has its top byte set, so it never equals a 0xRRGGBB expectation.
    if (!bitmap) return 0xDEADBEEF;
    const uint8_t* p = bitmap->ScanLine(0);
    // The scan line holds blue, green, red in bytes 0 to 2; they are packed as 0xRRGGBB.
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }

  void ExpectGolden(const TBitmap32& image, const std::string& name, int tolerance = 3) {
    const std::string path = std::string(TEST_DATA_DIR) + "/golden/" + name + ".png";
    // In regenerating mode the current image is written as the golden and nothing is compared.
    const char* regen = std::getenv("RUNNER_REGENERATE_GOLDEN");
    if (regen != nullptr && std::string(regen) == "1") {
      ASSERT_TRUE(image.SaveToFile(path));
      return;
    }
    platform::RDecodedImage golden;
    ASSERT_TRUE(platform::DecodeImageFile(path, golden))
        << "missing golden " << path << " (run with RUNNER_REGENERATE_GOLDEN=1 to make it)";
    ASSERT_EQ(golden.width, image.Width());
    ASSERT_EQ(golden.height, image.Height());
    int bad = 0;
    for (int32_t y = 0; y < image.Height(); ++y)
      for (int32_t x = 0; x < image.Width(); ++x) {
        const uint32_t p = image.Pixel(x, y);
        // The golden is 4 bytes a pixel, row after row. Byte c is compared with bits 8c of Pixel,
        // so both must use the same byte order.
        const uint8_t* g = &golden.pixels[(size_t(y) * size_t(image.Width()) + size_t(x)) * 4];
        for (int c = 0; c < 4; ++c) {
          const int have = int((p >> (8 * c)) & 0xFF);
          // Because of &&, bad only counts channels outside the tolerance. Only the first five get
          // their own failure; for example, 40 bad channels give 5 messages and then a total of 40
          // below.
          if (std::abs(have - int(g[c])) > tolerance && ++bad <= 5)
            ADD_FAILURE() << name << ": pixel (" << x << ", " << y << ") channel " << c << " is " << have
                          << ", golden " << int(g[c]);
        }
      }
    EXPECT_EQ(bad, 0) << name << " differs from its golden image";
  }
};
