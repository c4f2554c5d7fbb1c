/*
 * Keeps a path's control points and rebuilds from them, through Recompute, the polyline that
 * movement reads. The polyline runs either straight through the points or smoothed by recursive
 * quadratic subdivision, with the cumulative length stored at each vertex. Every method that
 * changes points, kind, closed flag or precision ends by recomputing, so curve and length follow
 * the points; ClearPoints sets both to their empty values directly. GetPositionFrom maps a
 * fraction of the length to a point by interpolating inside one segment, and mirror, flip, rotate
 * and scale work about the centre of the points' bounding box.
 */
#include "core/resources/path.h"

#include <algorithm>
#include <cmath>

#include "base/stream.h"

namespace {

constexpr int32_t kPathVersion = 530;
// Each point is counted as 24 bytes of input, so a count announcing more points than the remaining
// data can hold is refused before the vector is sized.
constexpr size_t kPointBytes = 24;

RPathCurvePoint Vertex(const RPathPoint& p) { return {p.x, p.y, p.speed, 0}; }

RPathCurvePoint Mix(const RPathCurvePoint& a, const RPathCurvePoint& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2, 0};
}

// Squared distance, compared with 16 so no square root is needed: 16 is a leg of 4 pixels.
double Distance2(const RPathCurvePoint& a, const RPathCurvePoint& b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

int32_t ClampPrecision(int32_t v) { return std::clamp(v, 0, 8); }

}  // namespace

bool CPath::LoadFromStream(CStream& s) {
  try {
    if (s.ReadInteger() != kPathVersion) return false;
    kind = s.ReadInteger();
    closed = s.ReadBoolean();
    // The precision is the depth of the smoothing recursion: keep it in range
    // whatever the data says.
    precision = ClampPrecision(s.ReadInteger());
    int32_t n = s.ReadInteger();
    if (n < 0 || uint64_t(n) * kPointBytes > s.Remaining()) return false;
    points.resize(size_t(n));
    for (RPathPoint& p : points) {
      p.x = s.ReadReal();
      p.y = s.ReadReal();
      p.speed = s.ReadReal();
    }
  } catch (const EStreamError&) {
    return false;
  }
  Recompute();
  return true;
}

void CPath::Recompute() {
  // Every kind but 1 is drawn straight; lengths come last because they read the finished curve.
  if (kind == 1)
    ComputeSmooth();
  else
    ComputeStraight();
  ComputeLengths();
}

void CPath::ComputeStraight() {
  curve.clear();
  if (points.empty()) return;
  curve.reserve(points.size() + 1);
  for (const RPathPoint& p : points) curve.push_back(Vertex(p));
  // A closed path repeats its first point, so three points give four vertices and the closing leg
  // is measured too.
  if (closed) curve.push_back(Vertex(points[0]));
}

// Quadratic pieces through the midpoints of the control polygon, each
// subdivided until its control legs are 4 pixels or shorter or the depth runs
// out. A piece contributes only its inner points, never its end midpoints.
void CPath::ComputeSmooth() {
  curve.clear();
  size_t n = points.size();
  if (n == 0) return;
  // A closed path without any subdivision has no vertex to start from; it is
  // drawn through its control points instead.
  if (closed && precision == 0) {
    ComputeStraight();
    return;
  }
  // An open path keeps its real end points and smooths only the n - 2 corners between them; a
  // closed path wraps indices modulo n, so every point is a corner. Four open points give two
  // pieces, while one or two give none and the curve is just the first and last point.
  if (!closed) curve.push_back(Vertex(points[0]));
  size_t pieces = closed ? n : (n >= 2 ? n - 2 : 0);
  for (size_t i = 0; i < pieces; ++i) {
    RPathCurvePoint p0 = Vertex(points[i % n]);
    RPathCurvePoint p1 = Vertex(points[(i + 1) % n]);
    RPathCurvePoint p2 = Vertex(points[(i + 2) % n]);
    Subdivide(Mix(p0, p1), p1, Mix(p1, p2), precision);
  }
  // The closed curve ends on its own first vertex, the first inner point of piece 0, so the loop
  // has no gap.
  if (closed)
    curve.push_back(curve.front());
  else
    curve.push_back(Vertex(points[n - 1]));
}

void CPath::Subdivide(const RPathCurvePoint& a, const RPathCurvePoint& b, const RPathCurvePoint& c,
                      int32_t depth) {
  if (depth <= 0) return;
  // q is the quadratic's midpoint: a (0,0), b (8,0), c (8,8) give (6,2). Leg a-b has squared
  // length 64, above 16, so the left half is split again around (4,0), its points pushed before q
  // to stay in order along the curve.
  RPathCurvePoint q{(a.x + 2 * b.x + c.x) / 4, (a.y + 2 * b.y + c.y) / 4, (a.speed + 2 * b.speed + c.speed) / 4,
                    0};
  if (Distance2(a, b) > 16) Subdivide(a, Mix(a, b), q, depth - 1);
  curve.push_back(q);
  if (Distance2(b, c) > 16) Subdivide(q, Mix(b, c), c, depth - 1);
}

void CPath::ComputeLengths() {
  length = 0;
  // Each vertex stores the length up to itself: vertices (0,0), (3,4), (3,10) get 0, 5 and 11, and
  // length ends as 11.
  for (size_t i = 0; i < curve.size(); ++i) {
    if (i > 0) {
      double dx = curve[i].x - curve[i - 1].x, dy = curve[i].y - curve[i - 1].y;
      length += std::sqrt(dx * dx + dy * dy);
    }
    curve[i].length = length;
  }
}

void CPath::SetKind(int32_t value) {
  kind = value == 1 ? 1 : 0;
  Recompute();
}

void CPath::SetClosed(bool value) {
  closed = value;
  Recompute();
}

void CPath::SetPrecision(int32_t value) {
  precision = ClampPrecision(value);
  Recompute();
}

void CPath::Assign(const CPath& other) {
  kind = other.kind;
  closed = other.closed;
  precision = other.precision;
  points = other.points;
  Recompute();
}

void CPath::GetPoint(int32_t n, double& x, double& y, double& speed) const {
  if (n < 0 || n >= PointCount()) {
    x = 0;
    y = 0;
    speed = 1;
    return;
  }
  const RPathPoint& p = points[size_t(n)];
  x = p.x;
  y = p.y;
  speed = p.speed;
}

int32_t CPath::AddPoint(double x, double y, double speed) {
  InsertPoint(PointCount(), x, y, speed);
  return PointCount() - 1;
}

void CPath::InsertPoint(int32_t n, double x, double y, double speed) {
  if (n < 0 || n > PointCount() || points.size() >= kMaxPathPoints) return;
  points.insert(points.begin() + n, RPathPoint{x, y, speed});
  Recompute();
}

void CPath::ChangePoint(int32_t n, double x, double y, double speed) {
  if (n < 0 || n >= PointCount()) return;
  points[size_t(n)] = {x, y, speed};
  Recompute();
}

void CPath::DeletePoint(int32_t n) {
  if (n < 0 || n >= PointCount()) return;
  points.erase(points.begin() + n);
  Recompute();
}

void CPath::ClearPoints() {
  points.clear();
  curve.clear();
  length = 0;
}

void CPath::GetPosition(double t, double& x, double& y, double& speed) const {
  size_t segment = 0;
  GetPositionFrom(t, segment, x, y, speed);
}

void CPath::GetPositionFrom(double t, size_t& segment, double& x, double& y, double& speed) const {
  x = 0;
  y = 0;
  speed = 100;
  if (curve.empty()) return;
  const RPathCurvePoint* v = &curve.front();
  // A NaN t fails the comparison too and yields the first vertex.
  if (curve.size() == 1 || length == 0 || !(t > 0)) {
    x = v->x;
    y = v->y;
    speed = v->speed;
    return;
  }
  if (t >= 1) {
    x = curve.back().x;
    y = curve.back().y;
    speed = curve.back().speed;
    return;
  }
  // The search never takes i past size - 2, so curve[i + 1] always exists. The segment passed in
  // must come from a t no larger than this one, since the search only moves forward. Lengths 0,
  // 10, 20 with t 0.75 give d 15; curve[1] at 10 is passed, so i is 1 and f is (15 - 10) / 10 =
  // 0.5.
  const double d = t * length;
  // Lengths never decrease along the curve, so every segment before the one
  // a smaller t fell in lies before this t too.
  size_t i = segment + 1 < curve.size() ? segment : 0;
  while (i + 2 < curve.size() && d >= curve[i + 1].length) ++i;
  segment = i;
  const RPathCurvePoint& a = curve[i];
  const RPathCurvePoint& b = curve[i + 1];
  const double s = b.length - a.length;
  // Two equal vertices make a zero-length segment, so its start is taken instead of dividing by
  // zero.
  if (s == 0) {
    x = a.x;
    y = a.y;
    speed = a.speed;
    return;
  }
  const double f = (d - a.length) / s;
  x = a.x + f * (b.x - a.x);
  y = a.y + f * (b.y - a.y);
  speed = a.speed + f * (b.speed - a.speed);
}

double CPath::GetX(double t) const {
  double x, y, s;
  GetPosition(t, x, y, s);
  return x;
}

double CPath::GetY(double t) const {
  double x, y, s;
  GetPosition(t, x, y, s);
  return y;
}

double CPath::GetSpeed(double t) const {
  double x, y, s;
  GetPosition(t, x, y, s);
  return s;
}

void CPath::GetCentre(double& cx, double& cy) const {
  // With no points the sentinels cancel: (1e8 + -1e8) / 2 gives the centre (0, 0).
  double minx = 100000000, miny = 100000000, maxx = -100000000, maxy = -100000000;
  for (const RPathPoint& p : points) {
    minx = std::min(minx, p.x);
    maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y);
    maxy = std::max(maxy, p.y);
  }
  cx = (minx + maxx) / 2;
  cy = (miny + maxy) / 2;
}

void CPath::Shift(double dx, double dy) {
  for (RPathPoint& p : points) {
    p.x += dx;
    p.y += dy;
  }
  Recompute();
}

void CPath::Reverse() {
  if (points.size() < 2) return;
  std::reverse(points.begin(), points.end());
  Recompute();
}

void CPath::Mirror() {
  double cx, cy;
  GetCentre(cx, cy);
  // Reflects across the vertical line through the centre: with cx 5, x 2 becomes 8.
  for (RPathPoint& p : points) p.x = cx - (p.x - cx);
  Recompute();
}

void CPath::Flip() {
  double cx, cy;
  GetCentre(cx, cy);
  for (RPathPoint& p : points) p.y = cy - (p.y - cy);
  Recompute();
}

void CPath::Rotate(double angle) {
  double cx, cy;
  GetCentre(cx, cy);
  // At 90 degrees c is 0 and s is 1, so a point 10 right of the centre moves to (cx, cy - 10).
  const long double a = angle * 3.14159265358979323846264338327950288L / 180;
  const long double c = std::cos(a), s = std::sin(a);
  for (RPathPoint& p : points) {
    const long double dx = p.x - cx, dy = p.y - cy;
    p.x = double(c * dx + s * dy + cx);
    p.y = double(c * dy - s * dx + cy);
  }
  Recompute();
}

void CPath::Scale(double xscale, double yscale) {
  double cx, cy;
  GetCentre(cx, cy);
  for (RPathPoint& p : points) {
    p.x = (p.x - cx) * xscale + cx;
    p.y = (p.y - cy) * yscale + cy;
  }
  Recompute();
}

void CPath::Append(const CPath* other) {
  if (!other || other->points.empty()) return;
  // Copy first: the other path may be this one.
  std::vector<RPathPoint> more = other->points;
  // The room left under the cap: with kMaxPathPoints - 3 points already held, at most three are
  // appended, and none once full.
  more.resize(std::min(more.size(), kMaxPathPoints - std::min(points.size(), kMaxPathPoints)));
  points.insert(points.end(), more.begin(), more.end());
  Recompute();
}
