// The first half of the collision tests of a shape against an instance: the
// shape against the instance's bounding box alone, which the box test of an
// instance runs before its mask is looked at. They read nothing but the box,
// so the broad phase runs them on the boxes it keeps beside its cells and
// reads only the instances that pass. The box is the half-open area
// left <= x < right + 1, top <= y < bottom + 1.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "base/rounding.h"
#include "core/resources/sprite_mask.h"

// RoundToInt32Clamped and FloorToInt32Clamped of a double without the
// library calls, which were a large part of a query's cost. Within the
// int32 range, adding 1.5 * 2^52 rounds a double to an integer exactly once
// (halves to even, as nearbyintl does: the constant is even), and the sum's
// low 32 bits are that integer, as from 2^52 to 2^53 the doubles are the
// integers and the significand holds 2^51 plus it. A truncated value above a
// negative one is one too high. Values beyond the range, and NaN, take the
// library's way, kept out of the common one so that this stays small enough
// to inline into every test.
inline int32_t RoundCoordinate(double v) {
  constexpr double kBound = 2147483647.0, kShift = 6755399441055744.0;
  if (!(std::fabs(v) < kBound)) [[unlikely]]
    return RoundToInt32Clamped(v);
  return int32_t(uint32_t(std::bit_cast<uint64_t>(v + kShift)));
}
inline int32_t FloorCoordinate(double v) {
  constexpr double kBound = 2147483647.0;
  if (!(v > -kBound && v < kBound)) return FloorToInt32Clamped(v);
  const int32_t t = int32_t(v);
  return double(t) > v ? t - 1 : t;
}

// A rectangle with ordered corners.
inline bool BoxMeetsRectangle(const RBoundingBox& b, double minx, double miny, double maxx, double maxy) {
  return minx < double(b.right) + 1 && maxx >= b.left && miny < double(b.bottom) + 1 && maxy >= b.top;
}

// A rectangle given by two corners in any order, in the form every
// instance's test of it reads: the ordered corners and the room pixels they
// round to. A query works it out once for all its candidates.
struct RRectangleQuery {
  double minx, miny, maxx, maxy;
  RBoundingBox pixels;
  RRectangleQuery(double x1, double y1, double x2, double y2)
      : minx(std::min(x1, x2)),
        miny(std::min(y1, y2)),
        maxx(std::max(x1, x2)),
        maxy(std::max(y1, y2)),
        pixels{RoundCoordinate(minx), RoundCoordinate(miny), RoundCoordinate(maxx), RoundCoordinate(maxy)} {}
  bool Meets(const RBoundingBox& b) const { return BoxMeetsRectangle(b, minx, miny, maxx, maxy); }
};

// The ellipse inscribed in the rectangle (minx, miny)-(maxx, maxy), whose
// corners round to l, t, r, b with l < r and t < b: a box meeting the
// rectangle meets the ellipse when it spans the centre's column or row or
// has a corner inside. A corner's test adds the squares of its offsets from
// the centre, in half widths and half heights; the sum, rounded, grows with
// each square, so some corner is inside exactly when the nearer column's
// and the nearer row's are. The offsets are exact, and a quotient or a
// square, rounded, grows with its operand's size, so the nearer edge is
// picked by its offset alone and one division per axis serves.
inline bool BoxMeetsEllipse(const RBoundingBox& box, double minx, double miny, double maxx, double maxy, int32_t l,
                            int32_t t, int32_t r, int32_t b) {
  if (!BoxMeetsRectangle(box, minx, miny, maxx, maxy)) return false;
  const double cx = (minx + maxx) / 2, cy = (miny + maxy) / 2;
  const double L = box.left, T = box.top, R = box.right, B = box.bottom;
  if ((cx >= L && cx <= R) || (cy >= T && cy <= B)) return true;
  const double ex = (double(l) + r) / 2, ey = (double(t) + b) / 2;
  const double hx = (double(r) - l) / 2, hy = (double(b) - t) / 2;
  const double u = std::min(std::fabs(L - ex), std::fabs(R - ex)) / hx;
  const double v = std::min(std::fabs(T - ey), std::fabs(B - ey)) / hy;
  return u * u + v * v <= 1;
}

// The segment clipped to the box's columns (x1 <= x2 afterwards) when it
// meets the box; false otherwise.
inline bool ClipLineToBox(const RBoundingBox& box, double& x1, double& y1, double& x2, double& y2) {
  if (!BoxMeetsRectangle(box, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)))
    return false;
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const double left = box.left, right1 = double(box.right) + 1;
  if (x1 < left) {
    y1 = y1 + (left - x1) * (y2 - y1) / (x2 - x1);
    x1 = left;
  }
  if (x2 > right1) {
    y2 = y2 + (y2 - y1) * (right1 - x2) / (x2 - x1);
    x2 = right1;
  }
  const double top = box.top, bottom1 = double(box.bottom) + 1;
  return !((y1 < top && y2 < top) || (y1 >= bottom1 && y2 >= bottom1));
}
