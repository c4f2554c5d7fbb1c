#include "core/path_class.h"

#include <algorithm>
#include <cmath>

#include "core/support_stream.h"

namespace {

constexpr int32_t kPathVersion = 530;
constexpr size_t kPointBytes = 24;

RPathCurvePoint Vertex(const RPathPoint& p) { return {p.x, p.y, p.speed, 0}; }

RPathCurvePoint Mix(const RPathCurvePoint& a, const RPathCurvePoint& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2, 0};
}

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
  if (!closed) curve.push_back(Vertex(points[0]));
  size_t pieces = closed ? n : (n >= 2 ? n - 2 : 0);
  for (size_t i = 0; i < pieces; ++i) {
    RPathCurvePoint p0 = Vertex(points[i % n]);
    RPathCurvePoint p1 = Vertex(points[(i + 1) % n]);
    RPathCurvePoint p2 = Vertex(points[(i + 2) % n]);
    Subdivide(Mix(p0, p1), p1, Mix(p1, p2), precision);
  }
  if (closed)
    curve.push_back(curve.front());
  else
    curve.push_back(Vertex(points[n - 1]));
}

void CPath::Subdivide(const RPathCurvePoint& a, const RPathCurvePoint& b, const RPathCurvePoint& c,
                      int32_t depth) {
  if (depth <= 0) return;
  RPathCurvePoint q{(a.x + 2 * b.x + c.x) / 4, (a.y + 2 * b.y + c.y) / 4, (a.speed + 2 * b.speed + c.speed) / 4,
                    0};
  if (Distance2(a, b) > 16) Subdivide(a, Mix(a, b), q, depth - 1);
  curve.push_back(q);
  if (Distance2(b, c) > 16) Subdivide(q, Mix(b, c), c, depth - 1);
}

void CPath::ComputeLengths() {
  length = 0;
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
