// Gradient images and colour fills of backgrounds, checked pixel by pixel.
#include <gtest/gtest.h>

#include "core/resources/background.h"
#include "graphics/bitmap.h"
#include "graphics/color.h"
#include "graphics/gradient.h"

namespace {

// Colours hold red in the low byte and blue in the high byte, as kRed and kBlue show.
constexpr int32_t kBlack = 0x000000;
constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kWhite = 0xFFFFFF;

// Turns a pixel back into that colour form, so results compare directly with the constants and
// with MixColors.
int32_t ColourAt(const TBitmap32& b, int32_t x, int32_t y) { return PixelToColor(b.GetPixel(x, y)); }

}  // namespace

TEST(MixColors, RoundsEachChannelHalfToEven) {
  EXPECT_EQ(MixColors(kBlack, kRed, 0.5), 128);  // 127.5 -> 128
  EXPECT_EQ(MixColors(kBlack, 0x000001, 0.5), 0);  // 0.5 -> 0
  EXPECT_EQ(MixColors(kBlack, 0x000003, 0.5), 2);  // 1.5 -> 2
  EXPECT_EQ(MixColors(kRed, kBlue, 0), kRed);
  EXPECT_EQ(MixColors(kRed, kBlue, 1), kBlue);
  // Red 0x20 + 0.25 * (0x60 - 0x20) = 0x30, green stays 0x40, blue 0x60 - 0.25 * 0x40 = 0x50.
  EXPECT_EQ(MixColors(0x204060, 0x604020, 0.25), 0x304050);
}

TEST(Gradient, HorizontalStepsNeverReachTheSecondColour) {
  auto g = MakeGradientBitmap(4, 3, kBlack, kWhite, gradient_horizontal);
  ASSERT_EQ(g->Width(), 4);
  ASSERT_EQ(g->Height(), 3);
  for (int32_t x = 0; x < 4; ++x)
    for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(ColourAt(*g, x, y), MixColors(kBlack, kWhite, x / 4.0)) << x;
  auto v = MakeGradientBitmap(3, 4, kBlack, kWhite, gradient_vertical);
  // The vertical kind works the same way by row; column 2 stands for every column.
  for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(ColourAt(*v, 2, y), MixColors(kBlack, kWhite, y / 4.0)) << y;
}

TEST(Gradient, DoubleHorizontalMirrorsAboutTheMiddle) {
  auto g = MakeGradientBitmap(10, 2, kRed, kBlue, gradient_double_horizontal);
  EXPECT_EQ(ColourAt(*g, 0, 0), kRed);
  EXPECT_EQ(ColourAt(*g, 5, 1), kBlue);
  // Step 0's right line lies at x = 10, outside: column 9 is step 1.
  EXPECT_EQ(ColourAt(*g, 9, 0), MixColors(kRed, kBlue, 0.2));
  EXPECT_EQ(ColourAt(*g, 1, 0), MixColors(kRed, kBlue, 0.2));
  // Columns 4 and 6 lie one step either side of the blue middle column 5 and must match.
  EXPECT_EQ(ColourAt(*g, 4, 0), ColourAt(*g, 6, 0));
}

TEST(Gradient, RectangleAndEllipseGoFromTheBorderToTheMiddle) {
  auto r = MakeGradientBitmap(8, 6, kRed, kBlue, gradient_rectangle);  // m = 3
  EXPECT_EQ(ColourAt(*r, 0, 0), kRed);
  EXPECT_EQ(ColourAt(*r, 7, 5), kRed);
  // The pixel at (1, 3) lies on the second of m = 3 rectangles, fraction 1 / 3.
  EXPECT_EQ(ColourAt(*r, 1, 3), MixColors(kRed, kBlue, 1 / 3.0));
  // The innermost rectangle (3, 3, 5, 3) is empty: the middle is step 2.
  EXPECT_EQ(ColourAt(*r, 3, 3), MixColors(kRed, kBlue, 2 / 3.0));
  // In a 7 x 7 square the innermost step is a single pixel, so the centre reaches pure blue.
  auto sq = MakeGradientBitmap(7, 7, kRed, kBlue, gradient_rectangle);
  EXPECT_EQ(ColourAt(*sq, 3, 3), kBlue);
  auto e = MakeGradientBitmap(20, 20, kRed, kBlue, gradient_ellipse);
  EXPECT_EQ(ColourAt(*e, 0, 0), kRed);  // outside every ellipse: the fill
  // The centre of a 20 x 20 ellipse gradient ends at fraction 0.9 rather than at the second
  // colour.
  EXPECT_EQ(ColourAt(*e, 10, 10), MixColors(kRed, kBlue, 0.9));
  EXPECT_EQ(ColourAt(*e, 0, 10), kRed);
}

TEST(Gradient, DiagonalsKeepTheFirstColourOnTheirDiagonal) {
  auto f = MakeGradientBitmap(16, 16, kRed, kBlue, gradient_falling_diagonal);
  auto r = MakeGradientBitmap(16, 16, kRed, kBlue, gradient_rising_diagonal);
  for (int32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(ColourAt(*f, i, i), kRed) << i;
    // The rising line runs from (0, 16) to (16, 0), end point left out.
    if (i >= 1) EXPECT_EQ(ColourAt(*r, i, 16 - i), kRed) << i;
  }
  // Pixels away from the diagonal have moved toward the second colour.
  EXPECT_NE(ColourAt(*f, 15, 0), kRed);
  EXPECT_NE(ColourAt(*r, 0, 0), kRed);
}

TEST(Gradient, CornerCirclesFadeToTheFirstColour) {
  auto g = MakeGradientBitmap(10, 20, kRed, kBlue, gradient_top_left);  // m = 10
  // Corner kinds mix from the second colour toward the first, so the corner pixel itself is mostly
  // blue.
  EXPECT_EQ(ColourAt(*g, 0, 0), MixColors(kBlue, kRed, 0.1));
  for (int32_t y = 11; y < 20; ++y) EXPECT_EQ(ColourAt(*g, 9, y), kRed);  // farther than 10
  EXPECT_EQ(ColourAt(*g, 5, 5), MixColors(kBlue, kRed, 0.8));  // centre 7.78 from the corner
  auto br = MakeGradientBitmap(10, 20, kRed, kBlue, gradient_bottom_right);
  EXPECT_EQ(ColourAt(*br, 9, 19), MixColors(kBlue, kRed, 0.1));
  // The far corner of the bottom-right kind is outside the circle and keeps the fill.
  EXPECT_EQ(ColourAt(*br, 0, 0), kRed);
}

TEST(Gradient, UnknownKindsAndEmptySizesKeepThePlainFillAndAreOpaque) {
  // Kinds outside 0 to 11 draw nothing over the fill; 0xFFFF0000 is kRed as a pixel with full
  // alpha.
  for (int32_t kind : {12, -1}) {
    auto g = MakeGradientBitmap(3, 2, kRed, kBlue, kind);
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(g->Pixels()[i], 0xFFFF0000u) << kind;
  }
  // Sizes below 1 give a 1 x 1 image; no step is drawn.
  auto tiny = MakeGradientBitmap(0, -5, kRed, kBlue, gradient_rectangle);
  ASSERT_EQ(tiny->Width(), 1);
  ASSERT_EQ(tiny->Height(), 1);
  EXPECT_EQ(tiny->Pixels()[0], 0xFFFF0000u);
  // Each of the twelve kinds leaves every pixel fully opaque.
  for (int32_t kind = 0; kind < 12; ++kind) {
    auto g = MakeGradientBitmap(7, 5, 0x102030, 0x405060, kind);
    for (int32_t i = 0; i < 35; ++i) ASSERT_EQ(g->Pixels()[i] >> 24, 0xFFu) << "kind " << kind;
  }
  // Beyond the largest image: empty rather than a huge allocation.
  EXPECT_TRUE(MakeGradientBitmap(100000, 100000, kRed, kBlue, 0)->Empty());
}

TEST(BackgroundFill, ColourAndGradientReplaceTheImage) {
  CBackground b;
  // A zero width leaves the background 0 x 0 even with a height of 10.
  b.FillColor(0, 10, kRed);
  EXPECT_EQ(b.GetWidth(), 0);
  EXPECT_EQ(b.GetHeight(), 0);
  b.FillColor(3, 2, 0x123456);
  ASSERT_EQ(b.GetWidth(), 3);
  // The colour 0x123456 is stored as the pixel 0xFF563412: byte order reversed, alpha full.
  EXPECT_EQ(b.image->GetPixel(2, 1), 0xFF563412u);
  b.FillGradient(4, 1, kBlack, kWhite, gradient_horizontal);
  ASSERT_EQ(b.GetWidth(), 4);
  // Column 2 of width 4 gets fraction 2 / 4 = 0.5.
  EXPECT_EQ(ColourAt(*b.image, 2, 0), MixColors(kBlack, kWhite, 0.5));
}
