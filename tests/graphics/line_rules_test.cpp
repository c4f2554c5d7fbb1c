// The device's raster rule for lines: a line leaves out its last pixel, so
// lines that meet, and the lines of an outline, light each pixel once and a
// translucent outline is blended once everywhere. And the blend factor that
// GL takes only for sources on some drivers, as a destination.
#include <functional>

#include "graphics/surface.h"
#include "tests/support/fixtures/gl_fixture.h"

namespace {

constexpr int32_t kRed = 0x0000FF;  // a game colour: 0x00BBGGRR

}  // namespace

TEST_F(GlTest, LinesLeaveOutTheirLastPixel) {
  UseRegion(32, 12);
  ClearDrawingArea(0);
  SetDrawColor(0xFFFFFF);
  DrawLine(10, 3, 20, 3);
  for (int32_t x = 0; x < 32; ++x) EXPECT_EQ(Rgb(x, 3), x >= 10 && x < 20 ? 0xFFFFFFu : 0u) << x;
  // Drawn the other way round, the last pixel is the other end.
  DrawLine(5, 11, 5, 5);
  for (int32_t y = 4; y < 12; ++y) EXPECT_EQ(Rgb(5, y), y >= 6 ? 0xFFFFFFu : 0u) << y;
  // A line of no length draws nothing.
  ClearDrawingArea(0);
  DrawLine(8, 8, 8, 8);
  EXPECT_EQ(Rgb(8, 8), 0u);
}

// Each outline drawn in red at alpha 0.5 over black is (128, 0, 0) wherever
// it is drawn, its corners and the point where two lines meet included; the
// same outline opaque lights exactly those pixels.
TEST_F(GlTest, TranslucentOutlinesBlendEachPixelOnce) {
  UseRegion(64, 48);
  const struct {
    const char* name;
    std::function<void()> draw;
  } shapes[] = {
      {"rectangle", [] { DrawRectangle(30, 10, 40, 20, true); }},
      {"triangle", [] { DrawTriangle(5, 5, 20, 5, 5, 20, true); }},
      {"circle", [] { DrawCircle(48, 36, 8, true); }},
      {"round rectangle", [] { DrawRoundRect(20, 26, 36, 44, 10, 10, true); }},
      {"two lines", [] { DrawLine(2, 30, 12, 30), DrawLine(12, 30, 12, 40); }},
  };
  for (const auto& shape : shapes) {
    SetDrawColor(kRed);
    SetDrawAlpha(1);
    ClearDrawingArea(0);
    shape.draw();
    const TBitmap32 opaque = ReadRegion();
    SetDrawAlpha(0.5);
    ClearDrawingArea(0);
    shape.draw();
    const TBitmap32 translucent = ReadRegion();
    int lit = 0;
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        const uint32_t o = opaque.Pixel(x, y) & 0xFFFFFF, t = translucent.Pixel(x, y) & 0xFFFFFF;
        lit += o != 0;
        ASSERT_TRUE(o == 0 || o == 0xFF0000u) << shape.name << " at " << x << "," << y;
        ASSERT_EQ(t, o == 0 ? 0u : 0x800000u) << shape.name << " at " << x << "," << y;
      }
    EXPECT_GT(lit, 10) << shape.name;
  }
  // The rectangle's outline runs through both its corners on every side.
  SetDrawAlpha(1);
  ClearDrawingArea(0);
  DrawRectangle(30, 10, 40, 20, true);
  for (int32_t y = 8; y < 23; ++y)
    for (int32_t x = 28; x < 43; ++x) {
      const bool inside = x >= 30 && x <= 40 && y >= 10 && y <= 20;
      const bool edge = inside && (x == 30 || x == 40 || y == 10 || y == 20);
      ASSERT_EQ(Rgb(x, y), edge ? 0xFF0000u : 0u) << x << "," << y;
    }
}

// bm_src_alpha_sat as the destination factor keeps min(As, 1 - Ad) of the
// destination: nothing of the screen, whose alpha is 1; of a surface, what
// its alpha leaves.
TEST_F(GlTest, SourceAlphaSaturateAsTheDestinationFactor) {
  UseRegion(16, 16);
  ClearDrawingArea(0x808080);
  SetBlendModeExt(2, 11);  // bm_one, bm_src_alpha_sat
  SetDrawColor(kRed);
  SetDrawAlpha(0.5);
  DrawRectangle(0, 0, 15, 15, false);
  EXPECT_EQ(Rgb(8, 8), 0xFF0000u);

  const int32_t surface = CreateSurface(8, 8);
  ASSERT_GE(surface, 0);
  ASSERT_TRUE(SetSurfaceTarget(surface));
  ClearDrawingAreaAlpha(0x808080, 0.75);  // 1 - Ad = 0.25, below As
  SetBlendModeExt(10, 11);  // bm_inv_dest_color, bm_src_alpha_sat
  DrawRectangle(0, 0, 7, 7, false);
  ResetSurfaceTarget();
  // Red: 255 * (1 - 128/255) + 128 * 0.25; green and blue: 0 + 128 * 0.25.
  const int32_t pixel = GetSurfacePixel(surface, 4, 4);
  EXPECT_NEAR(pixel & 0xFF, 159, 2);
  EXPECT_NEAR((pixel >> 8) & 0xFF, 32, 2);
  EXPECT_NEAR((pixel >> 16) & 0xFF, 32, 2);
  FreeSurface(surface);
}
