// TBitmap32: drawing modes, clipping, stretching, streams, import and the
// load effects.
#include <gtest/gtest.h>

#include "base/stream.h"
#include "graphics/bitmap.h"
#include "graphics/bitmap_effects.h"
#include "graphics/bitmap_export.h"

namespace {
// Draws a 1x1 source onto a 1x1 destination at the origin and returns the one resulting pixel, so
// each drawing mode can be checked on a single pair of pixels.
uint32_t DrawOne(uint32_t dst, uint32_t src, int32_t mode) {
  TBitmap32 d(1, 1), s(1, 1);
  d.SetPixel(0, 0, dst);
  s.SetPixel(0, 0, src);
  d.Draw(0, 0, &s, mode);
  return d.Pixel(0, 0);
}
}  // namespace

// Pixels are 0xAARRGGBB with alpha in the top byte; the cases show mode 0 copies even a fully
// transparent source, while mode 1 leaves the destination alone when the source alpha is 0.
TEST(Bitmap, DrawingModes) {
  struct Case {
    uint32_t dst, src;
    int32_t mode;
    uint32_t want;
  } cases[] = {
      {0xFF102030, 0x00405060, 0, 0x00405060},  // copy takes alpha 0 too
      {0xFF102030, 0x00405060, 1, 0xFF102030},  // alpha 0 leaves the pixel
      {0xFF102030, 0xFF405060, 1, 0xFF405060},
      {0x00000000, 0x80405060, 1, 0x80405060},  // k = 0: source colours kept
      {0xFF000000, 0x80FF0000, 1, 0xFF7F0000},  // (255 * 128) shr 8
      {0x80000000, 0x80FF0000, 1, 0xBFAA0000},  // k = 63, a = 191
      {0x80102030, 0x40000000, 2, 0x40102030},
      {0x80102030, 0x90000000, 3, 0xFF102030},
      {0xFF102030, 0xFF000000, 5, 0xFF001020},  // n = 16
      {0xFF102030, 0x0F000000, 6, 0xFF112131},  // n = 1
      {0xFF102030, 0xFF000000, 8, 0xFF102030},  // no such mode
  };
  for (const Case& c : cases)
    EXPECT_EQ(DrawOne(c.dst, c.src, c.mode), c.want) << std::hex << c.dst << " " << c.src << " mode " << c.mode;
}

// Starting the source at x = -3 clips its first three columns away, so only the source's fourth
// column would remain; the destination start moves right by the same 3, from 2 to 5.
TEST(Bitmap, DrawPartClipsTheSourceAndTheDestination) {
  TBitmap32 src(4, 1), dst(8, 1);
  for (int x = 0; x < 4; ++x) src.SetPixel(x, 0, 0xFF000000u | uint32_t(x + 1));
  dst.DrawPart(2, 0, &src, -3, 0, 4, 1, 0);  // source from column 0 at x + 3
  EXPECT_EQ(dst.Pixel(5, 0), 0xFF000001u);
  EXPECT_EQ(dst.Pixel(4, 0), 0u);
  EXPECT_EQ(dst.Pixel(6, 0), 0u);  // width shrank by the 3 columns
  // Drawing at x = -2 drops the two columns left of the edge, so column 0 receives source column 2
  // (value 3); at x = 6 only source columns 0 and 1 fit, putting value 2 at column 7.
  TBitmap32 edge(8, 1);
  edge.Draw(-2, 0, &src, 0);
  EXPECT_EQ(edge.Pixel(0, 0), 0xFF000003u);
  edge.Draw(6, 0, &src, 0);
  EXPECT_EQ(edge.Pixel(7, 0), 0xFF000002u);
  edge.Draw(0, 0, nullptr, 0);  // no source: nothing
  // The rectangle spans x = -5 to 1; clipping keeps only columns 0 and 1.
  edge.FillRect(-5, 0, 7, 1, 0xFF0000FFu, 0);
  EXPECT_EQ(edge.Pixel(1, 0), 0xFF0000FFu);
  EXPECT_EQ(edge.Pixel(2, 0), 0u);
}

TEST(Bitmap, SizeChangesAndPixelAccess) {
  TBitmap32 b(3, 2);
  b.SetPixel(1, 1, 7);
  b.SetSize(3, 2);
  EXPECT_EQ(b.Pixel(1, 1), 7u);  // same size keeps the pixels
  // A zero width leaves the bitmap at 3 wide, and GetPixel then returns 0 for coordinates outside
  // it.
  b.ResizeAndFill(0, 10, 9);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.GetPixel(-1, 0), 0u);
  EXPECT_EQ(b.GetPixel(3, 0), 0u);
  b.ResizeAndFill(2, 2, 9);
  EXPECT_EQ(b.Pixel(1, 1), 9u);
  TBitmap32 empty;
  b.Assign(&empty);
  EXPECT_EQ(b.Width(), 0);
  EXPECT_TRUE(b.Empty());
}

// Every channel, alpha included, is averaged, so the transparent pixel counts as black with alpha
// 0: 255 + 0 = 255 per channel, halved to 127.5.
TEST(Bitmap, StretchAveragesSamplesAndTransparentOnesDarken) {
  TBitmap32 b(2, 1);
  b.SetPixel(0, 0, 0xFFFFFFFFu);  // the second pixel is transparent
  b.Stretch(1, 1, 2);
  EXPECT_EQ(b.Pixel(0, 0), 0x80808080u);  // 510 / 4 = 127.5 rounds to 128
  TBitmap32 c(2, 2);
  c.SetPixel(1, 1, 0xFF0000FFu);
  // Scaling 2x2 up to 4x4 maps destination (3, 3) to source (1, 1) and destination (1, 1) to the
  // empty source (0, 0).
  c.Stretch(4, 4, 1);
  EXPECT_EQ(c.Pixel(3, 3), 0xFF0000FFu);
  EXPECT_EQ(c.Pixel(1, 1), 0u);
}

// The record is version, width, height, then a nested stream of pixels; 0x11223344 is pixel (0,
// 0).
TEST(Bitmap, StreamRecordVersionSizeAndShortData) {
  CStream ok;
  ok.WriteInteger(800);
  ok.WriteInteger(2);
  ok.WriteInteger(1);
  CStream pixels;
  pixels.WriteInteger(0x11223344);
  pixels.WriteInteger(0x55667788);
  ok.WriteStream(pixels);
  ok.SetPosition(0);
  TBitmap32 b;
  ASSERT_TRUE(b.LoadFromStream(ok));
  EXPECT_EQ(b.Pixel(1, 0), 0x55667788u);

  CStream old;
  old.WriteInteger(710);
  old.WriteInteger(2);
  old.SetPosition(0);
  EXPECT_FALSE(b.LoadFromStream(old));
  // An unknown version is refused after reading only that first integer, leaving the position at
  // 4.
  EXPECT_EQ(old.Position(), 4u);

  // A size far beyond the bytes present fails without allocating it.
  CStream huge;
  huge.WriteInteger(800);
  huge.WriteInteger(100000);
  huge.WriteInteger(100000);
  huge.WriteInteger(16);
  huge.SetPosition(0);
  EXPECT_FALSE(b.LoadFromStream(huge));
  CStream cut;
  cut.WriteInteger(800);
  cut.WriteInteger(2);
  cut.SetPosition(0);
  EXPECT_FALSE(b.LoadFromStream(cut));

  // A zero width is accepted as an empty image even with a nonzero height.
  CStream empty_image;
  empty_image.WriteInteger(800);
  empty_image.WriteInteger(0);
  empty_image.WriteInteger(5);
  empty_image.SetPosition(0);
  EXPECT_TRUE(b.LoadFromStream(empty_image));
  EXPECT_TRUE(b.Empty());
}

// A 24-bit source gains alpha 255; a 32-bit source keeps its own alpha bytes, even 0, and
// converting back writes them again.
TEST(Bitmap, ImportFromPlatformBitmapsKeepsOrAddsAlpha) {
  TPlatformBitmap rgb(2, 1, TPlatformBitmap::Format::k24);
  rgb.FillColor(0x0000FF);
  TBitmap32 a;
  a.AssignBitmap(&rgb);
  EXPECT_EQ(a.Pixel(1, 0), 0xFFFF0000u);
  TPlatformBitmap argb(2, 1, TPlatformBitmap::Format::k32);
  argb.ScanLine(0)[3] = 1;  // one alpha byte of 1
  a.AssignBitmap(&argb);
  EXPECT_EQ(a.Pixel(0, 0) >> 24, 1u);
  EXPECT_EQ(a.Pixel(1, 0) >> 24, 0u);
  auto back = ConvertBitmap32ToBitmap(a);
  EXPECT_EQ(back->ScanLine(0)[3], 1);
}

TEST(Bitmap, LoadEffects) {
  TBitmap32 s(3, 1);
  s.SetPixel(1, 0, 0xFF123456u);
  SmoothTransparentEdges(&s);
  // A lone opaque pixel between transparent ones has its alpha reduced to 191.
  EXPECT_EQ(s.Pixel(1, 0) >> 24, 191u);

  TBitmap32 bleed(3, 1);
  bleed.SetPixel(0, 0, 0xFFFF0000u);
  bleed.SetPixel(2, 0, 0xFF00FF00u);
  BleedIntoTransparentPixels(&bleed);
  // The transparent pixel takes the left neighbour's colour but keeps alpha 0.
  EXPECT_EQ(bleed.Pixel(1, 0), 0x00FF0000u);

  TBitmap32 corner(2, 2);
  corner.Fill(0xFF00FF00u, 0);
  corner.SetPixel(1, 0, 0xFF0000FFu);
  MakeCornerColorTransparent(&corner, 0);
  // The corner colour loses only its alpha, and a differently coloured pixel is untouched.
  EXPECT_EQ(corner.Pixel(0, 0), 0x0000FF00u);
  EXPECT_EQ(corner.Pixel(1, 0), 0xFF0000FFu);

  TBitmap32 alpha(1, 1), source(1, 1);
  alpha.SetPixel(0, 0, 0xFF000000u);
  source.SetPixel(0, 0, 0xFF808080u);
  SetAlphaFromIntensity(&alpha, &source);
  EXPECT_EQ(alpha.Pixel(0, 0) >> 24, 128u);  // 255 * 384 div 765

  // With no pixel above the alpha threshold the box comes back inverted (left 9, top 7, right 0,
  // bottom 0); a single pixel with alpha 1 then counts, being above 0.
  int32_t l, t, r, b;
  TBitmap32 clear(10, 8);
  GetAlphaBoundingBox(clear, 0, l, t, r, b);
  EXPECT_EQ(l, 9);
  EXPECT_EQ(t, 7);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(b, 0);
  clear.SetPixel(3, 5, 0x01000000u);
  GetAlphaBoundingBox(clear, 0, l, t, r, b);
  EXPECT_EQ(l, 3);
  EXPECT_EQ(b, 5);
}
