// Frames of the 21 built-in transitions on a real device, from two pictures
// of a 64 x 48 region with one colour per quadrant, so that every pixel
// tells which picture it shows and from where. The kinds that move whole
// pictures or parts of them are checked pixel for pixel against where each
// screen pixel must come from; the turning, blending and fading kinds at
// points whose colour follows from the geometry.
#include <cmath>
#include <functional>

#include "graphics/shapes.h"
#include "graphics/surface.h"
#include "graphics/textures.h"
#include "graphics/transition.h"
#include "tests/support/fixtures/gl_fixture.h"

namespace {

constexpr int32_t kW = 64, kH = 48;

// Quadrant colours (top left, top right, bottom left, bottom right), 0xRRGGBB.
constexpr uint32_t kOld[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
constexpr uint32_t kNew[4] = {0xFFFF00, 0x00FFFF, 0xFF00FF, 0x808080};

uint32_t Quadrant(const uint32_t (&colours)[4], int32_t x, int32_t y) {
  return colours[(y >= kH / 2 ? 2 : 0) + (x >= kW / 2 ? 1 : 0)];
}

int32_t R(double v) { return int32_t(std::nearbyint(v)); }

// Where a screen pixel comes from: the old or the new picture at (x, y).
struct Source {
  bool from_new;
  int32_t x, y;
};

bool Inside(int32_t v, int32_t start, int32_t length) { return v >= start && v < start + length; }

// The pixel sources of kinds 1 to 17, written pixel by pixel from what each
// kind shows (the reverse of how they are drawn).
Source Wipe(int dx, int dy, double t, int32_t x, int32_t y) {
  const int32_t sw = R(kW * t), sh = R(kH * t);
  const bool shown = (dx > 0 && x < sw) || (dx < 0 && x >= kW - sw) || (dy > 0 && y < sh) || (dy < 0 && y >= kH - sh);
  return {shown, x, y};
}

Source Strips(int dx, int dy, double t, int32_t n, int32_t x, int32_t y) {
  const int32_t m = R(n * t), half = n / 2;
  if (m == n) return {true, x, y};
  for (int32_t i = 0; i <= half; ++i) {
    const bool on = (dx > 0 || dy > 0) ? i <= m : i >= half - m;
    if (on && dx != 0 && Inside(x, R(2.0 * i * kW / n), R(double(kW) / n))) return {true, x, y};
    if (on && dy != 0 && Inside(y, R(2.0 * i * kH / n), R(double(kH) / n))) return {true, x, y};
  }
  return m > half ? Wipe(dx, dy, double(m - half) / half, x, y) : Source{false, x, y};
}

Source Expected(int32_t kind, double t, int32_t steps, int32_t x, int32_t y) {
  static constexpr int kDx[4] = {1, -1, 0, 0}, kDy[4] = {0, 0, 1, -1};
  const int32_t sw = R(kW * t), sh = R(kH * t);
  if (kind <= 4) return Wipe(kDx[kind - 1], kDy[kind - 1], t, x, y);
  if (kind == 5) {
    const bool shown = Inside(x, R((kW - kW * t) * 0.5), sw) && Inside(y, R((kH - kH * t) * 0.5), sh);
    return {shown, x, y};
  }
  if (kind <= 9) {
    // The new picture's top-left corner on the screen.
    const int32_t ox[4] = {sw - kW, kW - sw, 0, 0}, oy[4] = {0, 0, sh - kH, kH - sh};
    const int32_t nx = x - ox[kind - 6], ny = y - oy[kind - 6];
    if (Inside(nx, 0, kW) && Inside(ny, 0, kH)) return {true, nx, ny};
    return {false, x, y};
  }
  if (kind <= 13) return Strips(kDx[kind - 10], kDy[kind - 10], t, steps, x, y);
  // Push: the old picture moves out as the new one follows it in.
  const int32_t old_x[4] = {sw, -sw, 0, 0}, old_y[4] = {0, 0, sh, -sh};
  const int32_t k = kind - 14;
  const int32_t px = x - old_x[k], py = y - old_y[k];
  if (Inside(px, 0, kW) && Inside(py, 0, kH)) return {false, px, py};
  return {true, px + (kDx[k] > 0 ? kW : kDx[k] < 0 ? -kW : 0), py + (kDy[k] > 0 ? kH : kDy[k] < 0 ? -kH : 0)};
}

class TransitionFrames : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    ResetSurfaces();
    UseRegion(kW, kH);
    SetTextureInterpolation(false);
    frame_.old_surface = Picture(kOld);
    frame_.new_surface = Picture(kNew);
    frame_.width = kW;
    frame_.height = kH;
  }
  void TearDown() override { ResetSurfaces(); }

  static int32_t Picture(const uint32_t (&colours)[4]) {
    const int32_t surface = CreateSurface(kW, kH);
    TBitmap32 image(kW, kH);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) image.SetPixel(x, y, 0xFF000000u | Quadrant(colours, x, y));
    const int32_t texture = CreateTextureFromBitmap(&image);
    SetSurfaceTarget(surface);
    DrawTexture(texture, 0, 0);
    FreeTexture(texture);
    ResetSurfaceTarget();
    return surface;
  }

  // The frame of the kind at fraction t, drawn over a cleared screen.
  TBitmap32 Frame(int32_t kind, double t, int32_t steps = 8) {
    ClearDrawingArea(0x7F007F);
    frame_.steps = steps;
    DrawTransition(kind, frame_, t);
    return ReadRegion();
  }

  static void ExpectNear(uint32_t have, uint32_t want, const std::string& where) {
    for (int c = 0; c < 24; c += 8)
      EXPECT_NEAR(int((have >> c) & 0xFF), int((want >> c) & 0xFF), 3) << where << std::hex << ": 0x" << have
                                                                         << ", want 0x" << want;
  }

  RTransitionFrame frame_;
};

TEST_F(TransitionFrames, MovingKindsShowEachPixelFromItsPlace) {
  const double fractions[] = {0, 0.25, 0.5, 0.75, 1};
  for (int32_t kind = 1; kind <= 17; ++kind) {
    for (int32_t steps : {8, 5}) {
      if (steps == 5 && (kind < 10 || kind > 13)) continue;  // only the strips depend on the steps
      for (double t : fractions) {
        const TBitmap32 image = Frame(kind, t, steps);
        ASSERT_EQ(image.Width(), kW);
        int bad = 0;
        for (int32_t y = 0; y < kH && bad < 3; ++y)
          for (int32_t x = 0; x < kW && bad < 3; ++x) {
            const Source s = Expected(kind, t, steps, x, y);
            const uint32_t want = Quadrant(s.from_new ? kNew : kOld, s.x, s.y);
            const uint32_t have = image.Pixel(x, y) & 0xFFFFFF;
            if (have != want) {
              ++bad;
              ADD_FAILURE() << "kind " << kind << ", t " << t << ", " << steps << " steps: pixel (" << x << ", "
                            << y << ") is 0x" << std::hex << have << ", want 0x" << want;
            }
          }
      }
    }
  }
}

TEST_F(TransitionFrames, StripsOfEightyStepsFollowTheirSchedule) {
  // 80 steps on 64 pixels: strips one pixel wide, every 1.6 pixels.
  const TBitmap32 early = Frame(10, 10.0 / 80, 80);
  for (int32_t i = 0; i <= 10; ++i)
    EXPECT_EQ(early.Pixel(R(1.6 * i), 2) & 0xFFFFFF, kNew[0]) << "strip " << i;
  EXPECT_EQ(early.Pixel(R(1.6 * 11), 2) & 0xFFFFFF, kOld[0]) << "strip 11 is not there yet";
  const TBitmap32 late = Frame(10, 60.0 / 80, 80);
  EXPECT_EQ(late.Pixel(31, 2) & 0xFFFFFF, kNew[0]) << "the wipe has uncovered half the width";
  EXPECT_EQ(late.Pixel(62, 2) & 0xFFFFFF, kNew[1]) << "strip 39 at x 62";
  EXPECT_EQ(late.Pixel(63, 2) & 0xFFFFFF, kOld[1]) << "strip 40 would start at 64, beyond the region";
}

TEST_F(TransitionFrames, TurningKindsGrowTheNewPictureAboutTheCentre) {
  // At t = 0.5625 the new picture is 36 x 27 and has turned 270 degrees
  // (kind 18) or -270 degrees (kind 19) about the region's centre.
  const struct {
    int32_t kind;
    double t;
    int32_t x, y;
    uint32_t want;
    const char* what;
  } probes[] = {
      {18, 0.5625, 2, 2, kOld[0], "outside: old"},
      {18, 0.5625, 32, 24, 0, "centre: new"},
      {18, 0.5625, 40, 10, kNew[0], "top left of the new, turned to the top right"},
      {18, 0.5625, 34, 30, kNew[1], "its top right, turned below"},
      {19, 0.5625, 22, 38, kNew[0], "top left of the new, turned to the bottom left"},
      {19, 0.5625, 22, 10, kNew[1], "its top right, turned above"},
      {19, 0.5625, 60, 2, kOld[1], "outside: old"},
      {18, 0, 32, 24, kOld[3], "t 0: nothing of the new"},
      {18, 1, 5, 5, kNew[0], "t 1: the whole new picture"},
      {19, 1, 60, 44, kNew[3], "t 1: the whole new picture"},
  };
  for (const auto& p : probes) {
    const uint32_t have = Frame(p.kind, p.t).Pixel(p.x, p.y) & 0xFFFFFF;
    if (p.want == 0) {
      EXPECT_TRUE(have == kNew[0] || have == kNew[1] || have == kNew[2] || have == kNew[3]) << p.what;
      continue;
    }
    ExpectNear(have, p.want, std::string("kind ") + std::to_string(p.kind) + ", " + p.what);
  }
}

TEST_F(TransitionFrames, BlendAndFadeMixThePictures) {
  const struct {
    int32_t kind;
    double t;
    int32_t x, y;
    uint32_t want;
  } probes[] = {
      {20, 0, 5, 5, 0xFF0000},    {20, 0.25, 5, 5, 0xFF4000},  {20, 0.5, 60, 44, 0xBFBFBF},
      {20, 1, 60, 44, 0x808080},  {21, 0, 5, 5, 0xFF0000},     {21, 0.25, 5, 5, 0x800000},
      {21, 0.5, 5, 5, 0x000000},  {21, 0.75, 5, 5, 0x808000},  {21, 1, 5, 5, 0xFFFF00},
  };
  for (const auto& p : probes)
    ExpectNear(Frame(p.kind, p.t).Pixel(p.x, p.y) & 0xFFFFFF, p.want,
               "kind " + std::to_string(p.kind) + " at t " + std::to_string(p.t));
}

TEST_F(TransitionFrames, OtherKindsDrawNothing) {
  EXPECT_FALSE(IsBuiltInTransition(0));
  EXPECT_TRUE(IsBuiltInTransition(21));
  EXPECT_FALSE(IsBuiltInTransition(22));
  for (int32_t kind : {0, -1, 22, 1000}) EXPECT_EQ(Frame(kind, 0.5).Pixel(5, 5) & 0xFFFFFF, 0x7F007Fu) << kind;
}

}  // namespace
