/*
 * Tests how a path turns its points, kind, closed flag and precision into a curve of vertices,
 * each carrying a cumulative length and a speed, and how the paths section loads back. Path sets
 * the fields and calls Recompute, and Vertices strips each curve point down to its coordinates.
 * The tests cover straight and smooth paths, open and closed ones, the edge cases of zero, two or
 * three points, the setters' clamping, and a round trip through WritePathsSection and LoadPaths.
 */
#include <gtest/gtest.h>

#include "core/resources/path.h"
#include "core/resources/path_table.h"
#include "tests/support/fixtures/resource_fixtures.h"
#include "tests/support/resource_writers.h"

namespace {

// Recompute comes after all four fields are set, so the curve and length read by the tests reflect
// every one of them.
CPath Path(std::vector<RPathPoint> pts, int32_t kind, bool closed, int32_t precision) {
  CPath p;
  p.points = std::move(pts);
  p.kind = kind;
  p.closed = closed;
  p.precision = precision;
  p.Recompute();
  return p;
}

// Only x and y are kept, so whole curves compare as plain coordinate lists while lengths and
// speeds are checked one by one.
std::vector<std::pair<double, double>> Vertices(const CPath& p) {
  std::vector<std::pair<double, double>> v;
  for (const RPathCurvePoint& c : p.curve) v.push_back({c.x, c.y});
  return v;
}

using V = std::vector<std::pair<double, double>>;

}  // namespace

TEST(PathCurve, ClosedStraightPathReturnsToItsStart) {
  // Closing a straight path adds a last vertex back at the first point: out 100 pixels and back
  // 100 gives a length of 200.
  CPath p = Path({{0, 0, 100}, {100, 0, 50}}, 0, true, 4);
  EXPECT_EQ(Vertices(p), (V{{0, 0}, {100, 0}, {0, 0}}));
  EXPECT_DOUBLE_EQ(p.length, 200);
  // Lengths are cumulative: the second vertex is 100 along and the closing one 200, and the speed
  // is that of the second point.
  EXPECT_DOUBLE_EQ(p.curve[1].length, 100);
  EXPECT_DOUBLE_EQ(p.curve[1].speed, 50);
  EXPECT_DOUBLE_EQ(p.curve[2].length, 200);
}

TEST(PathCurve, OpenSmoothPathsFromTheEdgeCases) {
  std::vector<RPathPoint> three = {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}};
  // With precision 0 an open smooth path keeps only its two ends, and precision 1 adds a single
  // point between them.
  EXPECT_EQ(Vertices(Path(three, 1, false, 0)), (V{{0, 0}, {100, 100}}));
  EXPECT_EQ(Vertices(Path(three, 1, false, 1)), (V{{0, 0}, {87.5, 12.5}, {100, 100}}));
  // A smooth path of only two points stays a straight leg and gains no points, even at the highest
  // precision.
  EXPECT_EQ(Vertices(Path({{0, 0, 100}, {30, 40, 100}}, 1, false, 8)), (V{{0, 0}, {30, 40}}));
  CPath depth2 = Path(three, 1, false, 2);
  // Each leg of 100 pixels refines once more on each side of the middle point.
  EXPECT_EQ(depth2.CurveCount(), 5);
  EXPECT_DOUBLE_EQ(depth2.curve[2].x, 87.5);
  // With no points there is no curve, even for a closed smooth path.
  EXPECT_EQ(Path({}, 1, true, 4).CurveCount(), 0);
}

TEST(PathCurve, ClosedSmoothPathEndsOnItsFirstVertex) {
  CPath p = Path({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}}, 1, true, 3);
  ASSERT_GE(p.CurveCount(), 5);
  EXPECT_EQ(p.curve.front().x, p.curve.back().x);
  EXPECT_EQ(p.curve.front().y, p.curve.back().y);
  // Cumulative lengths never decrease along the curve.
  for (size_t i = 1; i < p.curve.size(); ++i) EXPECT_GE(p.curve[i].length, p.curve[i - 1].length);
  // Without any subdivision a closed smooth path runs through its points.
  EXPECT_EQ(Vertices(Path({{0, 0, 100}, {10, 0, 100}}, 1, true, 0)), (V{{0, 0}, {10, 0}, {0, 0}}));
}

// Precision is clamped to 0..8, while a kind outside the accepted values falls back to 0 instead
// of being clamped.
TEST(PathCurve, SettersKeepKindAndPrecisionInRange) {
  CPath p;
  p.SetPrecision(12);
  EXPECT_EQ(p.precision, 8);
  p.SetPrecision(-3);
  EXPECT_EQ(p.precision, 0);
  p.SetKind(5);
  EXPECT_EQ(p.kind, 0);
  p.SetKind(1);
  EXPECT_EQ(p.kind, 1);
}

TEST(PathSection, RoundTripComputesTheCurveAndClampsPrecision) {
  auto straight = std::make_shared<CPath>(Path({{1, 2, 90}, {4, 6, 110}}, 0, false, 4));
  // The far-apart points make long legs, so this path would refine deeply if its precision were
  // left unclamped.
  auto wild = std::make_shared<CPath>(Path({{0, 0, 100}, {1e6, 0, 100}, {1e6, 1e6, 100}}, 1, false, 4));
  wild->precision = 1000;  // stored as it was written; the reader keeps it in range
  CStream s;
  // The middle entry is absent; it still takes slot 1, which is why the second path sits at index
  // 2.
  WritePathsSection(s, {{true, "pth_a", straight}, {false, "", nullptr}, {true, "pth_b", wild}});
  Rewind(s);
  ASSERT_TRUE(LoadPaths(s));
  CPath* a = GetPath(0);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->closed);
  ASSERT_EQ(a->PointCount(), 2);
  EXPECT_EQ(a->points[1].speed, 110);
  // The points (1, 2) and (4, 6) differ by 3 and 4, so the straight leg is 5 long.
  EXPECT_DOUBLE_EQ(a->length, 5);
  EXPECT_EQ(GetPathName(1), "<undefined>");
  CPath* b = GetPath(2);
  EXPECT_EQ(b->precision, 8);
  // One piece of depth 8 gives at most 255 points between the two ends.
  EXPECT_LE(b->CurveCount(), 257);
  EXPECT_EQ(FindPathByName("pth_b"), 2);
}
