/*
 * Moves an instance towards a goal one step per call, either straight or by turning around
 * obstacles, and records whole runs as paths. The step functions check each target with
 * PlannerPlaceFree and move the instance themselves. The path functions call the steps in a loop
 * inside a CPathRun, which collects the visited points and puts the instance back afterwards; they
 * then copy the points into the path resource. The potential planner reads its limits from
 * g_planning.
 */
#include "planning/motion_potential.h"

#include <cmath>
#include <vector>

#include "core/world/instance.h"
#include "core/resources/path.h"
#include "core/world/instance_commands.h"
#include "script/value.h"

namespace {

using Real = long double;
constexpr Real kDegToRad = 3.14159265358979323846264338327950288L / 180;

void MoveTo(CInstance& inst, double direction, double x, double y) {
  inst.SetDirection(direction);
  inst.SetPosition(x, y);
}

double Distance(double x1, double y1, double x2, double y2) {
  return double(std::sqrt(Real(x2 - x1) * (x2 - x1) + Real(y2 - y1) * (y2 - y1)));
}

// Writes the points as an open straight path.
void StorePath(CPath& path, const std::vector<RPathPoint>& points) {
  path.ClearPoints();
  path.kind = 0;
  path.closed = false;
  path.points = points;
  path.Recompute();
}

// A path run: the instance starts where it stands, the planner steps until
// it reaches the goal or fails; the instance is then put back as it was.
class CPathRun {
 public:
  explicit CPathRun(CInstance& inst) : inst_(inst), x_(inst.x), y_(inst.y), direction_(inst.direction) {
    Add(inst.x, inst.y);
  }
  // Runs when a path function leaves its inner block, after the points were copied out, so the
  // instance ends where it started whatever the search did.
  ~CPathRun() {
    inst_.SetPosition(x_, y_);
    inst_.SetDirection(direction_);
  }
  void Add(double x, double y) {
    // The length is the sum of straight distances between consecutive points, which PotentialPath
    // weighs against its limit.
    if (!points_.empty()) length_ += Distance(points_.back().x, points_.back().y, x, y);
    points_.push_back({x, y, 100});
  }
  double Length() const { return length_; }
  const std::vector<RPathPoint>& Points() const { return points_; }

 private:
  CInstance& inst_;
  double x_, y_, direction_;
  std::vector<RPathPoint> points_;
  double length_ = 0;
};

}  // namespace

// Degrees, counter-clockwise with y pointing down, in [0, 360).
static double DirectionToPoint(double x1, double y1, double x2, double y2) {
  const Real dx = Real(x2) - x1, dy = Real(y2) - y1;
  if (dx == 0) return dy > 0 ? 270 : (dy < 0 ? 90 : 0);
  const Real a = std::atan2(dy, dx) / kDegToRad;
  // atan2 measures with y up, so the sign flips: (1, -1) gives -45, returned as 45; (1, 1) gives
  // 45, returned as 315.
  return double(a > 0 ? 360 - a : -a);
}

// In 0 to 180.
static double AngleDifference(double a, double b) {
  auto reduce = [](double v) {
    if (!std::isfinite(v)) return 0.0;
    v = std::fmod(v, 360.0);
    return v < 0 ? v + 360 : v;
  };
  // Example: a = 350, b = 10 gives |10 - 350| = 340, folded to 20; non-finite angles count as 0.
  double d = std::fabs(reduce(b) - reduce(a));
  return d > 180 ? 360 - d : d;
}

// Whether the instance may stand at (x, y): obj -3 tests all instances
// (checkall) or the solid ones; any other obj the instances it selects.
static bool PlannerPlaceFree(CInstance* inst, int32_t obj, bool checkall, double x, double y) {
  if (obj == kTargetAll) return checkall ? IsPlaceEmpty(inst, x, y) : IsPlaceFree(inst, x, y);
  return !IsPlaceMeeting(inst, obj, x, y);
}

void SetPotentialSettings(double maxrot, double rotstep, double ahead, bool onspot) {
  g_planning.potential_settings.max_rotation = maxrot < 1 ? 1 : maxrot;
  g_planning.potential_settings.rotate_step = rotstep < 1 ? 1 : rotstep;
  g_planning.potential_settings.ahead = ahead < 1 ? 1 : ahead;
  g_planning.potential_settings.on_the_spot = onspot;
}

bool LinearStep(CInstance* inst, int32_t obj, bool checkall, double xg, double yg, double stepsize) {
  if (!inst) return false;
  if (inst->x == xg && inst->y == yg) return true;
  const double d = Distance(inst->x, inst->y, xg, yg);
  double tx = xg, ty = yg;
  bool reached = true;
  // Farther than one step, the target lies exactly stepsize along the line: from (0, 0) towards
  // (10, 0) with step 4 it is (4, 0).
  if (!(d <= stepsize)) {
    tx = double(inst->x + Real(xg - inst->x) * stepsize / d);
    ty = double(inst->y + Real(yg - inst->y) * stepsize / d);
    reached = false;
  }
  // A blocked target leaves the instance where it was; the result only says whether the goal lay
  // within one step.
  if (PlannerPlaceFree(inst, obj, checkall, tx, ty)) MoveTo(*inst, DirectionToPoint(inst->x, inst->y, tx, ty), tx, ty);
  return reached;
}

bool PotentialStep(CInstance* inst, int32_t obj, bool checkall, double xg, double yg, double stepsize) {
  if (!inst) return false;
  if (inst->x == xg && inst->y == yg) return true;
  const double d = Distance(inst->x, inst->y, xg, yg);
  if (d <= stepsize) {
    if (PlannerPlaceFree(inst, obj, checkall, xg, yg)) MoveTo(*inst, DirectionToPoint(inst->x, inst->y, xg, yg), xg, yg);
    return true;
  }
  const RPotentialSettings& ps = g_planning.potential_settings;
  const double g = DirectionToPoint(inst->x, inst->y, xg, yg);
  // The loop below offers the goal direction first, then directions further to each side by
  // rotate_step, and stops at the first move, which still returns false.
  auto attempt = [&](double t) {
    // Turns of more than max_rotation from the current facing are refused, so each step bends the
    // course by at most that much.
    if (AngleDifference(t, inst->direction) > ps.max_rotation) return false;
    const Real r = t * kDegToRad, c = std::cos(r), s = std::sin(r);
    const double ahead = stepsize * ps.ahead;
    // The place stepsize * ahead away must also be free, so the instance turns before it reaches
    // an obstacle: with step 4 and ahead 3, that is 12 units out.
    if (!PlannerPlaceFree(inst, obj, checkall, double(inst->x + c * ahead), double(inst->y - s * ahead)))
      return false;
    const double sx = double(inst->x + c * stepsize), sy = double(inst->y - s * stepsize);
    if (!PlannerPlaceFree(inst, obj, checkall, sx, sy)) return false;
    MoveTo(*inst, t, sx, sy);
    return true;
  };
  // The rotate step is at least 1, so the search ends within 180 rounds.
  for (double a = 0; a < 180; a += ps.rotate_step)
    if (attempt(g - a) || attempt(g + a)) return false;
  // After a failed search, turning in place lets the next call reach directions the facing limit
  // ruled out.
  if (ps.on_the_spot) inst->SetDirection(inst->direction + ps.max_rotation);
  return false;
}

bool LinearPath(CInstance* inst, CPath* path, int32_t obj, double xg, double yg, double stepsize, bool checkall) {
  if (!inst || !path || !(stepsize > 0)) return false;
  bool success = false;
  std::vector<RPathPoint> points;
  {
    CPathRun run(*inst);
    for (int32_t round = 0; round < kMaxPlannerRounds; ++round) {
      const double px = inst->x, py = inst->y;
      if (LinearStep(inst, obj, checkall, xg, yg, stepsize)) {
        success = true;
        break;
      }
      // A step that did not move means the way is blocked; the linear planner never tries around
      // it.
      if (inst->x == px && inst->y == py) break;
      run.Add(inst->x, inst->y);
    }
    // The loop breaks before recording the final step, so the goal is added here.
    if (success) run.Add(xg, yg);
    points = run.Points();
  }
  StorePath(*path, points);
  return success;
}

bool PotentialPath(CInstance* inst, CPath* path, int32_t obj, double xg, double yg, double stepsize, double factor,
                   bool checkall) {
  // The run may grow to factor times the straight distance, for example 200 for a goal 100 away
  // with factor 2.
  if (!inst || !path || factor < 1 || !(stepsize > 0)) return false;
  const double max_length = Distance(inst->x, inst->y, xg, yg) * factor;
  bool success = false;
  std::vector<RPathPoint> points;
  {
    CPathRun run(*inst);
    // Rounds that leave the instance in place: a whole turn on the spot
    // without finding a way means there is none.
    const RPotentialSettings& settings = g_planning.potential_settings;
    const double turn = settings.on_the_spot ? settings.max_rotation : 360;
    // With max_rotation 30 and turning on the spot, ceil(360 / 30) + 1 = 13, so the 14th still
    // round in a row ends the run; without turning, the 3rd does.
    const int32_t max_still = int32_t(std::ceil(360 / turn)) + 1;
    int32_t still = 0;
    for (int32_t round = 0; round < kMaxPlannerRounds; ++round) {
      const double px = inst->x, py = inst->y;
      if (PotentialStep(inst, obj, checkall, xg, yg, stepsize)) {
        success = true;
        break;
      }
      still = (inst->x == px && inst->y == py) ? still + 1 : 0;
      if (still > max_still) break;
      run.Add(inst->x, inst->y);
      if (run.Length() > max_length) break;
    }
    if (success) run.Add(xg, yg);
    points = run.Points();
  }
  StorePath(*path, points);
  return success;
}
