// A particle system of 10,000 and 100,000 live particles (disk shapes of 16
// pixels, tinted, half transparent, drifting) updated and drawn each frame
// through the engine, against a raw OpenGL loop that draws the same number
// of quads with the same texture in one call: a minimal shader, 16-byte
// vertices, one buffer. The two sides alternate round by round and each
// keeps its best frame. Prints figures; never fails.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "core/particles/particle_shapes.h"
#include "core/particles/particles.h"
#include "core/resources/sprite.h"
#include "graphics/draw_device.h"
#include "core/loop/game_window.h"
#include "graphics/shapes.h"
#include "graphics/textures.h"
#include "platform/gl/gl_device.h"
#include "platform/desktop/sdl_window.h"
#include "script/random.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 15;
constexpr double kSize = 0.25;  // of the 64-pixel shape: 16 pixels

// Milliseconds for one frame: cleared, done and read back, so the device
// has really finished.
double FrameMs(const std::function<void()>& frame) {
  const auto t0 = Clock::now();
  ClearDrawingArea(0);
  frame();
  GetScreenPixel(0, 0);
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The engine's side: one system of n particles spread over the region.
int32_t MakeSystem(int32_t n) {
  const int32_t t = CreateParticleType();
  SetParticleTypeShape(t, 1);
  SetParticleTypeSize(t, kSize, kSize, 0, 0);
  SetParticleTypeSpeed(t, 0.1, 0.3, 0, 0);
  SetParticleTypeDirection(t, 0, 360, 0, 0);
  SetParticleTypeLife(t, 1000000, 1000000);
  SetParticleTypeColor1(t, 0x40C0FF);
  SetParticleTypeAlpha1(t, 0.5);
  const int32_t ps = CreateParticleSystem(), e = CreateParticleEmitter(ps);
  SetParticleEmitterRegion(ps, e, 16, 624, 16, 464, 0, 0);
  BurstParticleEmitter(ps, e, t, n);
  return ps;
}

// The raw side: n quads at positions that drift like the particles.
class CRawLoop {
 public:
  CRawLoop(platform::GlTexture texture, int32_t n) : texture_(texture) {
    for (int32_t i = 0; i < n; ++i) {
      const double a = RandomReal() * 6.283185307179586, s = 0.1 + 0.2 * RandomReal();
      points_.push_back({16 + 608 * RandomReal(), 16 + 448 * RandomReal(), std::cos(a) * s, -std::sin(a) * s});
    }
    vertices_.resize(points_.size() * 6);
  }
  void Frame() {
    const float half = float(32 * kSize);
    for (size_t i = 0; i < points_.size(); ++i) {
      RPoint& p = points_[i];
      p.x += p.dx;
      p.y += p.dy;
      const float l = float(p.x) - half, t = float(p.y) - half, r = l + 2 * half, b = t + 2 * half;
      platform::GlPlainVertex* v = &vertices_[i * 6];
      const platform::GlPlainVertex a{l, t, 0, 0}, c{r, b, 1, 1};
      v[0] = a, v[1] = {r, t, 1, 0}, v[2] = c, v[3] = a, v[4] = c, v[5] = {l, b, 0, 1};
    }
    platform::GlDrawReference(texture_, vertices_.data(), int32_t(vertices_.size()), 0x80FFC040u, false);
  }

 private:
  struct RPoint {
    double x, y, dx, dy;
  };
  platform::GlTexture texture_;
  std::vector<RPoint> points_;
  std::vector<platform::GlPlainVertex> vertices_;
};

}  // namespace

int main() {
  if (std::getenv("DISPLAY") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  platform::WindowHandle w = platform::WindowCreate("particle bench", 640, 480);
  if (w == nullptr) {
    std::printf("particles: no window (%s); nothing measured\n", platform::WindowLastError().c_str());
    return 0;
  }
  AttachWindow(w);
  if (!CreateDevice(w, 640, 480, false)) {
    std::printf("particles: no OpenGL device; nothing measured\n");
    return 0;
  }
  SetDeviceRegionSize(640, 480);
  SetRandomSeed(1);
  std::printf("particles: %d-pixel disks in a 640x480 region; best of %d alternating rounds\n", int(64 * kSize),
              kRounds);
  std::printf("%9s %10s %12s %10s %12s %9s\n", "particles", "raw ms", "update ms", "draw ms", "engine ms",
              "of raw");
  for (int32_t n : {10000, 100000}) {
    const int32_t ps = MakeSystem(n);
    const CSprite* disk = ParticleShapeSprite(1);
    CRawLoop raw(GetTextureEntry(disk->textures[0])->texture, n);
    double best_raw = 1e9, best_engine = 1e9, best_update = 1e9, best_draw = 1e9;
    for (int r = 0; r < kRounds + 1; ++r) {
      const double raw_ms = FrameMs([&] { raw.Frame(); });
      double update_ms = 0;
      const double engine_ms = FrameMs([&] {
        const auto t0 = Clock::now();
        UpdateParticleSystem(ps);
        update_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        DrawParticleSystem(ps);
      });
      if (r == 0) continue;  // warming up: buffers grown, shaders made
      best_raw = std::min(best_raw, raw_ms);
      best_engine = std::min(best_engine, engine_ms);
      best_update = std::min(best_update, update_ms);
      best_draw = std::min(best_draw, engine_ms - update_ms);
    }
    std::printf("%9d %10.3f %12.3f %10.3f %12.3f %9.2f\n", n, best_raw, best_update, best_draw, best_engine,
                best_engine / best_raw);
    DestroyParticleSystem(ps);
  }
  std::printf("target: engine (update plus draw) at most 2.00 times the raw draw at 10000 particles\n");
  ResetParticleState();
  ReleaseDevice();
  platform::WindowDestroy(w);
  return 0;
}
