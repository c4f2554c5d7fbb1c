// CPath: control points with a speed factor each, turned into a polyline
// (straight through the points or smoothed) with the cumulative length at
// every vertex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CStream;

struct RPathPoint {
  double x = 0;
  double y = 0;
  // Percent of the instance's path speed; 100 leaves it unchanged.
  double speed = 100;
};

struct RPathCurvePoint {
  double x = 0;
  double y = 0;
  double speed = 100;
  // Distance along the polyline from its first vertex.
  double length = 0;
};

// The most control points a path holds: more than the planners make (one
// per round), few enough that a path doubled by appending it to itself stays
// a bounded allocation. Points beyond it are not added.
constexpr size_t kMaxPathPoints = size_t(1) << 17;

class CPath {
 public:
  std::vector<RPathPoint> points;
  // 0 straight, 1 smooth.
  int32_t kind = 0;
  bool closed = true;
  // Smoothing depth, kept in 0 to 8.
  int32_t precision = 4;
  // Derived from the above by Recompute and by nothing else.
  std::vector<RPathCurvePoint> curve;
  double length = 0;

  int32_t PointCount() const { return int32_t(points.size()); }
  int32_t CurveCount() const { return int32_t(curve.size()); }

  // Reads the game-data path record (version 530) and computes the polyline.
  // False for another version and for data that ends early or announces more
  // points than it holds.
  bool LoadFromStream(CStream& s);

  void Recompute();
  void ComputeStraight();
  void ComputeSmooth();
  void ComputeLengths();
  // Store the value (kind outside 0..1 becomes 0, precision is kept in 0..8)
  // and recompute.
  void SetKind(int32_t value);
  void SetClosed(bool value);
  void SetPrecision(int32_t value);

  // Copies kind, closed flag, precision and points.
  void Assign(const CPath& other);
  // A copy of point n; outside the list x 0, y 0, speed 1.
  void GetPoint(int32_t n, double& x, double& y, double& speed) const;
  int32_t AddPoint(double x, double y, double speed);
  // n in 0..count; other indices do nothing.
  void InsertPoint(int32_t n, double x, double y, double speed);
  void ChangePoint(int32_t n, double x, double y, double speed);
  void DeletePoint(int32_t n);
  void ClearPoints();
  // The point at fraction t (clamped to 0..1) of the polyline's length;
  // without vertices x 0, y 0, speed 100.
  void GetPosition(double t, double& x, double& y, double& speed) const;
  // The same, searching the polyline from segment `from` on and leaving it at
  // the segment t fell in: a caller whose t never decreases walks the curve
  // once (segment starts at 0).
  void GetPositionFrom(double t, size_t& segment, double& x, double& y, double& speed) const;
  double GetX(double t) const;
  double GetY(double t) const;
  double GetSpeed(double t) const;
  // The middle of the control points' bounding box; (0, 0) without points.
  void GetCentre(double& cx, double& cy) const;
  void Shift(double dx, double dy);
  void Reverse();
  void Mirror();
  void Flip();
  // Degrees, counter-clockwise on the screen, about the centre.
  void Rotate(double angle);
  void Scale(double xscale, double yscale);
  // Appends copies of the other's points; nothing for none.
  void Append(const CPath* other);

 private:
  void Subdivide(const RPathCurvePoint& a, const RPathCurvePoint& b, const RPathCurvePoint& c, int32_t depth);
};
