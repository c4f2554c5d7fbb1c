/*
 * Implements the instance operations that keep derived fields consistent: speed and direction with
 * hspeed and vspeed, the bounding box with position, scale, angle and collision sprite, and path
 * following with its end actions. Each setter that changes a field the box depends on recomputes
 * the box through UpdateBoundingBox, which then calls the observer registered with
 * SetBoundingBoxObserver; Assign calls that observer too. Every collision test first rejects
 * destroyed instances and boxes that miss the shape, and only for a precise test passes the
 * collision sprite and a placement built from the instance to the sprite tests. Saving and loading
 * use one fixed field order, which the two functions must keep identical.
 */
#include "core/instance_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/instance.h"
#include "core/object.h"
#include "core/object_table.h"
#include "core/path.h"
#include "core/path_table.h"
#include "core/sprite.h"
#include "core/sprite_collision.h"
#include "core/sprite_table.h"
#include "base/stream.h"

namespace Instance {

namespace {

using Real = long double;
constexpr Real kPi = 3.14159265358979323846264338327950288L;
constexpr Real kDegToRad = kPi / 180;
constexpr int32_t kNoBox = -100000;

// Called after every bounding-box recomputation and every Assign; null means no observer.
TBoundingBoxObserver bbox_observer = nullptr;

// Nearest integer, halves to even, held within int32 (NaN gives the lowest).
int32_t RoundToInt(Real v) {
  v = std::rintl(v);  // halves to even under the default rounding mode
  // Written as !(v >= min) so that NaN, which fails every comparison, also gives the lowest value.
  if (!(v >= Real(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
  if (v > Real(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return int32_t(v);
}

// Like RoundToInt but rounding down: 2.7 gives 2 and -0.5 gives -1, with the same clamping and NaN
// handling.
int32_t FloorToInt(double v) {
  Real f = std::floor(Real(v));
  if (!(f >= Real(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
  if (f > Real(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return int32_t(f);
}

// Reduces an angle into [0, 360).
double ReduceAngle(Real value) {
  // For example, -90 gives -90 - floor(-0.25) * 360 = -90 + 360 = 270, and 725 gives 5.
  double d = double(value - std::floor(value / 360) * 360);
  // A tiny negative value reduces to 360 - tiny, which a double may round up.
  return (d >= 360 || !(d >= 0)) ? 0.0 : d;
}

// Null when neither the mask nor the sprite index names an existing sprite.
const CSprite* CollisionSpriteOf(const CInstance& inst) { return GetSprite(CollisionSprite(inst)); }

// A precise instance-to-instance test needs a sprite with at least one frame.
bool Testable(const CSprite* s) { return s && s->frame_count > 0; }

// The frame is the floor of image_index, the position is rounded half to even, and scale and angle
// pass through unchanged.
RSpritePlacement PlacementOf(const CInstance& inst) {
  RSpritePlacement p;
  p.frame = FloorToInt(inst.image_index);
  p.box = {inst.bbox_left, inst.bbox_top, inst.bbox_right, inst.bbox_bottom};
  p.x = RoundToInt(inst.x);
  p.y = RoundToInt(inst.y);
  p.xscale = inst.image_xscale;
  p.yscale = inst.image_yscale;
  p.angle = inst.image_angle;
  return p;
}

// The half-open box test of a rectangle with ordered corners.
bool BoxMeetsRectangle(const CInstance& inst, double minx, double miny, double maxx, double maxy) {
  // The box covers pixels left .. right inclusive, so as a half-open span it ends at right + 1,
  // computed in double so it cannot overflow. For example, a box of 10 .. 19 meets a rectangle
  // starting at x = 19.5 but not one starting at 20.
  return minx < double(inst.bbox_right) + 1 && maxx >= inst.bbox_left && miny < double(inst.bbox_bottom) + 1 &&
         maxy >= inst.bbox_top;
}

// Measures the point's normalised distance from the ellipse's centre, which is 1 on the rim. A
// zero width or height would divide by zero, and CollidesWithEllipse avoids that by sending such
// shapes to the rectangle test first.
bool PointInEllipse(double px, double py, double l, double t, double r, double b) {
  double u = (px - (l + r) / 2) / ((r - l) / 2);
  double v = (py - (t + b) / 2) / ((b - t) / 2);
  return u * u + v * v <= 1;
}

}  // namespace

// Rounds to the nearest integer only when the value lies within 0.0001 of it, which clears
// trigonometric residue: 3.00002 becomes 3, while 3.0002 stays as it is.
double Snap(long double value) {
  Real r = std::rintl(value);
  return double(std::fabs(value - r) < 0.0001L ? r : value);
}

std::unique_ptr<CInstance> Create(int32_t id, double x, double y, int32_t object) {
  auto inst = std::make_unique<CInstance>(id, x, y, object);
  // For a known object this takes its sprite, mask, depth and flags; for an unknown one only
  // object_index is set.
  SetObjectIndex(*inst, object);
  // The defaults win over what taking the sprite touched.
  inst->image_index = 0;
  inst->image_speed = 1;
  inst->image_xscale = 1;
  inst->image_yscale = 1;
  inst->image_angle = 0;
  inst->image_alpha = 1;
  inst->image_blend = 0xFFFFFF;
  // Recomputed after the image fields are reset, because scale and angle feed the box.
  UpdateBoundingBox(*inst);
  return inst;
}

// Copies field by field, the stored box included rather than recomputed, and the variables through
// the list's own Assign; the observer is notified last.
void Assign(CInstance& to, const CInstance& from) {
  to.id = from.id;
  to.sprite_index = from.sprite_index;
  to.image_index = from.image_index;
  to.image_speed = from.image_speed;
  to.image_xscale = from.image_xscale;
  to.image_yscale = from.image_yscale;
  to.image_angle = from.image_angle;
  to.image_alpha = from.image_alpha;
  to.image_blend = from.image_blend;
  to.mask_index = from.mask_index;
  to.depth = from.depth;
  to.x = from.x;
  to.y = from.y;
  to.xstart = from.xstart;
  to.ystart = from.ystart;
  to.xprevious = from.xprevious;
  to.yprevious = from.yprevious;
  to.direction = from.direction;
  to.speed = from.speed;
  to.friction = from.friction;
  to.gravity_direction = from.gravity_direction;
  to.gravity = from.gravity;
  to.hspeed = from.hspeed;
  to.vspeed = from.vspeed;
  to.bbox_left = from.bbox_left;
  to.bbox_top = from.bbox_top;
  to.bbox_right = from.bbox_right;
  to.bbox_bottom = from.bbox_bottom;
  to.visible = from.visible;
  to.solid = from.solid;
  to.persistent = from.persistent;
  to.object_index = from.object_index;
  std::copy(std::begin(from.alarm), std::end(from.alarm), std::begin(to.alarm));
  to.variables.Assign(from.variables);
  to.marked_destroyed = from.marked_destroyed;
  to.marked_deactivated = from.marked_deactivated;
  to.path_index = from.path_index;
  to.path_position = from.path_position;
  to.path_positionprevious = from.path_positionprevious;
  to.path_speed = from.path_speed;
  to.path_scale = from.path_scale;
  to.path_orientation = from.path_orientation;
  to.path_endaction = from.path_endaction;
  to.path_xorigin = from.path_xorigin;
  to.path_yorigin = from.path_yorigin;
  to.timeline_index = from.timeline_index;
  to.timeline_position = from.timeline_position;
  to.timeline_speed = from.timeline_speed;
  to.timeline_running = from.timeline_running;
  to.timeline_loop = from.timeline_loop;
  to.creation_code = from.creation_code;
  if (bbox_observer) bbox_observer(to);
}

// The order written here is the record format, and LoadFromStream reads it back in exactly this
// order, so a field added to one must go in at the same place in the other. The box goes left,
// right, top, bottom.
void SaveToStream(const CInstance& i, CStream& s) {
  s.WriteInteger(i.id);
  s.WriteInteger(i.sprite_index);
  for (double v : {i.image_index, i.image_speed, i.image_xscale, i.image_yscale, i.image_angle, i.image_alpha})
    s.WriteReal(v);
  s.WriteInteger(int32_t(i.image_blend));
  s.WriteInteger(i.mask_index);
  for (double v : {i.depth, i.x, i.y, i.xstart, i.ystart, i.xprevious, i.yprevious, i.direction, i.speed,
                   i.friction, i.gravity_direction, i.gravity, i.hspeed, i.vspeed})
    s.WriteReal(v);
  for (int32_t v : {i.bbox_left, i.bbox_right, i.bbox_top, i.bbox_bottom}) s.WriteInteger(v);
  for (bool b : {i.visible, i.solid, i.persistent}) s.WriteBoolean(b);
  s.WriteInteger(i.object_index);
  for (int32_t a : i.alarm) s.WriteInteger(a);
  s.WriteBoolean(i.marked_destroyed);
  s.WriteBoolean(i.marked_deactivated);
  s.WriteInteger(i.path_index);
  for (double v : {i.path_position, i.path_positionprevious, i.path_speed, i.path_scale, i.path_orientation})
    s.WriteReal(v);
  s.WriteInteger(i.path_endaction);
  s.WriteReal(i.path_xorigin);
  s.WriteReal(i.path_yorigin);
  s.WriteInteger(i.timeline_index);
  s.WriteReal(i.timeline_position);
  s.WriteReal(i.timeline_speed);
  s.WriteBoolean(i.timeline_running);
  s.WriteBoolean(i.timeline_loop);
  s.WriteString(i.creation_code);
  i.variables.SaveToStream(s);
}

// The fields are written directly, bypassing the setters, so the loaded box, direction and speeds
// are kept as stored and the observer is not called. A stream error partway through gives false,
// with the fields read so far already changed.
bool LoadFromStream(CInstance& i, CStream& s) {
  try {
    i.id = s.ReadInteger();
    i.sprite_index = s.ReadInteger();
    for (double* v : {&i.image_index, &i.image_speed, &i.image_xscale, &i.image_yscale, &i.image_angle,
                      &i.image_alpha})
      *v = s.ReadReal();
    i.image_blend = uint32_t(s.ReadInteger());
    i.mask_index = s.ReadInteger();
    for (double* v : {&i.depth, &i.x, &i.y, &i.xstart, &i.ystart, &i.xprevious, &i.yprevious, &i.direction,
                      &i.speed, &i.friction, &i.gravity_direction, &i.gravity, &i.hspeed, &i.vspeed})
      *v = s.ReadReal();
    for (int32_t* v : {&i.bbox_left, &i.bbox_right, &i.bbox_top, &i.bbox_bottom}) *v = s.ReadInteger();
    for (bool* b : {&i.visible, &i.solid, &i.persistent}) *b = s.ReadBoolean();
    i.object_index = s.ReadInteger();
    for (int32_t& a : i.alarm) a = s.ReadInteger();
    i.marked_destroyed = s.ReadBoolean();
    i.marked_deactivated = s.ReadBoolean();
    i.path_index = s.ReadInteger();
    for (double* v : {&i.path_position, &i.path_positionprevious, &i.path_speed, &i.path_scale,
                      &i.path_orientation})
      *v = s.ReadReal();
    i.path_endaction = s.ReadInteger();
    i.path_xorigin = s.ReadReal();
    i.path_yorigin = s.ReadReal();
    i.timeline_index = s.ReadInteger();
    i.timeline_position = s.ReadReal();
    i.timeline_speed = s.ReadReal();
    i.timeline_running = s.ReadBoolean();
    i.timeline_loop = s.ReadBoolean();
    i.creation_code = s.ReadString();
    return i.variables.LoadFromStream(s);
  } catch (const EStreamError&) {
    return false;
  }
}

// object_index is stored even for an unknown object. For a known object, the sprite goes through
// SetSpriteIndex, and the box is recomputed again afterwards because the mask may have changed.
void SetObjectIndex(CInstance& inst, int32_t object) {
  inst.object_index = object;
  const CObject* o = GetObject(object);
  if (!o) return;
  SetSpriteIndex(inst, o->sprite);
  inst.mask_index = o->mask;
  inst.depth = o->depth;
  inst.solid = o->solid;
  inst.visible = o->visible;
  inst.persistent = o->persistent;
  UpdateBoundingBox(inst);
}

void SetSpriteIndex(CInstance& inst, int32_t sprite) {
  inst.sprite_index = sprite;
  const CSprite* s = GetSprite(sprite);
  int32_t frames = s ? s->frame_count : 0;
  // The test is written as !(floor < frames) so that NaN is caught too. For example, index 4.5 on
  // a 4-frame sprite has floor 4, which is not below 4, so it becomes 0; with no sprite, frames is
  // 0. A negative index is left as it is.
  if (!(std::floor(inst.image_index) < frames)) inst.image_index = 0;
  UpdateBoundingBox(inst);
}

void SetMaskIndex(CInstance& inst, int32_t sprite) {
  inst.mask_index = sprite;
  UpdateBoundingBox(inst);
}

void SetXScale(CInstance& inst, double value) {
  // An unchanged value returns early, so neither the box nor the observer is touched; the other
  // box setters below do the same.
  if (value == inst.image_xscale) return;
  inst.image_xscale = value;
  UpdateBoundingBox(inst);
}

void SetYScale(CInstance& inst, double value) {
  if (value == inst.image_yscale) return;
  inst.image_yscale = value;
  UpdateBoundingBox(inst);
}

void SetImageAngle(CInstance& inst, double value) {
  if (value == inst.image_angle) return;
  inst.image_angle = value;
  UpdateBoundingBox(inst);
}

void SetPosition(CInstance& inst, double x, double y) {
  if (x == inst.x && y == inst.y) return;
  inst.x = x;
  inst.y = y;
  UpdateBoundingBox(inst);
}

// The equality test is on the raw value, so setting 360 on a direction of 0 still runs and stores
// 0 after reduction; hspeed and vspeed then follow from the new direction and the current speed.
void SetDirection(CInstance& inst, double value) {
  if (value == inst.direction) return;
  inst.direction = ReduceAngle(value);
  ComputeHspeedVspeed(inst);
}

void SetSpeed(CInstance& inst, double value) {
  if (value == inst.speed) return;
  inst.speed = value;
  ComputeHspeedVspeed(inst);
}

// Setting one component recomputes direction and speed from both: with vspeed 0, setting hspeed to
// -2 gives direction 180 and speed 2.
void SetHspeed(CInstance& inst, double value) {
  if (value == inst.hspeed) return;
  inst.hspeed = value;
  ComputeDirectionAndSpeed(inst);
}

void SetVspeed(CInstance& inst, double value) {
  if (value == inst.vspeed) return;
  inst.vspeed = value;
  ComputeDirectionAndSpeed(inst);
}

// Adds a vector to the components, subtracting the sine so that direction 90 lowers vspeed; for
// example, direction 90 with amount 2 takes 2 off vspeed.
void AddMotion(CInstance& inst, double direction, double speed) {
  Real d = Real(direction) * kDegToRad;
  inst.hspeed = double(inst.hspeed + std::cos(d) * speed);
  inst.vspeed = double(inst.vspeed - std::sin(d) * speed);
  ComputeDirectionAndSpeed(inst);
}

void ComputeDirectionAndSpeed(CInstance& inst) {
  Real h = inst.hspeed, v = inst.vspeed;
  Real dir;
  // atan2 is negated because positive vspeed points to direction 270. For example, h = 1 and v =
  // -1 give atan2 = -45, so the direction is 45; h = 1 and v = 1 give 45, so it is 360 - 45 = 315.
  if (h != 0) {
    Real a = std::atan2(v, h) / kDegToRad;
    dir = a > 0 ? 360 - a : -a;
  } else {
    // With no horizontal part, the direction is 270 for v > 0, 90 for v < 0, and 0 when standing
    // still.
    dir = v > 0 ? 270 : (v == 0 ? 0 : 90);
  }
  // The snap comes before the reduction, so a direction a hair below 360 snaps to 360 and then
  // reduces to 0.
  inst.direction = ReduceAngle(Snap(dir));
  inst.speed = Snap(std::sqrt(h * h + v * v));
}

// For example, direction 90 with speed 3: cos leaves a tiny residue that Snap clears, so hspeed
// becomes 0 and vspeed -3.
void ComputeHspeedVspeed(CInstance& inst) {
  Real d = Real(inst.direction) * kDegToRad;
  inst.hspeed = Snap(std::cos(d) * inst.speed);
  inst.vspeed = Snap(-std::sin(d) * inst.speed);
}

int32_t GetAlarm(const CInstance& inst, int32_t index) {
  // -1 for an index outside 0 .. kAlarmCount - 1.
  return index >= 0 && index < kAlarmCount ? inst.alarm[index] : -1;
}

void SetAlarm(CInstance& inst, int32_t index, int32_t steps) {
  // An index outside 0 .. kAlarmCount - 1 is ignored.
  if (index >= 0 && index < kAlarmCount) inst.alarm[index] = steps;
}

int32_t GetImageNumber(const CInstance& inst) {
  const CSprite* s = GetSprite(inst.sprite_index);
  return s ? s->frame_count : 0;
}

void SetPathPosition(CInstance& inst, double value) { inst.path_position = std::clamp(value, 0.0, 1.0); }
void SetPathPositionPrevious(CInstance& inst, double value) {
  inst.path_positionprevious = std::clamp(value, 0.0, 1.0);
}
void SetPathSpeed(CInstance& inst, double value) { inst.path_speed = value; }

// Friction moves speed toward zero by its amount and stops at zero instead of crossing it. For
// example, speed 0.3 with friction 0.5 would give -0.2, which crosses zero, so speed becomes 0; a
// speed of 0 is left alone. Gravity is then added along gravity_direction through AddMotion.
void ApplyFrictionAndGravity(CInstance& inst) {
  if (inst.friction != 0) {
    double s = inst.speed;
    double n = s > 0 ? s - inst.friction : s + inst.friction;
    if ((s > 0 && n < 0) || (s < 0 && n > 0))
      SetSpeed(inst, 0);
    else if (s != 0)
      SetSpeed(inst, n);
  }
  if (inst.gravity != 0) AddMotion(inst, inst.gravity_direction, inst.gravity);
}

namespace {

struct RPoint {
  double x, y, speed;
};

// The position at fraction t along the path, together with the path's own speed value at that
// point.
RPoint PathPoint(const CPath& p, double t) {
  RPoint r;
  p.GetPosition(t, r.x, r.y, r.speed);
  return r;
}

}  // namespace

void StartPath(CInstance& inst, int32_t path, bool relative, double speed, double scale, double orientation,
               int32_t end_action) {
  // path_index is set first, so a negative path ends any current path. An unknown path, one of no
  // length, or a negative scale leaves path_index at -1; in the scale case, the speed and position
  // have already been changed.
  inst.path_index = path;
  if (path < 0) return;
  const CPath* p = GetPath(path);
  if (!p || !(p->length > 0)) {
    inst.path_index = -1;
    return;
  }
  inst.path_speed = speed;
  // A negative speed starts at the far end, at position 1.
  inst.path_position = speed >= 0 ? 0 : 1;
  inst.path_positionprevious = inst.path_position;
  inst.path_scale = scale;
  if (scale < 0) {
    inst.path_index = -1;
    return;
  }
  inst.path_orientation = orientation;
  inst.path_endaction = end_action;
  if (!relative) {
    // Not relative: the instance jumps to the path's start, which is its far end when the speed is
    // negative.
    RPoint start = PathPoint(*p, speed >= 0 ? 0 : 1);
    SetPosition(inst, start.x, start.y);
    // The origin is where the path's first point lies, so that an open path
    // run backwards from its far end is followed where it lies as well.
    RPoint first = PathPoint(*p, 0);
    inst.path_xorigin = first.x;
    inst.path_yorigin = first.y;
    return;
  }
  // Relative: the path's first point is placed at the instance, so the path is followed from where
  // the instance stands.
  inst.path_xorigin = inst.x;
  inst.path_yorigin = inst.y;
}

// Returns true only on a step that reaches or passes an end. The position advances by path_speed
// times the point's speed over 100, divided by scale times length; for example, speed 4, point
// speed 100, scale 1 and length 200 advance it by 0.02 per step.
bool StepPath(CInstance& inst) {
  if (inst.path_index < 0) return false;
  const CPath* p = GetPath(inst.path_index);
  if (!p || !(p->length > 0) || inst.path_speed == 0) return false;
  Real o = Real(inst.path_orientation) * kDegToRad;
  Real c = std::cos(o), s = std::sin(o);
  RPoint here = PathPoint(*p, inst.path_position);
  // A scale of 0 would divide by zero: such a path does not advance, and its
  // points all fall on the origin.
  if (inst.path_scale != 0)
    inst.path_position =
        double(inst.path_position + Real(inst.path_speed) * (here.speed / (100 * Real(inst.path_scale))) / p->length);
  bool at_end = false;
  const bool far_end = inst.path_position >= 1;
  if (far_end || inst.path_position <= 0) {
    at_end = true;
    switch (inst.path_endaction) {
      case 1:
        // Wraps to the other end, keeping the overshoot: 1.03 becomes 0.03.
        inst.path_position += far_end ? -1 : 1;
        break;
      case 2: {
        // The origin moves by the rotated and scaled offset from the first point to the last, so
        // the next lap starts where this one ended.
        RPoint first = PathPoint(*p, 0), last = PathPoint(*p, 1);
        Real dx = last.x - first.x, dy = last.y - first.y;
        Real ox = (c * dx + s * dy) * inst.path_scale, oy = (c * dy - s * dx) * inst.path_scale;
        inst.path_xorigin = double(inst.path_xorigin + (far_end ? ox : -ox));
        inst.path_yorigin = double(inst.path_yorigin + (far_end ? oy : -oy));
        inst.path_position += far_end ? -1 : 1;
        break;
      }
      case 3:
        if (far_end) {
          // Reflects the overshoot back in and points the speed inward: 1.03 becomes 0.97 with a
          // negative speed, and -0.02 becomes 0.02 with a positive speed.
          inst.path_position = 2 - inst.path_position;
          inst.path_speed = -std::fabs(inst.path_speed);
        } else {
          inst.path_position = -inst.path_position;
          inst.path_speed = std::fabs(inst.path_speed);
        }
        break;
      default:
        // Stopping leaves the instance on the end it reached.
        inst.path_index = -1;
        inst.path_position = far_end ? 1 : 0;
        break;
    }
  }
  // The new place is the path point taken relative to the first point, rotated by the orientation,
  // scaled, and moved to the origin.
  RPoint at = PathPoint(*p, inst.path_position), first = PathPoint(*p, 0);
  Real px = Real(at.x) - first.x, py = Real(at.y) - first.y;
  double nx = double((c * px + s * py) * inst.path_scale + inst.path_xorigin);
  double ny = double((c * py - s * px) * inst.path_scale + inst.path_yorigin);
  // Setting both components and then zeroing speed leaves the direction pointing along this step's
  // movement, with speed, hspeed and vspeed ending at 0, so the path alone moves the instance.
  SetHspeed(inst, nx - inst.x);
  SetVspeed(inst, ny - inst.y);
  SetSpeed(inst, 0);
  // The position is set last, which recomputes the box at the new place.
  SetPosition(inst, nx, ny);
  return at_end;
}

// The mask wins whenever it is 0 or more, even when sprite_index is -1.
int32_t CollisionSprite(const CInstance& inst) { return inst.mask_index >= 0 ? inst.mask_index : inst.sprite_index; }

// Without a collision sprite, every edge becomes kNoBox. Unrotated, each sprite box edge is taken
// relative to the origin, scaled and moved to x, y; the right and bottom edges use R + 1 and then
// subtract 1 so that the box covers whole pixels. For example, L = 0, R = 15, origin 8, xscale 2
// and x = 100 give left 84 and right (16 - 8) * 2 + 99 = 115. A negative scale flips the edges,
// and the swap puts them back in order.
void UpdateBoundingBox(CInstance& inst) {
  const CSprite* sprite = CollisionSpriteOf(inst);
  if (!sprite) {
    inst.bbox_left = inst.bbox_top = inst.bbox_right = inst.bbox_bottom = kNoBox;
  } else {
    const Real L = sprite->bbox.left, T = sprite->bbox.top, R = sprite->bbox.right, B = sprite->bbox.bottom;
    const Real ox = sprite->xorigin, oy = sprite->yorigin;
    const Real xs = inst.image_xscale, ys = inst.image_yscale, x = inst.x, y = inst.y;
    int32_t left, top, right, bottom;
    if (inst.image_angle == 0) {
      left = RoundToInt((L - ox) * xs + x);
      right = RoundToInt((R - ox + 1) * xs + x - 1);
      if (right < left) std::swap(left, right);
      top = RoundToInt((T - oy) * ys + y);
      bottom = RoundToInt((B - oy + 1) * ys + y - 1);
      if (bottom < top) std::swap(top, bottom);
    } else {
      // Rotated: the box is the extent of the four corners of the scaled rectangle, each product
      // term taking its minimum or maximum over the corners.
      Real x1 = (std::min(L, R) - ox) * xs, x2 = (std::max(L, R) - ox + 1) * xs - 1;
      Real y1 = (std::min(T, B) - oy) * ys, y2 = (std::max(T, B) - oy + 1) * ys - 1;
      Real a = Real(inst.image_angle) * kDegToRad;
      Real c = std::cos(a), s = std::sin(a);
      left = RoundToInt(std::min(c * x1, c * x2) + std::min(s * y1, s * y2) + x);
      right = RoundToInt(std::max(c * x1, c * x2) + std::max(s * y1, s * y2) + x);
      top = RoundToInt(std::min(c * y1, c * y2) - std::max(s * x1, s * x2) + y);
      bottom = RoundToInt(std::max(c * y1, c * y2) - std::min(s * x1, s * x2) + y);
    }
    inst.bbox_left = left;
    inst.bbox_top = top;
    inst.bbox_right = right;
    inst.bbox_bottom = bottom;
  }
  // Runs after every recomputation, including the no-sprite case.
  if (bbox_observer) bbox_observer(inst);
}

bool CollidesWithPoint(const CInstance& inst, bool precise, double x, double y) {
  if (inst.marked_destroyed) return false;
  // A half-open test like BoxMeetsRectangle: a box of 10 .. 19 contains x = 19.9 but not x = 20.
  if (!(inst.bbox_left <= x && x < double(inst.bbox_right) + 1 && inst.bbox_top <= y &&
        y < double(inst.bbox_bottom) + 1))
    return false;
  if (!precise) return true;
  return SpriteCollidesWithPoint(CollisionSpriteOf(inst), PlacementOf(inst), RoundToInt(x), RoundToInt(y));
}

bool CollidesWithRectangle(const CInstance& inst, bool precise, double x1, double y1, double x2, double y2) {
  if (inst.marked_destroyed) return false;
  // The corners may come in any order; they are sorted before the box test and rounded to pixels
  // for the precise test.
  double minx = std::min(x1, x2), maxx = std::max(x1, x2), miny = std::min(y1, y2), maxy = std::max(y1, y2);
  if (!BoxMeetsRectangle(inst, minx, miny, maxx, maxy)) return false;
  if (!precise) return true;
  return SpriteCollidesWithRectangle(CollisionSpriteOf(inst), PlacementOf(inst),
                                     {RoundToInt(minx), RoundToInt(miny), RoundToInt(maxx), RoundToInt(maxy)});
}

bool CollidesWithEllipse(const CInstance& inst, bool precise, double x1, double y1, double x2, double y2) {
  if (inst.marked_destroyed) return false;
  double minx = std::min(x1, x2), maxx = std::max(x1, x2), miny = std::min(y1, y2), maxy = std::max(y1, y2);
  if (!BoxMeetsRectangle(inst, minx, miny, maxx, maxy)) return false;
  // The ellipse is rounded to whole pixels; a zero width or height falls back to the rectangle
  // test, which also keeps PointInEllipse from dividing by zero.
  const int32_t l = RoundToInt(minx), t = RoundToInt(miny), r = RoundToInt(maxx), b = RoundToInt(maxy);
  if (l == r || t == b) return CollidesWithRectangle(inst, precise, x1, y1, x2, y2);
  const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  const double L = inst.bbox_left, T = inst.bbox_top, R = inst.bbox_right, B = inst.bbox_bottom;
  // The ellipse meets the box when its centre lies within the box's span on either axis, or when
  // any box corner lies inside it.
  bool meets = (cx >= L && cx <= R) || (cy >= T && cy <= B) || PointInEllipse(L, T, l, t, r, b) ||
               PointInEllipse(L, B, l, t, r, b) || PointInEllipse(R, T, l, t, r, b) ||
               PointInEllipse(R, B, l, t, r, b);
  if (!meets) return false;
  if (!precise) return true;
  return SpriteCollidesWithEllipse(CollisionSpriteOf(inst), PlacementOf(inst), {l, t, r, b});
}

bool CollidesWithLine(const CInstance& inst, bool precise, double x1, double y1, double x2, double y2) {
  if (inst.marked_destroyed) return false;
  if (!BoxMeetsRectangle(inst, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)))
    return false;
  // The ends are ordered by x, then the segment is clipped to the box's x range [left, right + 1].
  // The box test already places a vertical segment inside that range, so neither clip divides by a
  // zero width.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const double left = inst.bbox_left, right1 = double(inst.bbox_right) + 1;
  if (x1 < left) {
    y1 = y1 + (left - x1) * (y2 - y1) / (x2 - x1);
    x1 = left;
  }
  if (x2 > right1) {
    y2 = y2 + (y2 - y1) * (right1 - x2) / (x2 - x1);
    x2 = right1;
  }
  const double top = inst.bbox_top, bottom1 = double(inst.bbox_bottom) + 1;
  // After clipping, the segment misses when both ends lie above the top, or both lie at or below
  // bottom + 1.
  if ((y1 < top && y2 < top) || (y1 >= bottom1 && y2 >= bottom1)) return false;
  if (!precise) return true;
  return SpriteCollidesWithLine(CollisionSpriteOf(inst), PlacementOf(inst), RoundToInt(x1), RoundToInt(y1),
                                RoundToInt(x2), RoundToInt(y2));
}

bool CollidesWithInstance(const CInstance& a, const CInstance& b, bool precise) {
  // An instance never collides with itself.
  if (&a == &b || a.marked_destroyed || b.marked_destroyed) return false;
  // Compared in 64 bits, so right + 1 cannot overflow at the int32 limit.
  if (int64_t(b.bbox_left) >= int64_t(a.bbox_right) + 1 || int64_t(a.bbox_left) >= int64_t(b.bbox_right) + 1 ||
      int64_t(b.bbox_top) >= int64_t(a.bbox_bottom) + 1 || int64_t(a.bbox_top) >= int64_t(b.bbox_bottom) + 1)
    return false;
  if (!precise) return true;
  const CSprite* sa = CollisionSpriteOf(a);
  const CSprite* sb = CollisionSpriteOf(b);
  // A precise test needs both collision sprites to have a frame, and gives false otherwise even
  // when the boxes meet.
  if (!Testable(sa) || !Testable(sb)) return false;
  return SpriteCollidesWithSprite(sa, PlacementOf(a), sb, PlacementOf(b));
}

// Replaces any earlier observer; null removes it.
void SetBoundingBoxObserver(TBoundingBoxObserver observer) { bbox_observer = observer; }

}  // namespace Instance
