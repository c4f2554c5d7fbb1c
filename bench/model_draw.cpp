// A 3D model of 100,000 small textured triangles drawn through the runner's
// model replay (records to 3D primitives to the device) against a raw OpenGL
// loop drawing the same vertex data: a minimal shader, 16-byte vertices, one
// buffer, one draw call. The two sides alternate round by round and each keeps
// its best frame; before timing, one frame is drawn both ways and the pixels
// compared, so the baseline is shown to draw what the runner draws. Prints
// figures; never fails.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/draw_device.h"
#include "core/loop/game_window.h"
#include "graphics/model_3d.h"
#include "graphics/shapes.h"
#include "graphics/textures.h"
#include "platform/gl/gl_device.h"
#include "platform/desktop/sdl_window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTriangles = 100000;
constexpr int kPerPrimitive = 10000;  // a primitive holds at most 32001 vertices
constexpr int kRounds = 15;

struct RCorner {
  float x, y, u, v;
};

// Deterministic small triangles over a 640 x 480 region.
std::vector<RCorner> MakeCorners() {
  std::vector<RCorner> corners;
  corners.reserve(size_t(kTriangles) * 3);
  uint32_t seed = 12345;
  const auto next = [&seed](int n) {
    seed = seed * 134775813u + 1;
    return int((uint64_t(seed) * uint64_t(n)) >> 32);
  };
  for (int t = 0; t < kTriangles; ++t) {
    const float x = float(next(620) + 4), y = float(next(460) + 4), s = float(next(12) + 4);
    corners.push_back({x, y, 0, 0});
    corners.push_back({x + s, y, 1, 0});
    corners.push_back({x, y + s, 0, 1});
  }
  return corners;
}

C3D_Model MakeModel(const std::vector<RCorner>& corners) {
  C3D_Model model;
  for (int t = 0; t < kTriangles; ++t) {
    if (t % kPerPrimitive == 0) model.AddModelRecord(0, {4});
    for (int k = 0; k < 3; ++k) {
      const RCorner& c = corners[size_t(t) * 3 + size_t(k)];
      model.AddModelRecord(8, {c.x, c.y, 0, 0, 0, -1, c.u, c.v});
    }
    if (t % kPerPrimitive == kPerPrimitive - 1) model.AddModelRecord(1, {});
  }
  return model;
}

double FrameMs(const std::function<void()>& draw) {
  const auto t0 = Clock::now();
  ClearDrawingArea(0);
  draw();
  GetScreenPixel(0, 0);  // the device has finished
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

int DifferingPixels(const std::function<void()>& a, const std::function<void()>& b) {
  ClearDrawingArea(0);
  a();
  auto pa = BackBufferToBitmap();
  ClearDrawingArea(0);
  b();
  auto pb = BackBufferToBitmap();
  if (!pa || !pb) return -1;
  int differ = 0;
  for (int y = 0; y < pa->Height(); ++y)
    for (int x = 0; x < pa->Width(); ++x) {
      const int32_t p = pa->GetColor(x, y), q = pb->GetColor(x, y);
      for (int k = 0; k < 24; k += 8)
        if (std::abs(((p >> k) & 255) - ((q >> k) & 255)) > 2) {
          ++differ;
          break;
        }
    }
  return differ;
}

}  // namespace

int main() {
  if (std::getenv("DISPLAY") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  platform::WindowHandle w = platform::WindowCreate("model bench", 640, 480);
  if (w == nullptr) {
    std::printf("model_draw: no window (%s); nothing measured\n", platform::WindowLastError().c_str());
    return 0;
  }
  AttachWindow(w);
  if (!CreateDevice(w, 640, 480, false)) {
    std::printf("model_draw: no OpenGL device; nothing measured\n");
    return 0;
  }
  SetDeviceRegionSize(640, 480);
  TBitmap32 image(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      image.SetPixel(x, y, 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x60);
  const int32_t id = CreateTextureFromBitmap(&image);
  SetDrawColor(0xFFFFFF);
  SetDrawAlpha(1);

  const std::vector<RCorner> corners = MakeCorners();
  const C3D_Model model = MakeModel(corners);
  // The raw side draws the same corners; the runner's pixel centres sit half
  // a pixel off, as in the sprite benchmark.
  std::vector<platform::GlPlainVertex> plain;
  for (const RCorner& c : corners) plain.push_back({c.x + 0.5f, c.y + 0.5f, c.u, c.v});
  const platform::GlTexture texture = GetTextureEntry(id)->texture;
  const auto runner = [&] { model.DrawModel(id, 0, 0, 0); };
  const auto raw = [&] { platform::GlDrawReference(texture, plain.data(), int32_t(plain.size()), 0xFFFFFFFFu, false); };

  std::printf("model_draw: %d textured triangles in one model, 640x480 region; best of %d alternating rounds\n",
              kTriangles, kRounds);
  std::printf("pixels differing from the raw loop: %d\n", DifferingPixels(runner, raw));
  FrameMs(raw);
  FrameMs(runner);
  double raw_best = 1e9, runner_best = 1e9;
  for (int r = 0; r < kRounds; ++r) {
    raw_best = std::min(raw_best, FrameMs(raw));
    runner_best = std::min(runner_best, FrameMs(runner));
  }
  std::printf("%10s %10s %8s\n", "raw ms", "runner ms", "of raw");
  std::printf("%10.3f %10.3f %8.2f (target 0.50 or more)\n", raw_best, runner_best, raw_best / runner_best);
  FreeTexture(id);
  ReleaseDevice();
  platform::WindowDestroy(w);
  return 0;
}
