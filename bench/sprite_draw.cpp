// How many textured 32x32 sprites fit in one 16.7 ms frame of a 640x480
// region, through the runner's drawing path (plain, scaled and turned with
// alpha, additive) against a plain OpenGL-style loop that sends the same
// quads from one vertex array in one call. Prints figures; never fails.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/draw_device.h"
#include "graphics/shapes.h"
#include "graphics/textures.h"
#include "graphics/game_window.h"
#include "platform/gl_device.h"
#include "platform/sdl_window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds for one frame of n sprites (drawn and read back so the
// device really finishes), the best of three.
double FrameMs(int n, const std::function<void(int)>& draw) {
  double best = 1e9;
  for (int r = 0; r < 3; ++r) {
    const auto t0 = Clock::now();
    ClearDrawingArea(0);
    draw(n);
    GetScreenPixel(0, 0);
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return best;
}

// The largest n whose frame fits in 16.7 ms (doubling, then bisection).
int LargestFitting(const std::function<void(int)>& draw) {
  int lo = 0, hi = 64;
  while (FrameMs(hi, draw) < 16.7 && hi < (1 << 20)) {
    lo = hi;
    hi *= 2;
  }
  while (hi - lo > std::max(8, lo / 50)) {
    const int mid = (lo + hi) / 2;
    if (FrameMs(mid, draw) < 16.7) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace

int main() {
  if (std::getenv("DISPLAY") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  platform::WindowHandle w = platform::WindowCreate("sprite bench", 640, 480);
  if (w == nullptr) {
    std::printf("sprite_draw: no window (%s); nothing measured\n", platform::WindowLastError().c_str());
    return 0;
  }
  AttachWindow(w);
  if (!CreateDevice(w, 640, 480, false)) {
    std::printf("sprite_draw: no OpenGL device; nothing measured\n");
    return 0;
  }
  SetDeviceRegionSize(640, 480);
  TBitmap32 sprite(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) sprite.SetPixel(x, y, 0xC0000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x80);
  const int32_t id = CreateTextureFromBitmap(&sprite);
  const platform::GlTexture tex = GetTextureEntry(id)->texture;
  auto px = [](int i) { return double((i * 37) % 608); };
  auto py = [](int i) { return double((i * 53) % 448); };

  // Baseline: the same quads built once and sent in one call.
  std::vector<platform::GlVertex> quads;
  auto baseline = [&](int n) {
    quads.resize(size_t(n) * 6);
    for (int i = 0; i < n; ++i) {
      const float x = float(px(i)) - 0.5f, y = float(py(i)) - 0.5f;
      const platform::GlVertex a{x, y, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 0}, b{x + 32, y, 0, 0, 0, 0, 0xFFFFFFFFu, 1, 0},
          c{x + 32, y + 32, 0, 0, 0, 0, 0xFFFFFFFFu, 1, 1}, d{x, y + 32, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 1};
      platform::GlVertex* q = &quads[size_t(i) * 6];
      q[0] = a; q[1] = b; q[2] = c; q[3] = a; q[4] = c; q[5] = d;
    }
    platform::GlSetTexture(tex);
    platform::GlDraw(platform::kGlTriangleList, quads.data(), n * 6);
  };
  struct Form {
    const char* name;
    std::function<void(int)> draw;
  } forms[] = {
      {"plain", [&](int n) { for (int i = 0; i < n; ++i) DrawTexture(id, px(i), py(i)); }},
      {"scaled", [&](int n) { for (int i = 0; i < n; ++i) DrawTextureExt(id, 0xFFFFFF, 16, 16, px(i), py(i), 1.5, 0.75, 0, 1); }},
      {"turned+alpha", [&](int n) { for (int i = 0; i < n; ++i) DrawTextureExt(id, 0x80FFFF, 16, 16, px(i), py(i), 1, 1, i * 0.01, 0.5); }},
      {"additive", [&](int n) {
         SetBlendMode(1);
         for (int i = 0; i < n; ++i) DrawTextureExt(id, 0xFFFFFF, 16, 16, px(i), py(i), 1, 1, 0, 0.7);
         SetBlendMode(0);
       }},
  };
  const int base = LargestFitting(baseline);
  std::printf("sprite_draw: sprites per 16.7 ms frame in a 640x480 region (32x32, textured)\n");
  std::printf("  %-14s %8d\n", "plain GL loop", base);
  for (const Form& f : forms) {
    const int n = LargestFitting(f.draw);
    std::printf("  %-14s %8d  (%.2f of the plain loop; target 0.50 or more)\n", f.name, n,
                base > 0 ? double(n) / base : 0.0);
  }
  FreeTexture(id);
  ReleaseDevice();
  platform::WindowDestroy(w);
  return 0;
}
