// Rendering through the real device: blend modes, filtering, addressing,
// the raster rules, shapes, the texture draw forms and presenting.
#include <cmath>
#include <vector>

#include "core/loop/game_window.h"
#include "graphics/textures.h"
#include "tests/support/fixtures/gl_fixture.h"

namespace {

// Checks red, green and blue each within tolerance; alpha (shift 24) is not compared.
void ExpectNear(uint32_t have, uint32_t want, int tolerance, const char* what) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int h = int((have >> shift) & 0xFF), w = int((want >> shift) & 0xFF);
    EXPECT_LE(std::abs(h - w), tolerance) << what << std::hex << ": have 0x" << have << ", want 0x" << want;
  }
}

// pixels must hold at least w * h values. The result is the new texture id, or -1 when creation
// fails.
int32_t MakeTexture(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
  TBitmap32 b(w, h);
  for (int32_t i = 0; i < w * h; ++i) b.Pixels()[i] = pixels[size_t(i)];
  return CreateTextureFromBitmap(&b);
}

}  // namespace

TEST_F(GlTest, BlendModesOverAKnownBackground) {
  UseRegion(64, 16);
  struct Case {
    int mode;
    uint32_t want;  // 0xRRGGBB
  } cases[] = {
      {0, 0xA02020},  // normal: half red over grey 64
      {1, 0xC04040},  // add
      {2, 0x804040},  // max: source alpha, inverse source colour
      {3, 0x004040},  // subtract: zero, inverse source colour
  };
  // Half-alpha red over grey 64. Normal: 255 * 0.5 + 64 * 0.5 = 159.5 gives 0xA0 and green 32.
  // Add: 127.5 + 64 gives 0xC0 with green kept at 64. Max: 127.5 + 64 * 0 for red, 0 + 64 * 1 for
  // green. Subtract: red 64 * 0 = 0, green 64.
  for (const Case& c : cases) {
    ClearDrawingArea(0x404040);
    SetBlendMode(c.mode);
    SetDrawColor(0x0000FF);
    SetDrawAlpha(0.5);
    DrawRectangle(0, 0, 63, 15, false);
    // A tolerance of 1 allows for the halves rounding either way.
    ExpectNear(Rgb(10, 5), c.want, 1, "blend mode");
  }
  SetBlendMode(7);  // unknown modes are the normal one
  EXPECT_EQ(g_device.blend_source, 5);
  EXPECT_EQ(g_device.blend_destination, 6);
}

TEST_F(GlTest, PointAndLinearFilteringOfAScaledTexture) {
  UseRegion(16, 4);
  // Two texels, black and white, stretched 4 times to 8 pixels.
  const int32_t id = MakeTexture(2, 1, {Opaque(0x000000), Opaque(0xFFFFFF)});
  ASSERT_GE(id, 0);
  SetTextureInterpolation(false);
  ClearDrawingArea(0x0000FF);
  DrawTextureExt(id, 0xFFFFFF, 0, 0, 0, 0, 4, 1, 0, 1);
  // Pixel 3's centre is at u = 3.5 / 8 = 0.4375, still texel 0; pixel 4 at 0.5625 is texel 1.
  EXPECT_EQ(Rgb(3, 0), 0x000000u);
  EXPECT_EQ(Rgb(4, 0), 0xFFFFFFu);
  SetTextureInterpolation(true);
  ClearDrawingArea(0x0000FF);
  DrawTextureExt(id, 0xFFFFFF, 0, 0, 0, 0, 4, 1, 0, 1);
  // Linear filtering blends across the middle: neither pure black nor white.
  const uint32_t mid = Rgb(3, 0) & 0xFF;
  EXPECT_GT(mid, 0x20u);
  EXPECT_LT(mid, 0xE0u);
  // Pixel 0's centre, u 0.0625, lies before texel 0's centre. With repeat off (from SetUp) the
  // edge clamps, so it stays pure black.
  EXPECT_EQ(Rgb(0, 0), 0x000000u);
  FreeTexture(id);
}

TEST_F(GlTest, OneTexelCheckerboardStaysSharpWithLinearFiltering) {
  UseRegion(16, 16);
  std::vector<uint32_t> board(64);
  // Lights texels where column plus row is odd.
  for (int i = 0; i < 64; ++i) board[size_t(i)] = ((i % 8 + i / 8) % 2) ? Opaque(0xFFFFFF) : Opaque(0x000000);
  const int32_t id = MakeTexture(8, 8, board);
  ClearDrawingArea(0x0000FF);
  // At natural size and a whole-pixel position, each pixel centre hits a texel centre. Linear
  // filtering, left on by SetUp, then returns exact texels.
  DrawTexture(id, 3, 5);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(Rgb(3 + x, 5 + y), ((x + y) % 2) ? 0xFFFFFFu : 0u) << x << "," << y;
  // Game colours are 0x00BBGGRR, so the 0x0000FF clear is red and reads back as 0xFF0000 next to
  // the board.
  EXPECT_EQ(Rgb(2, 5), 0xFF0000u);
  EXPECT_EQ(Rgb(11, 5), 0xFF0000u);
  FreeTexture(id);
}

TEST_F(GlTest, WrapAndClampAddressing) {
  UseRegion(8, 2);
  const int32_t id = MakeTexture(2, 1, {Opaque(0xFF0000), Opaque(0x00FF00)});
  SetTextureInterpolation(false);
  for (bool repeat : {true, false}) {
    SetTextureRepeat(repeat);
    ClearDrawingArea(0);
    SetDrawColor(0xFFFFFF);
    // u runs 0..4 over 8 pixels: one texel a pixel.
    BeginPrimitive(6, id);
    AddPrimitiveVertexTexture(-0.5, -0.5, 0, 0);
    AddPrimitiveVertexTexture(7.5, -0.5, 4, 0);
    AddPrimitiveVertexTexture(7.5, 1.5, 4, 1);
    AddPrimitiveVertexTexture(-0.5, 1.5, 0, 1);
    EndPrimitive();
    // Puts back the default draw colour from SetUp.
    SetDrawColor(0);
    EXPECT_EQ(Rgb(0, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(1, 0), 0x00FF00u);
    EXPECT_EQ(Rgb(2, 0), repeat ? 0xFF0000u : 0x00FF00u) << "repeat " << repeat;
    EXPECT_EQ(Rgb(7, 0), 0x00FF00u);
  }
  // Later tests in this program expect addressing to clamp.
  SetTextureRepeat(false);
  FreeTexture(id);
}

TEST_F(GlTest, RectangleEdgesCoverTheirPixels) {
  UseRegion(16, 16);
  ClearDrawingArea(0);
  SetDrawColor(0xFFFFFF);
  // The corners are swapped into order; the filled rectangle covers 2 to 6 inclusive on both axes.
  DrawRectangle(6, 6, 2, 2, false);  // corners given the other way round
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x <= 6 && y >= 2 && y <= 6;
      ASSERT_EQ(Rgb(x, y), inside ? 0xFFFFFFu : 0u) << x << "," << y;
    }
  ClearDrawingArea(0);
  // With true only the outline is drawn, so the centre stays dark.
  DrawRectangle(2, 2, 6, 6, true);
  EXPECT_EQ(Rgb(2, 2), 0xFFFFFFu);
  EXPECT_EQ(Rgb(6, 6), 0xFFFFFFu);
  EXPECT_EQ(Rgb(6, 2), 0xFFFFFFu);
  EXPECT_EQ(Rgb(4, 4), 0u);
  EXPECT_EQ(Rgb(7, 4), 0u);
}

TEST_F(GlTest, LinesAndPointsHitTheirPixels) {
  UseRegion(16, 4);
  ClearDrawingArea(0);
  SetDrawColor(0xFFFFFF);
  // Lights x 2 to 8; 9 is the left-out last pixel.
  DrawLine(2, 1, 9, 1);
  EXPECT_EQ(Rgb(1, 1), 0u);
  EXPECT_EQ(Rgb(2, 1), 0xFFFFFFu);
  EXPECT_EQ(Rgb(8, 1), 0xFFFFFFu);
  EXPECT_EQ(Rgb(9, 1), 0u);  // a line leaves out its last pixel
  DrawPointColor(12, 3, 0x00FF00);
  EXPECT_EQ(Rgb(12, 3), 0x00FF00u);
}

TEST_F(GlTest, CirclesAtTheirPrecision) {
  UseRegion(48, 24);
  ClearDrawingArea(0x202020);
  SetDrawColor(0xFFFFFF);
  DrawCircle(11.5, 11.5, 10, false);
  // Affects only the second circle; SetUp sets 24 again for the next test.
  SetCirclePrecision(8);
  DrawCircleColor(35.5, 11.5, 10, 0x0000FF, 0xFF0000, true);
  ExpectGolden(ReadRegion(), "circles");
}

TEST_F(GlTest, TextureDrawFormsAndTiling) {
  UseRegion(96, 48);
  std::vector<uint32_t> px(64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) px[size_t(y * 8 + x)] = Opaque(uint32_t(x * 32) << 16 | uint32_t(y * 32) << 8 | 0x80);
  const int32_t id = MakeTexture(8, 8, px);
  SetTextureInterpolation(false);
  ClearDrawingArea(0x303030);
  DrawTexture(id, 1, 1);
  DrawTextureExt(id, 0x00FFFF, 4, 4, 20, 6, 1.5, 1, M_PI / 4, 0.75);
  DrawTexturePart(id, 0xFFFFFF, 2, 2, 4, 4, 32, 1, 2, 2, 0, 1);
  DrawTextureGeneral(id, 0x0000FF, 0x00FF00, 0, 0, 8, 8, 44, 1, 1, 1, 0, 0xFF0000, 0xFFFFFF, 1);
  DrawTextureTiled(id, true, true, 0, 0, 61, 20, 1, 1, 56, 16, 36, 28, 0xFFFFFF, 1);
  ExpectGolden(ReadRegion(), "texture_forms");
  FreeTexture(id);
}

TEST_F(GlTest, TilesAlignOnTheGridThroughTheStartPoint) {
  UseRegion(128, 4);
  std::vector<uint32_t> px(32, Opaque(0x0000FF));
  px[0] = Opaque(0xFF0000);  // first column marks each tile's start
  const int32_t id = MakeTexture(32, 1, px);
  ClearDrawingArea(0);
  // Tiles are 32 wide and lined up on the start x of 40, so they begin at 8, 40, 72 and 104. The
  // checks show the tiles from 8 to 103 drawn whole, and none at 104.
  DrawTextureTiled(id, true, false, 0, 0, 40, 0, 1, 1, 10, 0, 90, 4, 0xFFFFFF, 1);
  for (int x : {8, 40, 72}) EXPECT_EQ(Rgb(x, 0), 0xFF0000u) << x;
  EXPECT_EQ(Rgb(7, 0), 0u);      // the column at -24 is not drawn: its tile ends before the area
  EXPECT_EQ(Rgb(104, 0), 0u);    // past the area
  EXPECT_EQ(Rgb(103, 0), 0x0000FFu);
  FreeTexture(id);
}

TEST_F(GlTest, PaddedTextureRepeatsTheLastColumnAndRow) {
  UseRegion(8, 8);
  std::vector<uint32_t> px(100 * 50, Opaque(0x000000));
  for (int y = 0; y < 50; ++y) px[size_t(y * 100 + 99)] = Opaque(0x00FF00);
  const int32_t id = MakeTexture(100, 50, px);
  ASSERT_GE(id, 0);
  // The texture is padded to 128 x 64: 100 / 128 = 50 / 64 = 0.78125.
  EXPECT_DOUBLE_EQ(GetTextureWidthRatio(id), 0.78125);
  EXPECT_DOUBLE_EQ(GetTextureHeightRatio(id), 0.78125);
  SetTextureInterpolation(false);
  ClearDrawingArea(0xFF0000);
  // The 2 x 3 part from (99, 48) reaches column 100 and row 50, which lie in the padding.
  DrawTexturePart(id, 0xFFFFFF, 99, 48, 2, 3, 0, 0, 1, 1, 0, 1);
  EXPECT_EQ(Rgb(0, 0), 0x00FF00u);
  EXPECT_EQ(Rgb(1, 0), 0x00FF00u);  // column 100 repeats column 99
  EXPECT_EQ(Rgb(1, 2), 0x00FF00u);  // row 50 repeats row 49
  FreeTexture(id);
  EXPECT_FALSE(TextureExists(id));
  // A freed id reports a ratio of 1.
  EXPECT_DOUBLE_EQ(GetTextureWidthRatio(id), 1.0);
}

TEST_F(GlTest, TextureIdsAreReusedAfterFreeing) {
  const int32_t a = MakeTexture(1, 1, {Opaque(1)});
  const int32_t b = MakeTexture(1, 1, {Opaque(1)});
  FreeTexture(a);
  // The freed id is given to the next texture even though its size differs.
  EXPECT_EQ(MakeTexture(2, 2, {0, 0, 0, 0}), a);
  FreeTexture(a);
  FreeTexture(b);
  // A null bitmap or a zero width gives -1 rather than an id.
  EXPECT_EQ(CreateTextureFromBitmap(nullptr), -1);
  EXPECT_EQ(CreateTexture(0, 5, false), -1);
}

TEST_F(GlTest, TurnedImageRightEdgePointsUp) {
  UseRegion(32, 32);
  const int32_t id = MakeTexture(4, 1, {Opaque(0xFF0000), Opaque(0xFF0000), Opaque(0xFF0000), Opaque(0x00FF00)});
  SetTextureInterpolation(false);
  ClearDrawingArea(0);
  // With y pointing down, a turn of pi/2 takes the right end upward: texel 3 lands at (16, 13).
  DrawTextureExt(id, 0xFFFFFF, 0, 0, 16, 16, 1, 1, M_PI / 2, 1);
  // The image's left end stays at the origin; its right end is 3 pixels up.
  EXPECT_EQ(Rgb(16, 16), 0xFF0000u);
  EXPECT_EQ(Rgb(16, 13), 0x00FF00u);
  EXPECT_EQ(Rgb(17, 16), 0u);
  ClearDrawingArea(0);
  DrawTextureExt(id, 0xFFFFFF, 0, 0, 16, 16, 1, 1, 0.0005, 1);  // below the threshold: not turned
  // Not turned, texel 3 stays on the row at x 16 + 3.
  EXPECT_EQ(Rgb(19, 16), 0x00FF00u);
  FreeTexture(id);
}

TEST_F(GlTest, QuadsThatShareStateAreBatched) {
  UseRegion(64, 64);
  const int32_t id = MakeTexture(2, 2, {Opaque(1), Opaque(2), Opaque(3), Opaque(4)});
  ClearDrawingArea(0);
  platform::GlFlush();
  platform::GlResetStats();
  // 100 quads on one texture and state go in one call, at 6 vertices a quad: 600.
  for (int i = 0; i < 100; ++i) DrawTextureExt(id, 0xFFFFFF, 0, 0, i % 60, i / 2, 1, 1, 0.1 * i, 1);
  platform::GlFlush();
  EXPECT_EQ(platform::GlGetStats().draw_calls, 1);
  EXPECT_EQ(platform::GlGetStats().vertices, 600);
  FreeTexture(id);
}

// A run of quads of one colour is batched with its colour once; a quad of
// another colour goes on in the same batch with colours per vertex, and a
// new batch takes the colour of its first quad.
TEST_F(GlTest, QuadsKeepTheirColoursAcrossBatchesOfOneColourAndOfMany) {
  UseRegion(32, 8);
  const int32_t id = MakeTexture(1, 1, {Opaque(0xFFFFFF)});
  SetTextureInterpolation(false);
  ClearDrawingArea(0);
  platform::GlFlush();
  platform::GlResetStats();
  const struct {
    // Game colours are 0x00BBGGRR, so want has the outer bytes swapped, and 0x0000FF reads back as
    // red.
    int32_t colour;  // as the game gives it, blue in the high byte
    uint32_t want;
    bool flush_first;
  } quads[] = {{0x0000FF, 0xFF0000, false}, {0x0000FF, 0xFF0000, false}, {0x00FF00, 0x00FF00, false},
               {0xFF0000, 0x0000FF, false}, {0x00FF00, 0x00FF00, true},  {0xFF0000, 0x0000FF, false},
               {0x808080, 0x808080, true}};
  for (int i = 0; i < 7; ++i) {
    // Forces a batch to end before this quad.
    if (quads[i].flush_first) platform::GlFlush();
    DrawTextureExt(id, quads[i].colour, 0, 0, 4 * i, 0, 4, 4, 0, 1);
  }
  platform::GlFlush();
  // Red twice; green and blue; green; blue; grey.
  EXPECT_EQ(platform::GlGetStats().draw_calls, 5);
  // x = 4i + 1 lies inside quad i, which is 4 pixels wide.
  for (int i = 0; i < 7; ++i) ExpectNear(Rgb(4 * i + 1, 1), quads[i].want, 1, "quad colour");
  FreeTexture(id);
}

TEST_F(GlTest, BackBufferRequestsAreClippedToTheRegion) {
  UseRegion(40, 30);
  ClearDrawingArea(0x00FF00);
  // The part starting at -10, -10 still comes back at the requested 20 x 20.
  auto part = BackBufferPartToBitmap(-10, -10, 20, 20);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->Width(), 20);
  EXPECT_EQ(part->Height(), 20);
  // A part that starts at x 40 in a 40-wide region gives nothing.
  EXPECT_FALSE(BackBufferPartToBitmap(40, 0, 5, 5));
  EXPECT_EQ(GetScreenPixel(3, 3), 0x00FF00);
  // A pixel outside the region reads as 0.
  EXPECT_EQ(GetScreenPixel(50, 3), 0);
}

TEST_F(GlTest, ClearsStayInsideTheViewport) {
  UseRegion(16, 16);
  ClearDrawingArea(0);
  // A 4 x 4 viewport at (4, 4) covers pixels 4 to 7, so 3 and 8 keep the black clear.
  SetDeviceViewport(4, 4, 4, 4);
  ClearDrawingArea(0xFFFFFF);
  SetDeviceViewport(0, 0, 16, 16);
  EXPECT_EQ(Rgb(4, 4), 0xFFFFFFu);
  EXPECT_EQ(Rgb(7, 7), 0xFFFFFFu);
  EXPECT_EQ(Rgb(3, 4), 0u);
  EXPECT_EQ(Rgb(8, 8), 0u);
}

TEST_F(GlTest, FogStaysOffWithoutDeviceSupport) {
  const uint32_t caps = g_device.raster_caps;
  // With no raster caps the fog request is ignored; the real caps are then put back for later
  // tests.
  g_device.raster_caps = 0;
  SetFog(true, 0xFF, 0, 100);
  EXPECT_FALSE(g_device.fog);
  g_device.raster_caps = caps;
  EXPECT_EQ(GetFogSupport(), 1);
}

TEST_F(GlTest, PresentingScalesTheRegionAndPaintsTheMargins) {
  UseRegion(32, 24);
  ClearDrawingArea(0x0000FF);
  SetRegionSize(32, 24, false);
  SetRegionScale(2, false);
  SetWindowSize(100, 60);
  SetWindowColor(0x00FF00);
  int32_t x, y, w, h;
  // 32 x 24 at scale 2 is 64 x 48, centred in 100 x 60: (100 - 64) / 2 = 18 and (60 - 48) / 2 = 6.
  GetRegionDestRect(x, y, w, h);
  EXPECT_EQ(x, 18);
  EXPECT_EQ(y, 6);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  std::vector<uint8_t> window;
  // Captures the next presented window into window; it is reset to nullptr after, so later
  // presents are not captured.
  platform::GlCaptureNextPresent(&window);
  ASSERT_TRUE(PresentFrame());
  platform::GlCaptureNextPresent(nullptr);
  ASSERT_EQ(window.size(), size_t(100 * 60 * 4));
  auto at = [&](int px, int py) {
    const uint8_t* p = &window[(size_t(py) * 100 + size_t(px)) * 4];
    // The window bytes are blue, green, red, packed here as 0xRRGGBB.
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  };
  EXPECT_EQ(at(5, 5), 0x00FF00u);    // margin in the window colour
  EXPECT_EQ(at(20, 8), 0xFF0000u);   // region
  // 18 + 64 - 1 = 81 is the region's last column and 82 the first margin column. Row 55 lies below
  // 6 + 48 = 54.
  EXPECT_EQ(at(81, 30), 0xFF0000u);
  EXPECT_EQ(at(82, 30), 0x00FF00u);
  EXPECT_EQ(at(50, 55), 0x00FF00u);
  // Puts the region scale back to 1 for the tests that follow.
  SetRegionScale(1, false);
}
