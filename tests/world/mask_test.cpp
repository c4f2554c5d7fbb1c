// Placing masks in the room: which room pixels land on which mask pixels,
// and the shape tests that walk them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "core/resources/sprite_mask.h"

namespace {

// A mask with the given solid pixels and a box around them.
TMask MaskWith(int32_t w, int32_t h, std::initializer_list<std::pair<int32_t, int32_t>> solid) {
  TMask m;
  m.Allocate(w, h);
  for (auto [x, y] : solid) m.SetBit(x, y, true);
  m.bbox = {0, 0, w - 1, h - 1};
  return m;
}

const RBoundingBox kWide{-1000, -1000, 1000, 1000};

TEST(MaskPlacement, RoomPixelsMapOntoMaskPixels) {
  struct Case {
    const char* what;
    RMaskPlacement at;
    int32_t px, py;
    std::pair<int32_t, int32_t> bit;  // the mask pixel the room pixel should land on
  } cases[] = {
      {"origin corner", {100, 50, 16, 16, 1, 1, 0}, 84, 34, {0, 0}},
      {"xscale 2", {100, 50, 16, 16, 2, 1, 0}, 103, 50, {17, 16}},
      {"mirrored", {100, 50, 16, 16, -1, 1, 0}, 103, 50, {13, 16}},
      {"turned 90: above is ahead", {100, 50, 16, 16, 1, 1, 90}, 100, 40, {26, 16}},
      {"turned 90 and scaled", {0, 0, 0, 0, 2, 2, 90}, 1, -9, {4, 0}},
  };
  for (const Case& c : cases) {
    TMask m = MaskWith(32, 32, {c.bit});
    EXPECT_TRUE(m.ContainsPoint(kWide, c.at, c.px, c.py)) << c.what;
    // One pixel over lands elsewhere.
    TMask other = MaskWith(32, 32, {{(c.bit.first + 5) % 32, c.bit.second}});
    EXPECT_FALSE(other.ContainsPoint(kWide, c.at, c.px, c.py)) << c.what;
  }
  // Column -1 lies outside the mask, even when column 0 is solid there.
  TMask full = MaskWith(32, 32, {{0, 0}});
  EXPECT_FALSE(full.ContainsPoint(kWide, {100, 50, 16, 16, 1, 1, 0}, 83, 34));
  EXPECT_FALSE(TMask().ContainsPoint(kWide, {}, 0, 0));
}

TEST(MaskPlacement, RectangleAndEllipseOnlyExamineTheOwnerBox) {
  TMask m = MaskWith(10, 10, {{9, 9}});
  RMaskPlacement at{0, 0, 0, 0, 1, 1, 0};
  EXPECT_TRUE(m.IntersectsRectangle({0, 0, 9, 9}, at, {5, 5, 20, 20}));
  EXPECT_FALSE(m.IntersectsRectangle({0, 0, 8, 8}, at, {5, 5, 20, 20}));  // the owner box stops at 8
  // The corner pixel lies outside the inscribed ellipse of (0,0)-(9,9) but
  // inside that of (0,0)-(18,18).
  EXPECT_FALSE(m.IntersectsEllipse({0, 0, 9, 9}, at, {0, 0, 9, 9}));
  EXPECT_TRUE(m.IntersectsEllipse({0, 0, 9, 9}, at, {0, 0, 18, 18}));
}

TEST(MaskPlacement, SegmentsSampleRealHeights) {
  RMaskPlacement at{0, 0, 0, 0, 1, 1, 0};
  // (0,0)-(10,5): at X = 3 the height is 1.5, which lies on row 1.
  EXPECT_TRUE(MaskWith(11, 6, {{3, 1}}).IntersectsLine(kWide, at, 0, 0, 10, 5));
  EXPECT_FALSE(MaskWith(11, 6, {{3, 2}}).IntersectsLine(kWide, at, 0, 0, 10, 5));
  // Ends given the other way round find the same pixel.
  EXPECT_TRUE(MaskWith(11, 6, {{3, 1}}).IntersectsLine(kWide, at, 10, 5, 0, 0));
  // Steep segments walk rows.
  EXPECT_TRUE(MaskWith(6, 11, {{1, 3}}).IntersectsLine(kWide, at, 0, 0, 5, 10));
  // A vertical segment with y1 > y2 is the same as with y1 < y2.
  TMask column = MaskWith(5, 5, {{2, 3}});
  EXPECT_TRUE(column.IntersectsLine(kWide, at, 2, 4, 2, 1));
  EXPECT_TRUE(column.IntersectsLine(kWide, at, 2, 1, 2, 4));
  // Clipped to the owner box: column 3 lies beyond it.
  EXPECT_FALSE(MaskWith(11, 6, {{3, 1}}).IntersectsLine({0, 0, 2, 5}, at, 0, 0, 10, 5));
}

TEST(MaskPlacement, MaskAgainstMask) {
  TMask a = MaskWith(4, 4, {{3, 3}});
  TMask b = MaskWith(4, 4, {{0, 0}});
  RMaskPlacement pa{0, 0, 0, 0, 1, 1, 0};
  // b placed so that its pixel (0, 0) is the room pixel (3, 3).
  RMaskPlacement pb{3, 3, 0, 0, 1, 1, 0};
  EXPECT_TRUE(a.CollidesWithMask({0, 0, 3, 3}, pa, &b, {3, 3, 6, 6}, pb));
  RMaskPlacement pb_off{4, 3, 0, 0, 1, 1, 0};
  EXPECT_FALSE(a.CollidesWithMask({0, 0, 3, 3}, pa, &b, {4, 3, 7, 6}, pb_off));
  // The same overlap found through the turned and scaled path: b turned by
  // 360 degrees and scaled by 1 lands on the same pixels.
  RMaskPlacement pb_turned{3, 3, 0, 0, 1, 1, 360};
  EXPECT_TRUE(a.CollidesWithMask({0, 0, 3, 3}, pa, &b, {3, 3, 6, 6}, pb_turned));
  EXPECT_FALSE(a.CollidesWithMask({0, 0, 3, 3}, pa, nullptr, {3, 3, 6, 6}, pb));
  // Boxes that do not overlap examine nothing.
  EXPECT_FALSE(a.CollidesWithMask({0, 0, 3, 3}, pa, &b, {10, 10, 12, 12}, pb));
}

// Unscaled, unturned masks are read a column run at a time; each test must
// still answer what asking every room pixel of the area answers, for
// placements that leave the owner box partly off the mask and areas that
// reach past either.
TEST(MaskPlacement, WholeOffsetRunsAnswerAsEveryPixelDoes) {
  std::mt19937 rng(11);
  auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto random_mask = [&](int w, int h) {
    TMask m;
    m.Allocate(w, h);
    const int density = in(2, 60);
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y) m.SetBit(x, y, in(0, 99) < density);
    m.bbox = {0, 0, w - 1, h - 1};
    return m;
  };
  // Somewhere around the mask's pixels in the room, past its edges at times.
  auto random_box = [&](const RMaskPlacement& at) {
    const int l = at.x - at.xorigin + in(-8, 8), t = at.y - at.yorigin + in(-8, 8);
    return RBoundingBox{l, t, l + in(0, 24), t + in(0, 24)};
  };
  int hits[3] = {0, 0, 0};
  for (int round = 0; round < 400; ++round) {
    const TMask m = random_mask(in(1, 20), in(1, 20));
    const RMaskPlacement at{in(-5, 5), in(-5, 5), in(-3, 10), in(-3, 10), 1, 1, 0};
    const RBoundingBox box = random_box(at), rect = random_box(at);
    bool rect_hit = false, ellipse_hit = false;
    const double cx = (double(rect.left) + rect.right) / 2, cy = (double(rect.top) + rect.bottom) / 2;
    const double rx = (double(rect.right) - rect.left) / 2, ry = (double(rect.bottom) - rect.top) / 2;
    for (int X = std::max(box.left, rect.left); X <= std::min(box.right, rect.right); ++X)
      for (int Y = std::max(box.top, rect.top); Y <= std::min(box.bottom, rect.bottom); ++Y) {
        if (!m.ContainsPoint(box, at, X, Y)) continue;
        rect_hit = true;
        const double u = (X - cx) / rx, v = (Y - cy) / ry;
        ellipse_hit |= u * u + v * v <= 1;
      }
    EXPECT_EQ(m.IntersectsRectangle(box, at, rect), rect_hit) << round;
    if (rect.left < rect.right && rect.top < rect.bottom) {
      EXPECT_EQ(m.IntersectsEllipse(box, at, rect), ellipse_hit) << round;
    }
    const TMask other = random_mask(in(1, 20), in(1, 20));
    const int32_t xo = in(-3, 10), yo = in(-3, 10);
    const RMaskPlacement other_at{at.x - at.xorigin + xo + in(-4, 4), at.y - at.yorigin + yo + in(-4, 4), xo, yo, 1, 1, 0};
    const RBoundingBox other_box = random_box(other_at);
    bool both = false;
    for (int X = std::max(box.left, other_box.left); X <= std::min(box.right, other_box.right); ++X)
      for (int Y = std::max(box.top, other_box.top); Y <= std::min(box.bottom, other_box.bottom); ++Y)
        both |= m.ContainsPoint(box, at, X, Y) && other.ContainsPoint(other_box, other_at, X, Y);
    EXPECT_EQ(m.CollidesWithMask(box, at, &other, other_box, other_at), both) << round;
    hits[0] += rect_hit, hits[1] += ellipse_hit, hits[2] += both;
  }
  // Both answers occur often enough to mean something.
  for (int h : hits) {
    EXPECT_GT(h, 40);
    EXPECT_LT(h, 360);
  }
}

// Each column keeps its first and last solid rows and their count as bits
// are set and cleared in any order, ends included; copies keep them too.
TEST(MaskPlacement, SolidRowsFollowEveryChange) {
  std::mt19937 rng(17);
  auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 200; ++round) {
    TMask m;
    m.Allocate(in(1, 6), in(1, 24));
    for (int change = in(0, 200); change > 0; --change)
      m.SetBit(in(0, m.width - 1), in(0, m.height - 1), in(0, 2) > 0);
    // Clearing whole columns from either end walks the ends inward.
    if (round % 3 == 0)
      for (int y = 0; y < m.height; ++y) m.SetBit(0, round % 2 ? y : m.height - 1 - y, false);
    const TMask copy = m;
    for (int x = 0; x < m.width; ++x) {
      int first = -1, last = -1, count = 0;
      for (int y = 0; y < m.height; ++y)
        if (m.Bit(x, y)) {
          if (first < 0) first = y;
          last = y;
          ++count;
        }
      const TMask::RSolidRows& rows = copy.SolidRows(x);
      ASSERT_EQ(rows.count, count) << round << " column " << x;
      if (count == 0) {
        EXPECT_GT(rows.first, rows.last) << round << " column " << x;
      } else {
        EXPECT_EQ(rows.first, first) << round << " column " << x;
        EXPECT_EQ(rows.last, last) << round << " column " << x;
      }
    }
  }
  // Columns of a mask without pixels are never read, however wide it is.
  TMask wide;
  wide.Allocate(1 << 30, 0);
  EXPECT_TRUE(wide.Empty());
  EXPECT_FALSE(wide.IntersectsRectangle(kWide, {}, kWide));
}

// A mask solid all over is known to be so without reading its columns; a
// pixel cleared, or the mask allocated anew, takes that back.
TEST(MaskPlacement, AFullMaskStaysKnownAsItChanges) {
  const RMaskPlacement at{0, 0, 0, 0, 1, 1, 0};
  TMask m = MaskWith(3, 3, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}});
  EXPECT_TRUE(m.IntersectsRectangle(kWide, at, {1, 1, 1, 1}));
  m.SetBit(1, 1, false);
  EXPECT_FALSE(m.IntersectsRectangle(kWide, at, {1, 1, 1, 1}));
  m.SetBit(1, 1, true);
  EXPECT_TRUE(m.IntersectsRectangle(kWide, at, {1, 1, 1, 1}));
  m.Allocate(3, 3);
  EXPECT_FALSE(m.IntersectsRectangle(kWide, at, kWide));
}

// Whole-offset tests read a column's first and last solid rows instead of
// its bytes where they decide. Shapes whose columns are unbroken (discs,
// bars), broken (rings, stripes) or empty, some carved from a full mask,
// must answer as asking every room pixel does, for areas inside, across
// and beyond the mask, and for both tests from each end of a column.
TEST(MaskPlacement, SolidRowsAnswerAsEveryPixelDoes) {
  std::mt19937 rng(29);
  auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto shaped_mask = [&](int kind) {
    TMask m;
    const int w = in(1, 18), h = in(1, 18);
    m.Allocate(w, h);
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, r = std::min(w, h) / 2.0;
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y) {
        const double d = std::hypot(x - cx, y - cy);
        const bool solid[] = {d <= r, d <= r && d >= r / 2, y % 4 != 1 && x % 3 != 0, true};
        m.SetBit(x, y, solid[kind]);
      }
    // Carve: the full mask loses its ends and a few rows inside.
    if (kind == 3)
      for (int x = 0; x < w; ++x)
        for (int k = in(0, h); k > 0; --k) m.SetBit(x, in(0, 1) ? in(0, h - 1) : (k % 2 ? 0 : h - 1), false);
    m.bbox = {0, 0, w - 1, h - 1};
    return m;
  };
  // The mask pixel under a room pixel, read without the tests' own mapping.
  auto solid_at = [](const TMask& m, const RMaskPlacement& at, int X, int Y) {
    return m.Bit(X - (at.x - at.xorigin), Y - (at.y - at.yorigin));
  };
  auto brute = [&](const TMask& m, const RBoundingBox& box, const RMaskPlacement& at, const RBoundingBox& rect,
                   bool ellipse) {
    const double cx = (double(rect.left) + rect.right) / 2, cy = (double(rect.top) + rect.bottom) / 2;
    const double rx = (double(rect.right) - rect.left) / 2, ry = (double(rect.bottom) - rect.top) / 2;
    for (int X = std::max(box.left, rect.left); X <= std::min(box.right, rect.right); ++X)
      for (int Y = std::max(box.top, rect.top); Y <= std::min(box.bottom, rect.bottom); ++Y) {
        const double u = (X - cx) / rx, v = (Y - cy) / ry;
        if (solid_at(m, at, X, Y) && (!ellipse || u * u + v * v <= 1)) return true;
      }
    return false;
  };
  int hits[2] = {0, 0}, rounds = 0;
  for (int round = 0; round < 1600; ++round) {
    const TMask m = shaped_mask(round % 4);
    const RMaskPlacement at{in(-4, 4), in(-4, 4), in(-2, 12), in(-2, 12), 1, 1, 0};
    const int32_t l = at.x - at.xorigin, t = at.y - at.yorigin;
    // The owner box over the mask, or cut short on some side.
    const RBoundingBox box{l + in(-2, 3), t + in(-2, 3), l + m.width - 1 - in(-2, 3),
                           t + m.height - 1 - in(-2, 3)};
    // Thin strips through the mask make the ends of the runs decide.
    const int32_t rl = l + in(-10, m.width), rt = t + in(-10, m.height);
    const RBoundingBox rect{rl, rt, rl + in(1, round % 2 ? 3 : 28), rt + in(1, round % 3 ? 28 : 3)};
    // The point test over the area and a pixel around it.
    int points_differ = 0;
    for (int X = rect.left - 1; X <= rect.right + 1; ++X)
      for (int Y = rect.top - 1; Y <= rect.bottom + 1; ++Y)
        points_differ += m.ContainsPoint(box, at, X, Y) != solid_at(m, at, X, Y);
    EXPECT_EQ(points_differ, 0) << round;
    EXPECT_EQ(m.IntersectsRectangle(box, at, rect), brute(m, box, at, rect, false)) << round;
    EXPECT_EQ(m.IntersectsEllipse(box, at, rect), brute(m, box, at, rect, true)) << round;
    hits[0] += brute(m, box, at, rect, false);
    hits[1] += brute(m, box, at, rect, true);
    // Against another shaped mask, overlapping by a few pixels.
    const TMask other = shaped_mask(in(0, 3));
    const RMaskPlacement other_at{at.x + in(-12, 12), at.y + in(-12, 12), 0, 0, 1, 1, 0};
    const RBoundingBox other_box{other_at.x, other_at.y, other_at.x + other.width - 1,
                                 other_at.y + other.height - 1};
    bool both = false;
    for (int X = std::max(box.left, other_box.left); X <= std::min(box.right, other_box.right); ++X)
      for (int Y = std::max(box.top, other_box.top); Y <= std::min(box.bottom, other_box.bottom); ++Y)
        both |= solid_at(m, at, X, Y) && solid_at(other, other_at, X, Y);
    EXPECT_EQ(m.CollidesWithMask(box, at, &other, other_box, other_at), both) << round;
    ++rounds;
  }
  for (int h : hits) {
    EXPECT_GT(h, rounds / 10);
    EXPECT_LT(h, rounds * 9 / 10);
  }
}

// The ellipse test must answer what testing every pixel of the area
// answers, for unscaled, scaled and turned masks, thin and wide ellipses
// with whole and half centres, and far out in the room, where offsets from
// the centre come from large coordinates. Sparse masks make the answer turn
// on the ellipse's edge.
TEST(MaskPlacement, EllipseAnswersAsEveryPixelDoes) {
  std::mt19937 rng(23);
  auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const RMaskPlacement placements[] = {
      {0, 0, 4, 4, 1, 1, 0}, {0, 0, 4, 4, 2, 1, 0}, {0, 0, 4, 4, -1.5, 0.5, 0}, {0, 0, 4, 4, 1, 1, 30},
      {0, 0, 4, 4, 1.5, 1, 200},
  };
  const int32_t shifts[] = {0, 2000000000, -2000000000};
  int hits = 0;
  for (int round = 0; round < 900; ++round) {
    TMask m;
    m.Allocate(in(1, 16), in(1, 16));
    for (int k = in(1, 10); k > 0; --k) m.SetBit(in(0, m.width - 1), in(0, m.height - 1), true);
    m.bbox = {0, 0, m.width - 1, m.height - 1};
    RMaskPlacement at = placements[round % 5];
    at.x = shifts[round / 5 % 3] + in(-3, 3);
    at.y = -shifts[round / 5 % 3] + in(-3, 3);
    auto around = [&](int size) {
      const int32_t l = at.x + in(-20, 4), t = at.y + in(-20, 4);
      return RBoundingBox{l, t, l + in(1, size), t + in(1, size)};
    };
    const RBoundingBox box = around(40), rect = around(32);
    const double cx = (double(rect.left) + rect.right) / 2, cy = (double(rect.top) + rect.bottom) / 2;
    const double rx = (double(rect.right) - rect.left) / 2, ry = (double(rect.bottom) - rect.top) / 2;
    bool hit = false;
    for (int64_t X = std::max(box.left, rect.left); X <= std::min(box.right, rect.right); ++X)
      for (int64_t Y = std::max(box.top, rect.top); Y <= std::min(box.bottom, rect.bottom); ++Y) {
        const double u = (double(X) - cx) / rx, v = (double(Y) - cy) / ry;
        hit |= u * u + v * v <= 1 && m.ContainsPoint(box, at, int32_t(X), int32_t(Y));
      }
    EXPECT_EQ(m.IntersectsEllipse(box, at, rect), hit) << round;
    hits += hit;
  }
  EXPECT_GT(hits, 90);
  EXPECT_LT(hits, 810);
}

// Pixels exactly on the ellipse's edge answer as the test's sum of squares
// in doubles does: inside where it comes to 1 (other ways of working it out
// land just past 1), for whole and turned placements alike, and outside
// where it lands just past 1 itself, though exact arithmetic would put them
// on the edge. Only the pixel itself is in the owner box.
TEST(MaskPlacement, PixelsOnTheEllipsesEdge) {
  struct Case {
    const char* what;
    RBoundingBox rect;
    int32_t x, y;
    double angle;
    bool inside;
  } cases[] = {
      {"3-4-5, whole centre", {0, 0, 10, 10}, 8, 9, 0, true},
      {"4-3-5, whole centre", {0, 0, 10, 10}, 9, 8, 0, true},
      {"half centre", {0, 0, 5, 10}, 4, 9, 0, true},
      {"end of the middle row", {0, 0, 10, 10}, 10, 5, 0, true},
      {"turned mask", {0, 0, 10, 10}, 8, 9, 30, true},
      {"beyond the edge", {0, 0, 10, 10}, 9, 9, 0, false},
      // Exactly on the edge of the true ellipse, but the doubles' sum of
      // squares lands just past 1: outside, as the doubles say.
      {"on the true edge, past it in doubles", {0, 0, 13, 26}, 4, 1, 0, false},
      {"the same, mirrored", {0, 0, 13, 26}, 9, 25, 0, false},
      {"the same, far out", {1999999987, -2000000026, 2000000000, -2000000000}, 1999999991, -2000000025, 0, false},
  };
  const TMask dot = MaskWith(1, 1, {{0, 0}});
  for (const Case& c : cases) {
    const RMaskPlacement at{c.x, c.y, 0, 0, 1, 1, c.angle};
    EXPECT_EQ(dot.IntersectsEllipse({c.x, c.y, c.x, c.y}, at, c.rect), c.inside) << c.what;
  }
}

// Each pixel on or near the edge of ellipses small and large, thin and
// wide, near the origin and far out, is inside exactly when the test in
// doubles says so: a one-pixel mask there, with the pixel as its box, meets
// the ellipse or not.
TEST(MaskPlacement, PixelsNearTheEllipsesEdgeAnswerAsInDoubles) {
  std::mt19937 rng(41);
  auto in = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
  const TMask dot = MaskWith(1, 1, {{0, 0}});
  const int64_t sizes[] = {1, 2, 7, 40, 1000, 32767, 32768, 60000};
  int inside = 0, checked = 0;
  for (int round = 0; round < 3000; ++round) {
    const int64_t w = sizes[round % 8], h = sizes[round / 8 % 8] + in(0, 2);
    const int64_t shift = round % 3 == 0 ? 0 : (round % 3 == 1 ? 2000000000 : -2000000000) - w * (round % 3 == 1);
    const int64_t l = shift + in(-50, 50), t = -shift / 2 + in(-50, 50);
    const RBoundingBox rect{int32_t(l), int32_t(t), int32_t(l + w), int32_t(t + h)};
    const double cx = (double(rect.left) + rect.right) / 2, cy = (double(rect.top) + rect.bottom) / 2;
    const double rx = (double(rect.right) - rect.left) / 2, ry = (double(rect.bottom) - rect.top) / 2;
    // A column, the rows where the edge crosses it, and a pixel either side.
    const int64_t X = in(l, l + w);
    const double u = (double(X) - cx) / rx;
    const double reach = u * u <= 1 ? ry * std::sqrt(1 - u * u) : 0;
    for (const double edge : {cy - reach, cy + reach, double(in(t, t + h))})
      for (int64_t Y = int64_t(std::floor(edge)) - 1; Y <= int64_t(std::floor(edge)) + 2; ++Y) {
        if (Y < t || Y > t + h) continue;
        const double v = (double(Y) - cy) / ry;
        const bool expected = u * u + v * v <= 1;
        const RMaskPlacement at{int32_t(X), int32_t(Y), 0, 0, 1, 1, 0};
        const RBoundingBox pixel{int32_t(X), int32_t(Y), int32_t(X), int32_t(Y)};
        ASSERT_EQ(dot.IntersectsEllipse(pixel, at, rect), expected) << "round " << round << " at " << X << "," << Y;
        inside += expected;
        ++checked;
      }
  }
  EXPECT_GT(inside, checked / 5);
  EXPECT_LT(inside, checked * 4 / 5);
}

// An unscaled, unturned mask answers a segment as the general mapping does
// when it turns by nothing: each sampled height, worked out in long double,
// lands on the same mask pixel, heights that come out whole or a hair
// below included (short segments make many).
TEST(MaskPlacement, UnturnedSegmentsAnswerAsTheTurnedMapping) {
  using Real = long double;
  std::mt19937 rng(5);
  auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int hits = 0;
  for (int round = 0; round < 2000; ++round) {
    TMask m;
    m.Allocate(in(1, 12), in(1, 12));
    for (int x = 0; x < m.width; ++x)
      for (int y = 0; y < m.height; ++y) m.SetBit(x, y, in(0, 99) < 30);
    const RMaskPlacement at{in(-3, 3), in(-3, 3), in(-2, 8), in(-2, 8), 1, 1, 0};
    const RBoundingBox box{in(-12, 0), in(-12, 0), in(0, 12), in(0, 12)};
    const int32_t x1 = in(-14, 14), y1 = in(-14, 14), x2 = in(-14, 14), y2 = in(-14, 14);
    const Real s = std::sin(Real(-0.0)), c = std::cos(Real(-0.0));
    auto sample = [&](Real X, Real Y) {
      const Real dx = X - at.x, dy = Y - at.y;
      const Real mx = std::floor((dx * c + dy * s) / at.xscale + at.xorigin);
      const Real my = std::floor((dy * c - dx * s) / at.yscale + at.yorigin);
      return mx >= 0 && my >= 0 && mx < m.width && my < m.height && m.Bit(int32_t(mx), int32_t(my));
    };
    bool expected = false;
    if (x1 == x2 || y1 == y2) continue;  // the rectangle's test
    if (std::abs(x2 - x1) >= std::abs(y2 - y1)) {
      const auto [ax, ay, bx, by] = x1 < x2 ? std::array{x1, y1, x2, y2} : std::array{x2, y2, x1, y1};
      const Real k = Real(by - ay) / Real(bx - ax);
      for (int64_t X = std::max(ax, box.left); X <= std::min(bx, box.right); ++X)
        expected |= sample(Real(X), Real(X - ax) * k + ay);
    } else {
      const auto [ax, ay, bx, by] = y1 < y2 ? std::array{x1, y1, x2, y2} : std::array{x2, y2, x1, y1};
      const Real k = Real(bx - ax) / Real(by - ay);
      for (int64_t Y = std::max(ay, box.top); Y <= std::min(by, box.bottom); ++Y)
        expected |= sample(Real(Y - ay) * k + ax, Real(Y));
    }
    EXPECT_EQ(m.IntersectsLine(box, at, x1, y1, x2, y2), expected)
        << round << ": " << x1 << "," << y1 << " " << x2 << "," << y2;
    hits += expected;
  }
  EXPECT_GT(hits, 250);
}

}  // namespace
