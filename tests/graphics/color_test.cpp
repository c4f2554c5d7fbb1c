// Colour conversions with the figures the drawing and colour built-ins rely on.
#include <gtest/gtest.h>

#include "graphics/color.h"
#include "graphics/shapes.h"

// Colours keep red in the low byte and carry no alpha, while pixels are ARGB; the conversions swap
// red and blue, MakePixel takes alpha last, and ColorAlphaToARGB's alpha is dropped on the way
// back.
TEST(Color, WindowsColourAndPixelConversions) {
  EXPECT_EQ(ColorToARGB(0x00332211, 0x80), 0x80112233u);
  EXPECT_EQ(PixelToColor(0x80112233u), 0x00332211);
  EXPECT_EQ(MakePixel(1, 2, 3, 4), 0x04010203u);
  EXPECT_EQ(RGBToColor(1, 2, 3), 0x00030201);
  EXPECT_EQ(ARGBToColor(ColorAlphaToARGB(0x0000FF, 0.3)), 0x0000FF);
}

// Hue, saturation and value are bytes, with hue scaled so that 360 degrees spans 0 to 255.
TEST(Color, HsvFiguresIncludingTheTruncatedGrey) {
  struct Case {
    int32_t colour;
    uint8_t h, s, v;
  } cases[] = {
      {0x0000FF, 0, 255, 255},   // red
      {0xFF0000, 170, 255, 255}, // blue: 240 * 255 / 360
      {0x808080, 0, 0, 127},     // 128 / 255 * 255 truncates to 127
      {0xFFFFFF, 0, 0, 255},
      {0x000000, 0, 0, 0},
  };
  for (const Case& c : cases) {
    uint8_t h, s, v;
    ColorToHSV(c.colour, h, s, v);
    EXPECT_EQ(int(h), c.h) << std::hex << c.colour;
    EXPECT_EQ(int(s), c.s) << std::hex << c.colour;
    EXPECT_EQ(int(v), c.v) << std::hex << c.colour;
  }
  // A value of 128 comes back as grey 0x7F in each channel.
  EXPECT_EQ(HSVToColor(0, 0, 128), 0x007F7F7F);
  EXPECT_EQ(HSVToColor(255, 255, 255), 0x000000FF);  // hue 255 is hue 0
  EXPECT_EQ(HSVToColor(85, 255, 255), 0x0000FF00);   // 120 degrees: green
}

TEST(Color, MergeRoundsHalvesToEvenAndKeepsTheLowByte) {
  // 255 * 0.5 = 127.5 rounds to even 128; an amount of 2 gives 510, whose low byte is 0xFE; an
  // amount of 0 returns the first colour.
  EXPECT_EQ(MergeColors(0x000000, 0xFFFFFF, 0.5), 0x00808080);
  EXPECT_EQ(MergeColors(0x000000, 0xFFFFFF, 2), 0x00FEFEFE);
  EXPECT_EQ(MergeColors(0x0000FF, 0xFF0000, 0), 0x000000FF);
  EXPECT_EQ(MergePixels(0x00000000u, 0x02020202u, 0.25), 0x00000000u);  // 0.5 rounds to 0
  EXPECT_EQ(MergePixels(0x00000000u, 0x06060606u, 0.25), 0x02020202u);  // 1.5 rounds to 2
  EXPECT_EQ(MergeColorsByFactor(0x000000, 0x0000FF, 0.5), 0x00000080);
  // Amounts far out of range keep the low byte of the rounded mix (2^50 + 1
  // gives 255 * 2^50 + 255); beyond every integer the byte is 0.
  EXPECT_EQ(MergeColors(0x000000, 0xFFFFFF, 1125899906842625.0), 0x00FFFFFF);
  EXPECT_EQ(MergeColors(0x000000, 0xFFFFFF, 1e300), 0);
  EXPECT_EQ(MergeColorsByFactor(0x000000, 0x0000FF, 1e300), 0);
}

TEST(Color, DrawingColourAndAlphaState) {
  // ColorAlphaToARGB clamps alpha into 0 to 255, and SetDrawAlpha clamps into 0 to 1.
  EXPECT_EQ(ColorAlphaToARGB(0, 0.5) >> 24, 128u);  // 127.5 rounds to 128
  EXPECT_EQ(ColorAlphaToARGB(0, -1) >> 24, 0u);
  EXPECT_EQ(ColorAlphaToARGB(0, 7) >> 24, 255u);
  SetDrawAlpha(1.5);
  EXPECT_EQ(GetDrawAlpha(), 1.0);
  SetDrawAlpha(-1);
  EXPECT_EQ(GetDrawAlpha(), 0.0);
  SetDrawColor(0x0000FF);
  EXPECT_EQ(GetDrawColor(), 0x0000FF);
  // GetDrawColorARGB puts the draw alpha in the top byte, so it reads 0 until the alpha is set to
  // 1; the color is reset to 0 at the end because this state is shared by later tests.
  EXPECT_EQ(GetDrawColorARGB(), 0x00FF0000u);
  SetDrawAlpha(1);
  EXPECT_EQ(GetDrawColorARGB(), 0xFFFF0000u);
  SetDrawColor(0);
}

// Requests are rounded down to a multiple of 4 and clamped to 4 through 64 (30 gives 28, 7 gives
// 4, 100 gives 64); the setting is restored to 24 afterwards since it is global.
TEST(Color, CirclePrecisionIsAMultipleOfFourFrom4To64) {
  const int32_t cases[][2] = {{30, 28}, {2, 4}, {100, 64}, {24, 24}, {7, 4}};
  for (const auto& c : cases) {
    SetCirclePrecision(c[0]);
    EXPECT_EQ(g_drawing.circle_precision, c[1]) << c[0];
  }
  SetCirclePrecision(24);
}
