// The box halves of the shape tests, which the broad phase runs on its own
// copies of the boxes before it reads an instance.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/world/box_tests.h"

namespace {

// The quick rounding answers as the library's: halves to even on both sides
// of 0, values at and beyond the int32 range clamped, NaN as the library
// has it.
TEST(BoxTests, RoundCoordinateAnswersAsTheLibrary) {
  const double cases[] = {0.0,           -0.0,           0.5,          -0.5,          1.5,
                          -1.5,          2.5,            -2.5,         0.49999999999999994,
                          -0.49999999999999994,          2147483646.5, -2147483646.5, 2147483647.0,
                          -2147483647.0, 2147483647.5,   -2147483648.5, 1e300,        -1e300,
                          HUGE_VAL,      -HUGE_VAL,      std::nan("")};
  for (double v : cases) EXPECT_EQ(RoundCoordinate(v), RoundToInt32Clamped(v)) << v;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> any(-3e9, 3e9), near(-100, 100);
  int differ = 0;
  for (int round = 0; round < 100000; ++round) {
    const double v = round % 2 ? any(rng) : near(rng), half = std::floor(v) + 0.5;
    differ += RoundCoordinate(v) != RoundToInt32Clamped(v);
    differ += RoundCoordinate(half) != RoundToInt32Clamped(half);
  }
  EXPECT_EQ(differ, 0);
}

// A box outside the centre's column and row meets the ellipse exactly when
// one of its four corners lies inside it, rounding included: boxes around
// the ellipse's edge, where corners fall just in and just out.
TEST(BoxTests, EllipseMeetsABoxWhenACornerIsInside) {
  auto inside = [](double px, double py, double l, double t, double r, double b) {
    const double u = (px - (l + r) / 2) / ((r - l) / 2), v = (py - (t + b) / 2) / ((b - t) / 2);
    return u * u + v * v <= 1;
  };
  std::mt19937 rng(9);
  auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int met = 0, corners = 0;
  for (int round = 0; round < 20000; ++round) {
    const int32_t l = in(-20, 0), t = in(-20, 0), r = l + in(1, 30), b = t + in(1, 30);
    const double minx = l + in(-1, 1) * 0.25, miny = t, maxx = r, maxy = b + in(-1, 1) * 0.25;
    const int32_t bl = in(-30, 30), bt = in(-30, 30);
    const RBoundingBox sized{bl, bt, bl + in(0, 6), bt + in(0, 6)};
    const double cx = (minx + maxx) / 2, cy = (miny + maxy) / 2;
    const double L = sized.left, T = sized.top, R = sized.right, B = sized.bottom;
    bool expected = false;
    if (BoxMeetsRectangle(sized, minx, miny, maxx, maxy)) {
      const bool corner = inside(L, T, l, t, r, b) || inside(L, B, l, t, r, b) || inside(R, T, l, t, r, b) ||
                          inside(R, B, l, t, r, b);
      expected = (cx >= L && cx <= R) || (cy >= T && cy <= B) || corner;
      corners += corner && !(cx >= L && cx <= R) && !(cy >= T && cy <= B);
    }
    EXPECT_EQ(BoxMeetsEllipse(sized, minx, miny, maxx, maxy, l, t, r, b), expected) << round;
    met += expected;
  }
  EXPECT_GT(corners, 500);
  EXPECT_GT(met, 1000);
}

}  // namespace
