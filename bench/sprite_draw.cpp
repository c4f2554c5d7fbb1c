// Textured 32x32 sprites in a 640x480 region at fixed counts, through the
// runner's drawing path (plain, scaled, turned with alpha, additive) against
// a raw OpenGL loop that draws the same quads as an expert would: a minimal
// shader, 16-byte vertices, one buffer, one draw call. The two sides alternate
// round by round and each keeps its best frame. Before timing, each form's
// frame is drawn both ways and the pixels compared, so the baseline is shown to
// draw what the runner draws. Prints figures; never fails.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/color.h"
#include "graphics/draw_device.h"
#include "core/loop/game_window.h"
#include "graphics/shapes.h"
#include "graphics/textures.h"
#include "platform/gl/gl_device.h"
#include "platform/desktop/sdl_window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 15;
constexpr int kSide = 32;

double Px(int i) { return double((i * 37) % 608 + 16); }
double Py(int i) { return double((i * 53) % 448 + 16); }

// One way of drawing n sprites of a form.
using DrawFn = std::function<void(int)>;

struct RForm {
  const char* name;
  DrawFn runner;
  DrawFn raw;
};

// Milliseconds for one frame: cleared, drawn and read back, so the device
// has really finished.
double FrameMs(int n, const DrawFn& draw) {
  const auto t0 = Clock::now();
  ClearDrawingArea(0);
  draw(n);
  GetScreenPixel(0, 0);
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double ClockMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One frame's cost three ways, in milliseconds: the clock, processor time of
// the whole process (every rendering thread) and of the calling thread alone
// (the part no rendering thread can take over). The processor times are
// steadier than the clock on a busy machine.
struct RFrameCost {
  double wall = 1e9, process = 1e9, thread = 1e9;
  void KeepBest(int n, const DrawFn& draw) {
    const double p0 = ClockMs(CLOCK_PROCESS_CPUTIME_ID), t0 = ClockMs(CLOCK_THREAD_CPUTIME_ID);
    wall = std::min(wall, FrameMs(n, draw));
    process = std::min(process, ClockMs(CLOCK_PROCESS_CPUTIME_ID) - p0);
    thread = std::min(thread, ClockMs(CLOCK_THREAD_CPUTIME_ID) - t0);
  }
};

std::unique_ptr<TPlatformBitmap> FramePixels(int n, const DrawFn& draw) {
  ClearDrawingArea(0);
  draw(n);
  return BackBufferToBitmap();
}

// Pixels that differ by more than 2 in any channel between the two sides.
int DifferingPixels(int n, const RForm& f) {
  auto a = FramePixels(n, f.runner), b = FramePixels(n, f.raw);
  if (!a || !b) return -1;
  int differ = 0;
  for (int y = 0; y < a->Height(); ++y)
    for (int x = 0; x < a->Width(); ++x) {
      const int32_t p = a->GetColor(x, y), q = b->GetColor(x, y);
      for (int k = 0; k < 24; k += 8)
        if (std::abs(((p >> k) & 255) - ((q >> k) & 255)) > 2) {
          ++differ;
          break;
        }
    }
  return differ;
}

// The raw loop: builds six 16-byte vertices a sprite, turned about the
// sprite's origin like the runner's, and draws them in one call.
class CRawLoop {
 public:
  explicit CRawLoop(platform::GlTexture texture) : texture_(texture) {}
  void Draw(int n, double xorig, double yorig, double xscale, double yscale, double turn_step, uint32_t argb,
            bool additive) {
    vertices_.resize(size_t(n) * 6);
    // The runner turns its corners with their half-pixel shift and its
    // shader shifts back unturned; the raw loop does the same so the two
    // cover the same pixels.
    const float L = float(-xorig * xscale - 0.5), T = float(-yorig * yscale - 0.5);
    const float R = L + float(kSide * xscale), B = T + float(kSide * yscale);
    for (int i = 0; i < n; ++i) {
      const float x = float(Px(i)) + 0.5f, y = float(Py(i)) + 0.5f;
      float cx[4] = {L, R, R, L}, cy[4] = {T, T, B, B};
      if (turn_step != 0) {
        const float s = std::sin(float(i * turn_step)), c = std::cos(float(i * turn_step));
        for (int k = 0; k < 4; ++k) {
          const float dx = cx[k], dy = cy[k];
          cx[k] = dx * c + dy * s;
          cy[k] = -dx * s + dy * c;
        }
      }
      platform::GlPlainVertex* v = &vertices_[size_t(i) * 6];
      const platform::GlPlainVertex a{x + cx[0], y + cy[0], 0, 0}, b{x + cx[1], y + cy[1], 1, 0},
          c{x + cx[2], y + cy[2], 1, 1}, d{x + cx[3], y + cy[3], 0, 1};
      v[0] = a, v[1] = b, v[2] = c, v[3] = a, v[4] = c, v[5] = d;
    }
    platform::GlDrawReference(texture_, vertices_.data(), n * 6, argb, additive);
  }

 private:
  platform::GlTexture texture_;
  std::vector<platform::GlPlainVertex> vertices_;
};

double LoadAverage() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

}  // namespace

int main(int argc, char** argv) {
  // "runner N [F [FORM]]", "raw N [F [FORM]]" or "both N [F [FORM]]": that
  // side (or both, alternating), N sprites of the form (default plain) for F
  // frames each (default 40; for profiling).
  const std::string only = argc > 2 ? argv[1] : "";
  const int only_count = argc > 2 ? std::atoi(argv[2]) : 0;
  const int only_frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 40;
  const std::string only_form = argc > 4 ? argv[4] : "plain";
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
  TBitmap32 sprite(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      sprite.SetPixel(x, y, 0xC0000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x80);
  const int32_t id = CreateTextureFromBitmap(&sprite);
  CRawLoop raw(GetTextureEntry(id)->texture);
  const uint32_t tinted = ColorAlphaToARGB(0x80FFFF, 0.5), faint = ColorAlphaToARGB(0xFFFFFF, 0.7);

  const RForm forms[] = {
      {"plain", [&](int n) { for (int i = 0; i < n; ++i) DrawTexture(id, Px(i), Py(i)); },
       [&](int n) { raw.Draw(n, 0, 0, 1, 1, 0, 0xFFFFFFFFu, false); }},
      {"scaled",
       [&](int n) { for (int i = 0; i < n; ++i) DrawTextureExt(id, 0xFFFFFF, 16, 16, Px(i), Py(i), 1.5, 0.75, 0, 1); },
       [&](int n) { raw.Draw(n, 16, 16, 1.5, 0.75, 0, 0xFFFFFFFFu, false); }},
      {"turned+alpha",
       [&](int n) {
         for (int i = 0; i < n; ++i) DrawTextureExt(id, 0x80FFFF, 16, 16, Px(i), Py(i), 1, 1, i * 0.01, 0.5);
       },
       [&](int n) { raw.Draw(n, 16, 16, 1, 1, 0.01, tinted, false); }},
      {"additive",
       [&](int n) {
         SetBlendMode(1);
         for (int i = 0; i < n; ++i) DrawTextureExt(id, 0xFFFFFF, 16, 16, Px(i), Py(i), 1, 1, 0, 0.7);
         SetBlendMode(0);
       },
       [&](int n) { raw.Draw(n, 16, 16, 1, 1, 0, faint, true); }},
  };

  if (!only.empty()) {
    const RForm* form = &forms[0];
    for (const RForm& f : forms)
      if (only_form == f.name) form = &f;
    RFrameCost raw_cost, runner_cost;
    for (int r = 0; r < only_frames; ++r) {
      if (only != "runner") raw_cost.KeepBest(only_count, form->raw);
      if (only != "raw") runner_cost.KeepBest(only_count, form->runner);
    }
    std::printf("%d %s sprites, best of %d frames (ms): clock, process, drawing thread\n", only_count, form->name,
                only_frames);
    for (const auto& [name, c] : {std::pair{"raw", raw_cost}, std::pair{"runner", runner_cost}})
      if (c.wall < 1e9) std::printf("  %-7s %9.3f %9.3f %9.3f\n", name, c.wall, c.process, c.thread);
    return 0;
  }
  std::printf("sprite_draw: 32x32 textured sprites in a 640x480 region; best of %d alternating rounds\n", kRounds);
  std::printf("load average at start: %.2f\n", LoadAverage());
  for (const RForm& f : forms)
    std::printf("  %-13s pixels differing from the raw loop (200 sprites): %d\n", f.name, DifferingPixels(200, f));
  // "of raw" compares the clock; "cpu of raw" compares processor time of all
  // the rendering threads, which a busy machine disturbs less; "thread x
  // raw" is the drawing thread's processor time against the raw loop's, the
  // part of the work no rendering thread takes over.
  std::printf("%-13s %8s %10s %10s %8s %11s %13s\n", "form", "sprites", "raw ms", "runner ms", "of raw", "cpu of raw",
              "thread x raw");
  double worst = 1e9, worst_thread = 0;
  for (const RForm& f : forms) {
    for (int n : {1000, 4000, 16000}) {
      FrameMs(n, f.raw);  // warm up both sides (buffers grown, shaders made)
      FrameMs(n, f.runner);
      RFrameCost raw_cost, runner_cost;
      for (int r = 0; r < kRounds; ++r) {
        raw_cost.KeepBest(n, f.raw);
        runner_cost.KeepBest(n, f.runner);
      }
      const double share = raw_cost.wall / runner_cost.wall;
      const double thread = runner_cost.thread / raw_cost.thread;
      worst = std::min(worst, share);
      worst_thread = std::max(worst_thread, thread);
      std::printf("%-13s %8d %10.3f %10.3f %8.2f %11.2f %13.2f\n", f.name, n, raw_cost.wall, runner_cost.wall, share,
                  raw_cost.process / runner_cost.process, thread);
    }
  }
  std::printf("lowest share of the raw loop's speed: %.2f (target 0.80 or more)\n", worst);
  std::printf("highest drawing-thread time against the raw loop's: %.2f (target 1.15 or less)\n", worst_thread);
  std::printf("load average at end: %.2f\n", LoadAverage());
  FreeTexture(id);
  ReleaseDevice();
  platform::WindowDestroy(w);
  return 0;
}
