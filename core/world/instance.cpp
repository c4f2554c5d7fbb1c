#include "core/world/instance.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "base/rounding.h"
#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "core/resources/path.h"
#include "core/resources/path_table.h"
#include "base/saved_form.h"
#include "core/resources/sprite.h"
#include "core/world/box_tests.h"
#include "core/world/sprite_collision.h"
#include "platform/memory/lanes.h"
#include "core/resources/sprite_table.h"
#include "base/stream.h"

namespace {

using Real = long double;
constexpr Real kPi = 3.14159265358979323846264338327950288L;
constexpr Real kDegToRad = kPi / 180;
constexpr int32_t kNoBox = -100000;

// What is told of instances as they change: set as rooms become current
// (the collision grid's observer, the note of a room to sweep), so a reset
// of the game reaches it through the game loop, not on its own.
struct RInstanceWatch {
  CInstance::TBoundingBoxObserver box_observer = nullptr;
  CInstance::TIdObserver id_observer = nullptr;
  CInstance::TDestroyObserver destroy_observer = nullptr;
  // Only ever rises: rooms compare it with the count they last heard.
  uint64_t destroyed_marks = 0;
  // Starts set: the first step of any state sweeps.
  bool destroyed_noted = true;
  bool deactivation_copied = false;
};

RInstanceWatch g_instance_watch;

// Reduces an angle into [0, 360).
double ReduceAngle(Real value) {
  double d = double(value - std::floor(value / 360) * 360);
  // A tiny negative value reduces to 360 - tiny, which a double may round up.
  return (d >= 360 || !(d >= 0)) ? 0.0 : d;
}

// RoundToInt32Clamped without the library call, which dominated moving
// many instances: adding and taking away 2^63 rounds a value below 2^62 in
// magnitude to an integer exactly once, in the processor's rounding (halves
// to even), as nearbyintl does.
int32_t RoundEdge(Real v) {
  constexpr Real kTwoTo63 = 9223372036854775808.0L, kTwoTo62 = 4611686018427387904.0L;
  Real r;
  if (v >= 0 && v < kTwoTo62)
    r = (v + kTwoTo63) - kTwoTo63;
  else if (v < 0 && v > -kTwoTo62)
    r = (v - kTwoTo63) + kTwoTo63;
  else
    return RoundToInt32Clamped(v);
  if (r < -2147483648.0L) return INT32_MIN;
  if (r >= 2147483648.0L) return INT32_MAX;
  return int32_t(double(r));
}

// Whole offsets and positions within this bound sum well inside an int32_t.
constexpr double kWholeLimit = 1 << 29;

// The whole offset n plus the position v, rounded to an integer (halves to
// even) as RoundEdge rounds the long double sum. Only when the double sum is
// exact (its rounding error, found as in the two-sum method, is nil): the
// long double sum is then exact too, and both round the same value. False
// otherwise, NaN included.
bool RoundedWholeSum(int32_t n, double v, int32_t& out) {
  if (!(v >= -kWholeLimit && v <= kWholeLimit)) return false;
  const double a = n, s = a + v, vb = s - a;
  if ((a - (s - vb)) + (v - vb) != 0) return false;
  constexpr double kTwoTo52 = 4503599627370496.0;
  out = int32_t(s >= 0 ? (s + kTwoTo52) - kTwoTo52 : (s - kTwoTo52) + kTwoTo52);
  return true;
}

// The position rounded (halves to even), when every whole offset within
// kWholeLimit added to it rounds to that offset plus it: the position lies
// within kWholeLimit and clearly less than a half from its nearest integer,
// so no sum, exact or rounded in long double (off by far less than the
// margin), comes near a tie. Then one rounding serves every edge of a box.
bool RoundedClearOfHalf(double v, int32_t& out) {
  if (!(v >= -kWholeLimit && v <= kWholeLimit)) return false;
  constexpr double kTwoTo52 = 4503599627370496.0, kNearHalf = 0.5 - 1.0 / (1 << 30);
  const double r = v >= 0 ? (v + kTwoTo52) - kTwoTo52 : (v - kTwoTo52) + kTwoTo52;
  // Exact: r is the integer nearest v.
  if (!(std::fabs(v - r) < kNearHalf)) return false;
  out = int32_t(r);
  return true;
}

const CSprite* CollisionSpriteOf(const CInstance& inst) { return GetSprite(inst.CollisionSprite()); }

bool Testable(const CSprite* s) { return s && s->frame_count > 0; }

// Where an instance stands for a test between two instances: its own place
// or the one a place query tries, and its box there.
struct RStand {
  double x, y;
  RBoundingBox box;
};

RSpritePlacement PlacementOf(const CInstance& inst, const RStand& at) {
  RSpritePlacement p;
  p.frame = FloorCoordinate(inst.image_index);
  p.box = at.box;
  p.x = RoundCoordinate(at.x);
  p.y = RoundCoordinate(at.y);
  p.xscale = inst.image_xscale;
  p.yscale = inst.image_yscale;
  p.angle = inst.image_angle;
  return p;
}

RSpritePlacement PlacementOf(const CInstance& inst) { return PlacementOf(inst, {inst.x, inst.y, inst.BoundingBox()}); }

// Two distinct instances, neither destroyed, standing where given.
bool InstancesCollide(const CInstance& a, const RStand& as, const CInstance& b, const RStand& bs, bool precise) {
  const RBoundingBox &ab = as.box, &bb = bs.box;
  if (int64_t(bb.left) >= int64_t(ab.right) + 1 || int64_t(ab.left) >= int64_t(bb.right) + 1 ||
      int64_t(bb.top) >= int64_t(ab.bottom) + 1 || int64_t(ab.top) >= int64_t(bb.bottom) + 1)
    return false;
  if (!precise) return true;
  const CSprite* sa = CollisionSpriteOf(a);
  const CSprite* sb = CollisionSpriteOf(b);
  if (!Testable(sa) || !Testable(sb)) return false;
  return SpriteCollidesWithSprite(sa, PlacementOf(a, as), sb, PlacementOf(b, bs));
}

// Within 0.0001 of an integer: that integer (halves to even).
double Snap(long double value) {
  Real r = std::rintl(value);
  return double(std::fabs(value - r) < 0.0001L ? r : value);
}

struct RPoint {
  double x, y, speed;
};

RPoint PathPoint(const CPath& p, double t) {
  RPoint r;
  p.GetPosition(t, r.x, r.y, r.speed);
  return r;
}

}  // namespace

CInstance::CInstance(int32_t id_, double x_, double y_, int32_t object_index_)
    : CScriptInstance(id_), x(x_), y(y_), xprevious(x_), yprevious(y_), object_index(object_index_), xstart(x_),
      ystart(y_) {}

std::unique_ptr<CInstance> CInstance::Create(int32_t id, double x, double y, int32_t object) {
  auto inst = std::make_unique<CInstance>(id, x, y, object);
  inst->SetObjectIndex(object);
  // The defaults win over what taking the sprite touched.
  inst->image_index = 0;
  inst->image_speed = 1;
  inst->image_xscale = 1;
  inst->image_yscale = 1;
  inst->image_angle = 0;
  inst->image_alpha = 1;
  inst->image_blend = 0xFFFFFF;
  inst->UpdateBoundingBox();
  return inst;
}

void CInstance::Assign(const CInstance& from) {
  const int32_t old_id = id;
  id = from.id;
  sprite_index = from.sprite_index;
  image_index = from.image_index;
  image_speed = from.image_speed;
  image_xscale = from.image_xscale;
  image_yscale = from.image_yscale;
  image_angle = from.image_angle;
  image_alpha = from.image_alpha;
  image_blend = from.image_blend;
  mask_index = from.mask_index;
  depth = from.depth;
  x = from.x;
  y = from.y;
  xstart = from.xstart;
  ystart = from.ystart;
  xprevious = from.xprevious;
  yprevious = from.yprevious;
  direction = from.direction;
  speed = from.speed;
  friction = from.friction;
  gravity_direction = from.gravity_direction;
  gravity = from.gravity;
  hspeed = from.hspeed;
  vspeed = from.vspeed;
  bbox_ = from.BoundingBox();
  box_stale_ = false;
  box_from_shape_ = from.box_from_shape_;
  box_shape_ = from.box_shape_;
  visible = from.visible;
  solid = from.solid;
  persistent = from.persistent;
  object_index = from.object_index;
  std::copy(std::begin(from.alarm), std::end(from.alarm), std::begin(alarm));
  variables.Assign(from.variables);
  marked_destroyed = from.marked_destroyed;
  if (marked_destroyed) NoteDestroyedInstances();
  marked_deactivated = from.marked_deactivated;
  if (marked_deactivated) g_instance_watch.deactivation_copied = true;
  path_index = from.path_index;
  path_position = from.path_position;
  path_positionprevious = from.path_positionprevious;
  path_speed = from.path_speed;
  path_scale = from.path_scale;
  path_orientation = from.path_orientation;
  path_endaction = from.path_endaction;
  path_xorigin = from.path_xorigin;
  path_yorigin = from.path_yorigin;
  timeline_index = from.timeline_index;
  timeline_position = from.timeline_position;
  timeline_speed = from.timeline_speed;
  timeline_running = from.timeline_running;
  timeline_loop = from.timeline_loop;
  creation_code = from.creation_code;
  if (g_instance_watch.box_observer) g_instance_watch.box_observer(*this);
  if (id != old_id && g_instance_watch.id_observer) g_instance_watch.id_observer(*this, old_id);
}

template <class IO>
void Transfer(IO& io, CInstance& i) {
  io.Integer(i.id);
  io.Integer(i.sprite_index);
  for (double* v : {&i.image_index, &i.image_speed, &i.image_xscale, &i.image_yscale, &i.image_angle, &i.image_alpha})
    io.Real(*v);
  io.Integer(i.image_blend);
  io.Integer(i.mask_index);
  for (double* v : {&i.depth, &i.x, &i.y, &i.xstart, &i.ystart, &i.xprevious, &i.yprevious, &i.direction, &i.speed,
                    &i.friction, &i.gravity_direction, &i.gravity, &i.hspeed, &i.vspeed})
    io.Real(*v);
  // Right before top: the order of the stored form.
  i.BoundingBox();
  for (int32_t* v : {&i.bbox_.left, &i.bbox_.right, &i.bbox_.top, &i.bbox_.bottom}) io.Integer(*v);
  i.box_stale_ = false;
  if constexpr (IO::kReading) i.box_from_shape_ = false;
  for (bool* b : {&i.visible, &i.solid, &i.persistent}) io.Boolean(*b);
  io.Integer(i.object_index);
  for (int32_t& a : i.alarm) io.Integer(a);
  io.Boolean(i.marked_destroyed);
  io.Boolean(i.marked_deactivated);
  io.Integer(i.path_index);
  for (double* v : {&i.path_position, &i.path_positionprevious, &i.path_speed, &i.path_scale, &i.path_orientation})
    io.Real(*v);
  io.Integer(i.path_endaction);
  io.Real(i.path_xorigin);
  io.Real(i.path_yorigin);
  io.Integer(i.timeline_index);
  io.Real(i.timeline_position);
  io.Real(i.timeline_speed);
  io.Boolean(i.timeline_running);
  io.Boolean(i.timeline_loop);
  io.String(i.creation_code);
  io.Nested(i.variables);
}

template void Transfer(CSavedFormWriter& io, CInstance& i);
template void Transfer(CSavedFormReader& io, CInstance& i);

// The writer only reads the fields it is handed.
void CInstance::SaveToStream(CStream& s) const {
  CSavedFormWriter io(s);
  Transfer(io, const_cast<CInstance&>(*this));
}

bool CInstance::LoadFromStream(CStream& s) {
  try {
    CSavedFormReader io(s);
    Transfer(io, *this);
    if (marked_destroyed) NoteDestroyedInstances();
    if (marked_deactivated) g_instance_watch.deactivation_copied = true;
    if (g_instance_watch.box_observer) g_instance_watch.box_observer(*this);
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

void CInstance::SetObjectIndex(int32_t object) {
  object_index = object;
  // The broad phase keeps instances by object: it hears of the change even
  // when no change of the box is told (the box was out of date already, or
  // nothing of it changes).
  const bool told = !box_stale_;
  if (const CObject* o = GetObject(object)) {
    SetSpriteIndex(o->sprite);
    mask_index = o->mask;
    depth = o->depth;
    solid = o->solid;
    visible = o->visible;
    persistent = o->persistent;
    MarkBoxStale();
    if (told) return;
  }
  if (g_instance_watch.box_observer) g_instance_watch.box_observer(*this);
}

void CInstance::SetSpriteIndex(int32_t sprite) {
  sprite_index = sprite;
  const CSprite* s = GetSprite(sprite);
  int32_t frames = s ? s->frame_count : 0;
  if (!(std::floor(image_index) < frames)) image_index = 0;
  MarkBoxStale();
}

void CInstance::SetMaskIndex(int32_t sprite) {
  mask_index = sprite;
  MarkBoxStale();
}

void CInstance::SetXScale(double value) {
  if (value == image_xscale) return;
  image_xscale = value;
  MarkBoxStale();
}

void CInstance::SetYScale(double value) {
  if (value == image_yscale) return;
  image_yscale = value;
  MarkBoxStale();
}

void CInstance::SetImageAngle(double value) {
  if (value == image_angle) return;
  image_angle = value;
  MarkBoxStale();
}

void CInstance::SetPosition(double new_x, double new_y) {
  if (new_x == x && new_y == y) return;
  x = new_x;
  y = new_y;
  MarkBoxStale();
}

void CInstance::SetDirection(double value) {
  if (value == direction) return;
  direction = ReduceAngle(value);
  ComputeHspeedVspeed();
}

void CInstance::SetSpeed(double value) {
  if (value == speed) return;
  speed = value;
  ComputeHspeedVspeed();
}

void CInstance::SetHspeed(double value) {
  if (value == hspeed) return;
  hspeed = value;
  ComputeDirectionAndSpeed();
}

void CInstance::SetVspeed(double value) {
  if (value == vspeed) return;
  vspeed = value;
  ComputeDirectionAndSpeed();
}

void CInstance::AddMotion(double dir, double amount) {
  Real d = Real(dir) * kDegToRad;
  hspeed = double(hspeed + std::cos(d) * amount);
  vspeed = double(vspeed - std::sin(d) * amount);
  ComputeDirectionAndSpeed();
}

void CInstance::ComputeDirectionAndSpeed() {
  Real h = hspeed, v = vspeed;
  Real dir;
  if (h != 0) {
    Real a = std::atan2(v, h) / kDegToRad;
    dir = a > 0 ? 360 - a : -a;
  } else {
    dir = v > 0 ? 270 : (v == 0 ? 0 : 90);
  }
  direction = ReduceAngle(Snap(dir));
  speed = Snap(std::sqrt(h * h + v * v));
}

void CInstance::ComputeHspeedVspeed() {
  Real d = Real(direction) * kDegToRad;
  hspeed = Snap(std::cos(d) * speed);
  vspeed = Snap(-std::sin(d) * speed);
}

int32_t CInstance::GetAlarm(int32_t index) const { return index >= 0 && index < kAlarmCount ? alarm[index] : -1; }

void CInstance::SetAlarm(int32_t index, int32_t steps) {
  if (index >= 0 && index < kAlarmCount) alarm[index] = steps;
}

int32_t CInstance::GetImageNumber() const {
  const CSprite* s = GetSprite(sprite_index);
  return s ? s->frame_count : 0;
}

void CInstance::SetPathPosition(double value) { path_position = std::clamp(value, 0.0, 1.0); }
void CInstance::SetPathPositionPrevious(double value) { path_positionprevious = std::clamp(value, 0.0, 1.0); }
void CInstance::SetPathSpeed(double value) { path_speed = value; }

void CInstance::ApplyFrictionAndGravity() {
  if (friction != 0) {
    double s = speed;
    double n = s > 0 ? s - friction : s + friction;
    if ((s > 0 && n < 0) || (s < 0 && n > 0))
      SetSpeed(0);
    else if (s != 0)
      SetSpeed(n);
  }
  if (gravity != 0) AddMotion(gravity_direction, gravity);
}

void CInstance::StartPath(int32_t path, bool relative, double along, double scale, double orientation,
                          int32_t end_action) {
  path_index = path;
  if (path < 0) return;
  const CPath* p = GetPath(path);
  if (!p || !(p->length > 0)) {
    path_index = -1;
    return;
  }
  path_speed = along;
  path_position = along >= 0 ? 0 : 1;
  path_positionprevious = path_position;
  path_scale = scale;
  if (scale < 0) {
    path_index = -1;
    return;
  }
  path_orientation = orientation;
  path_endaction = end_action;
  if (!relative) {
    RPoint start = PathPoint(*p, along >= 0 ? 0 : 1);
    SetPosition(start.x, start.y);
    // The origin is where the path's first point lies, so that an open path
    // run backwards from its far end is followed where it lies as well.
    RPoint first = PathPoint(*p, 0);
    path_xorigin = first.x;
    path_yorigin = first.y;
    return;
  }
  path_xorigin = x;
  path_yorigin = y;
}

bool CInstance::StepPath() {
  if (path_index < 0) return false;
  const CPath* p = GetPath(path_index);
  if (!p || !(p->length > 0) || path_speed == 0) return false;
  Real o = Real(path_orientation) * kDegToRad;
  Real c = std::cos(o), s = std::sin(o);
  RPoint here = PathPoint(*p, path_position);
  // A scale of 0 would divide by zero: such a path does not advance, and its
  // points all fall on the origin.
  if (path_scale != 0)
    path_position = double(path_position + Real(path_speed) * (here.speed / (100 * Real(path_scale))) / p->length);
  bool at_end = false;
  const bool far_end = path_position >= 1;
  if (far_end || path_position <= 0) {
    at_end = true;
    switch (path_endaction) {
      case 1:
        path_position += far_end ? -1 : 1;
        break;
      case 2: {
        RPoint first = PathPoint(*p, 0), last = PathPoint(*p, 1);
        Real dx = last.x - first.x, dy = last.y - first.y;
        Real ox = (c * dx + s * dy) * path_scale, oy = (c * dy - s * dx) * path_scale;
        path_xorigin = double(path_xorigin + (far_end ? ox : -ox));
        path_yorigin = double(path_yorigin + (far_end ? oy : -oy));
        path_position += far_end ? -1 : 1;
        break;
      }
      case 3:
        if (far_end) {
          path_position = 2 - path_position;
          path_speed = -std::fabs(path_speed);
        } else {
          path_position = -path_position;
          path_speed = std::fabs(path_speed);
        }
        break;
      default:
        // Stopping leaves the instance on the end it reached.
        path_index = -1;
        path_position = far_end ? 1 : 0;
        break;
    }
  }
  RPoint at = PathPoint(*p, path_position), first = PathPoint(*p, 0);
  Real px = Real(at.x) - first.x, py = Real(at.y) - first.y;
  double nx = double((c * px + s * py) * path_scale + path_xorigin);
  double ny = double((c * py - s * px) * path_scale + path_yorigin);
  SetHspeed(nx - x);
  SetVspeed(ny - y);
  SetSpeed(0);
  SetPosition(nx, ny);
  return at_end;
}

int32_t CInstance::CollisionSprite() const { return mask_index >= 0 ? mask_index : sprite_index; }

bool CInstance::TakeBoxShape() {
  RBoxShape& b = box_shape_;
  const CSprite* found = CollisionSpriteOf(*this);
  if (!found) {
    const bool changed = b.sprite != nullptr;
    b.sprite = nullptr;
    return changed;
  }
  const CSprite& sprite = *found;
  if (b.sprite == &sprite && b.left == sprite.bbox.left && b.top == sprite.bbox.top &&
      b.right == sprite.bbox.right && b.bottom == sprite.bbox.bottom && b.xorigin == sprite.xorigin &&
      b.yorigin == sprite.yorigin && b.xscale == image_xscale && b.yscale == image_yscale && b.angle == image_angle)
    return false;
  b = RBoxShape{};
  b.sprite = &sprite;
  b.left = sprite.bbox.left;
  b.top = sprite.bbox.top;
  b.right = sprite.bbox.right;
  b.bottom = sprite.bbox.bottom;
  b.xorigin = sprite.xorigin;
  b.yorigin = sprite.yorigin;
  b.xscale = image_xscale;
  b.yscale = image_yscale;
  b.angle = image_angle;
  const Real L = sprite.bbox.left, T = sprite.bbox.top, R = sprite.bbox.right, B = sprite.bbox.bottom;
  const Real ox = sprite.xorigin, oy = sprite.yorigin;
  const Real xs = image_xscale, ys = image_yscale;
  if (image_angle == 0) {
    b.offset_left = (L - ox) * xs;
    b.offset_right = (R - ox + 1) * xs;
    b.offset_top = (T - oy) * ys;
    b.offset_bottom = (B - oy + 1) * ys;
    auto small_whole = [](Real v) { return std::fabs(v) <= kWholeLimit && v == std::floor(v); };
    b.whole = small_whole(b.offset_left) && small_whole(b.offset_right) && small_whole(b.offset_top) &&
              small_whole(b.offset_bottom);
    if (b.whole) {
      b.whole_left = int32_t(b.offset_left);
      b.whole_right = int32_t(b.offset_right) - 1;
      b.whole_top = int32_t(b.offset_top);
      b.whole_bottom = int32_t(b.offset_bottom) - 1;
    }
  } else {
    Real x1 = (std::min(L, R) - ox) * xs, x2 = (std::max(L, R) - ox + 1) * xs - 1;
    Real y1 = (std::min(T, B) - oy) * ys, y2 = (std::max(T, B) - oy + 1) * ys - 1;
    Real a = Real(image_angle) * kDegToRad;
    Real c = std::cos(a), s = std::sin(a);
    b.offset_left = std::min(c * x1, c * x2) + std::min(s * y1, s * y2);
    b.offset_right = std::max(c * x1, c * x2) + std::max(s * y1, s * y2);
    b.offset_top = std::min(c * y1, c * y2) - std::max(s * x1, s * x2);
    b.offset_bottom = std::max(c * y1, c * y2) - std::min(s * x1, s * x2);
  }
  return true;
}

void CInstance::UpdateBoundingBox() {
  MarkBoxStale();
  RefreshBoundingBox();
}

// Out of date until read. The broad phase is told only when the box was
// current, once for a burst of changes.
void CInstance::MarkBoxStale() {
  TakeBoxShape();
  if (box_stale_) return;
  box_stale_ = true;
  if (g_instance_watch.box_observer) g_instance_watch.box_observer(*this);
}

// Defined before the refresh, which every move's box goes through once, so
// that it can be inlined there.
RBoundingBox CInstance::BoxFromShape(const RBoxShape& b, double x, double y) {
  if (!b.sprite) return {kNoBox, kNoBox, kNoBox, kNoBox};
  int32_t left, top, right, bottom, rx, ry;
  if (b.whole && RoundedClearOfHalf(x, rx) && RoundedClearOfHalf(y, ry)) {
    left = b.whole_left + rx;
    right = b.whole_right + rx;
    top = b.whole_top + ry;
    bottom = b.whole_bottom + ry;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
  } else if (b.whole && RoundedWholeSum(b.whole_left, x, left) && RoundedWholeSum(b.whole_right, x, right) &&
      RoundedWholeSum(b.whole_top, y, top) && RoundedWholeSum(b.whole_bottom, y, bottom)) {
    // Whole offsets (an unrotated box at a whole scale): double sums serve
    // where they are exact, without long double arithmetic.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
  } else {
    WorkOutBox(b, x, y, left, top, right, bottom);
  }
  return {left, top, right, bottom};
}

// The box for the shape taken by the last setter: what that setter would
// have worked out, whatever changed in the sprites since. It is stored in
// one piece: a reader right after it (the broad phase) loads it whole, which
// the processor serves from the store only when the store was whole.
void CInstance::RefreshBoundingBox() const {
  box_stale_ = false;
  box_from_shape_ = true;
  const RBoundingBox box = BoxFromShape(box_shape_, x, y);
  static_assert(sizeof(RBoundingBox) == 16, "a box is its four edges, in order");
  if constexpr (std::endian::native == std::endian::little)
    platform::StoreWhole16(&bbox_, uint32_t(box.left) | uint64_t(uint32_t(box.top)) << 32,
                           uint32_t(box.right) | uint64_t(uint32_t(box.bottom)) << 32);
  else
    bbox_ = box;
}

RBoundingBox CInstance::BoundingBoxAt(double at_x, double at_y) {
  // The test a move makes: to where it stands, it changes nothing.
  if (at_x == x && at_y == y) return BoundingBox();
  // The way back leaves the box at (x, y) to be worked out from the shape
  // taken now, which differs from the box held only when the shape changed
  // or the box held was copied or loaded.
  if ((TakeBoxShape() || !box_from_shape_) && !box_stale_) {
    box_stale_ = true;
    if (g_instance_watch.box_observer) g_instance_watch.box_observer(*this);
  }
  return BoxFromShape(box_shape_, at_x, at_y);
}

// The edges from the shape's offsets in long double arithmetic, rounded.
void CInstance::WorkOutBox(const RBoxShape& b, double x, double y, int32_t& left, int32_t& top, int32_t& right,
                           int32_t& bottom) {
  const Real px = x, py = y;
  if (b.angle == 0) {
    left = RoundEdge(b.offset_left + px);
    right = RoundEdge(b.offset_right + px - 1);
    if (right < left) std::swap(left, right);
    top = RoundEdge(b.offset_top + py);
    bottom = RoundEdge(b.offset_bottom + py - 1);
    if (bottom < top) std::swap(top, bottom);
  } else {
    left = RoundEdge(b.offset_left + px);
    right = RoundEdge(b.offset_right + px);
    top = RoundEdge(b.offset_top + py);
    bottom = RoundEdge(b.offset_bottom + py);
  }
}

bool CInstance::CollidesWithPoint(bool precise, double px, double py) const {
  if (marked_destroyed) return false;
  const RBoundingBox& b = BoundingBox();
  if (!(b.left <= px && px < double(b.right) + 1 && b.top <= py && py < double(b.bottom) + 1))
    return false;
  if (!precise) return true;
  return SpriteCollidesWithPoint(CollisionSpriteOf(*this), PlacementOf(*this), RoundCoordinate(px), RoundCoordinate(py));
}

bool CInstance::CollidesWithRectangle(bool precise, double x1, double y1, double x2, double y2) const {
  return CollidesWithRectangle(precise, RRectangleQuery(x1, y1, x2, y2));
}

// Most instances are unscaled and unturned: their mask is placed by whole
// offsets, and the test goes straight to the frame's mask, in its own
// pixels, without the general placement.
bool CInstance::CollidesWithRectangle(bool precise, const RRectangleQuery& rect) const {
  if (marked_destroyed) return false;
  const RBoundingBox& box = BoundingBox();
  if (!rect.Meets(box)) return false;
  if (!precise) return true;
  const CSprite* sprite = CollisionSpriteOf(*this);
  if (!Testable(sprite)) return false;
  if (image_angle == 0 && image_xscale == 1 && image_yscale == 1) {
    const TMask* m = sprite->MaskForFrame(FloorCoordinate(image_index));
    return m && m->AnySolidUnder(ClipBox(rect.pixels, box), int64_t(RoundCoordinate(x)) - sprite->xorigin,
                                 int64_t(RoundCoordinate(y)) - sprite->yorigin);
  }
  return SpriteCollidesWithRectangle(sprite, PlacementOf(*this), rect.pixels);
}

bool CInstance::CollidesWithEllipse(bool precise, double x1, double y1, double x2, double y2) const {
  if (marked_destroyed) return false;
  double minx = std::min(x1, x2), maxx = std::max(x1, x2), miny = std::min(y1, y2), maxy = std::max(y1, y2);
  if (!BoxMeetsRectangle(BoundingBox(), minx, miny, maxx, maxy)) return false;
  const int32_t l = RoundCoordinate(minx), t = RoundCoordinate(miny), r = RoundCoordinate(maxx), b = RoundCoordinate(maxy);
  if (l == r || t == b) return CollidesWithRectangle(precise, x1, y1, x2, y2);
  if (!BoxMeetsEllipse(BoundingBox(), minx, miny, maxx, maxy, l, t, r, b)) return false;
  if (!precise) return true;
  return SpriteCollidesWithEllipse(CollisionSpriteOf(*this), PlacementOf(*this), {l, t, r, b});
}

bool CInstance::CollidesWithLine(bool precise, double x1, double y1, double x2, double y2) const {
  if (marked_destroyed) return false;
  if (!ClipLineToBox(BoundingBox(), x1, y1, x2, y2)) return false;
  if (!precise) return true;
  return SpriteCollidesWithLine(CollisionSpriteOf(*this), PlacementOf(*this), RoundCoordinate(x1), RoundCoordinate(y1),
                                RoundCoordinate(x2), RoundCoordinate(y2));
}

bool CInstance::CollidesWithInstance(const CInstance& other, bool precise) const {
  if (&other == this || marked_destroyed || other.marked_destroyed) return false;
  return InstancesCollide(*this, {x, y, BoundingBox()}, other, {other.x, other.y, other.BoundingBox()}, precise);
}

bool CInstance::CollidesWithInstanceAt(const CInstance& other, bool precise, double other_x, double other_y,
                                       const RBoundingBox& other_box) const {
  if (&other == this || marked_destroyed || other.marked_destroyed) return false;
  return InstancesCollide(*this, {x, y, BoundingBox()}, other, {other_x, other_y, other_box}, precise);
}

void CInstance::MarkDestroyed() {
  g_instance_watch.destroyed_noted = true;
  if (marked_destroyed) return;
  marked_destroyed = true;
  ++g_instance_watch.destroyed_marks;
  if (g_instance_watch.destroy_observer) g_instance_watch.destroy_observer(*this);
}

uint64_t DestroyedMarkCount() { return g_instance_watch.destroyed_marks; }

bool TakeDestroyedInstancesNote() {
  const bool noted = g_instance_watch.destroyed_noted;
  g_instance_watch.destroyed_noted = false;
  return noted;
}

void NoteDestroyedInstances() { g_instance_watch.destroyed_noted = true; }

bool TakeCopiedDeactivationNote() {
  const bool noted = g_instance_watch.deactivation_copied;
  g_instance_watch.deactivation_copied = false;
  return noted;
}

void CInstance::SetBoundingBoxObserver(TBoundingBoxObserver observer) { g_instance_watch.box_observer = observer; }
CInstance::TBoundingBoxObserver CInstance::BoundingBoxObserver() { return g_instance_watch.box_observer; }
void CInstance::SetIdObserver(TIdObserver observer) { g_instance_watch.id_observer = observer; }
void CInstance::SetDestroyObserver(TDestroyObserver observer) { g_instance_watch.destroy_observer = observer; }
