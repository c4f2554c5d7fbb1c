// The game family of built-in functions: motion, the motion planners, and
// the instance and collision functions. RegisterGameFunctions registers them
// in the order that fixes their function ids.
#include <algorithm>
#include <cmath>

#include "core/events/event_dispatch.h"
#include "core/world/instance.h"
#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "core/resources/path_table.h"
#include "core/world/room.h"
#include "core/world/instance_commands.h"
#include "core/resources/sprite_table.h"
#include "functions/function_families.h"
#include "functions/function_frame.h"
#include "functions/function_room.h"
#include "planning/motion_grid.h"
#include "planning/motion_potential.h"
#include "script/error_report.h"
#include "script/function_registry.h"
#include "script/random.h"

namespace {

// Id reported when there is no instance. IdOf writes it for a null pointer, and instance_find
// starts from it.
constexpr double kNoone = -4;
// Distance reported when there is nothing to measure. BoxDistance returns it for a missing, same
// or destroyed target, and distance_to_object starts its minimum from it, so an empty search
// yields 1000000.
constexpr double kFarAway = 1000000;


double IdOf(const CInstance* inst) { return inst ? inst->id : kNoone; }

// An instance that is still in the room's lists but marked destroyed reads as gone here.
bool Alive(const CInstance* inst) { return inst && !inst->marked_destroyed; }

// place_meeting and position_meeting read self and other as their ids.
int32_t TranslateSelfOther(CInstance* self, CInstance* other, int32_t obj) {
  // The selector -1 becomes self's id and -2 becomes other's id. When that instance is null, the
  // raw -1 or -2 passes through unchanged.
  if (obj == -1 && self) return self->id;
  if (obj == -2 && other) return other->id;
  return obj;
}

bool HasCollisionSprite(const CInstance& inst) {
  // Either an existing sprite or an existing mask makes OutsideRegion test the bounding box
  // instead of the bare x, y point.
  return SpriteExists(inst.sprite_index) || SpriteExists(inst.mask_index);
}

// ---------------------------------------------------------------------------
// Place tests and motion.

bool F_place_free(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  // Returns 1 when IsPlaceFree reports the spot free for self at the given x and y, and 0
  // otherwise.
  SetResultBool(result, IsPlaceFree(self, ArgReal(args, 0), ArgReal(args, 1)));
  return true;
}

bool F_place_empty(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  SetResultBool(result, IsPlaceEmpty(self, ArgReal(args, 0), ArgReal(args, 1)));
  return true;
}

bool F_place_meeting(CInstance* self, CInstance* other, int, RValue* args, RValue& result) {
  // The selector is translated before the test, so the test receives a real instance id in place
  // of -1 or -2.
  const int32_t obj = TranslateSelfOther(self, other, ArgInt(args, 2));
  SetResultBool(result, IsPlaceMeeting(self, obj, ArgReal(args, 0), ArgReal(args, 1)));
  return true;
}

bool F_place_snapped(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  // The result starts at 0, so a null self or any misaligned coordinate returns false without
  // further work.
  SetResultReal(result, 0);
  if (!self) return true;
  auto aligned = [](double v, double snap) {
    // A zero, negative or NaN snap counts as aligned, so place_snapped(0, 0) is true at any
    // position.
    if (!(snap > 0)) return true;
    const long double k = std::nearbyintl((long double)v / snap);
    // The value is aligned when it lies within 0.001 of the nearest multiple of the snap. For
    // example, v = 33 and snap 16 give k = 2 and a gap of 1, so it is not aligned; v = 32.0005
    // gives a gap of 0.0005, so it is aligned.
    return std::fabs((long double)v - k * snap) < 0.001L;
  };
  if (!aligned(self->x, ArgReal(args, 0)) || !aligned(self->y, ArgReal(args, 1))) return true;
  SetResultReal(result, 1);
  return true;
}

bool F_move_random(CInstance* self, CInstance*, int, RValue* args, RValue&) {
  // Outside a live room nothing moves. The snap arguments are rounded to integers by ArgInt.
  if (CRoom* room = CurrentLiveRoom()) MoveInstanceToRandomPlace(self, *room, ArgInt(args, 0), ArgInt(args, 1));
  return true;
}

bool F_move_snap(CInstance* self, CInstance*, int, RValue* args, RValue&) {
  SnapInstanceToGrid(self, ArgReal(args, 0), ArgReal(args, 1));
  return true;
}

bool F_move_towards_point(CInstance* self, CInstance*, int, RValue* args, RValue&) {
  MoveInstanceTowardsPoint(self, ArgReal(args, 0), ArgReal(args, 1), ArgReal(args, 2));
  return true;
}

bool F_move_contact(CInstance* self, CInstance*, int, RValue* args, RValue&) {
  if (!self) return true;
  // When self's current place is free it moves until contact; when it is not free it moves out of
  // the overlap. Both calls pass false and a max distance of -1.
  if (IsPlaceFree(self, self->x, self->y))
    MoveInstanceToContact(self, false, ArgReal(args, 0), -1);
  else
    MoveInstanceOutside(self, false, ArgReal(args, 0), -1);
  return true;
}

// The table instantiates kAll as false for move_contact_solid and as true for move_contact_all,
// and passes it straight through as the all flag.
template <bool kAll>
bool F_move_contact_to(CInstance* self, CInstance*, int, RValue* args, RValue&) {
  MoveInstanceToContact(self, kAll, ArgReal(args, 0), ArgReal(args, 1));
  return true;
}

template <bool kAll>
bool F_move_outside(CInstance* self, CInstance*, int, RValue* args, RValue&) {
  MoveInstanceOutside(self, kAll, ArgReal(args, 0), ArgReal(args, 1));
  return true;
}

template <bool kAll>
bool F_move_bounce(CInstance* self, CInstance*, int, RValue* args, RValue&) {
  // The table registers both move_bounce and move_bounce_solid as the false instance, so the two
  // behave identically.
  BounceInstance(self, ArgBool(args, 0), kAll);
  return true;
}

bool F_move_wrap(CInstance* self, CInstance*, int, RValue* args, RValue&) {
  CRoom* room = CurrentLiveRoom();
  // Without self or a live room, move_wrap has no effect.
  if (!self || !room) return true;
  const double margin = ArgReal(args, 2);
  if (ArgBool(args, 0)) {
    double x = self->x;
    // The instance crosses to the far side, shifted by the room width plus twice the margin. With
    // width 640 and margin 16, x = -20 is below -16 and becomes -20 + 640 + 32 = 652.
    if (x < -margin) x = x + room->width + 2 * margin;
    // Mirror of the left case: with width 640 and margin 0, x = 650 becomes 10. A value exactly at
    // width + margin stays put.
    if (x > room->width + margin) x = x - room->width - 2 * margin;
    // The horizontal wrap is written first, so the vertical pass below reads the updated x.
    self->SetPosition(x, self->y);
  }
  if (ArgBool(args, 1)) {
    double y = self->y;
    if (y < -margin) y = y + room->height + 2 * margin;
    if (y > room->height + margin) y = y - room->height - 2 * margin;
    self->SetPosition(self->x, y);
  }
  return true;
}

bool F_motion_set(CInstance* self, CInstance*, int, RValue* args, RValue&) {
  if (!self) return true;
  // Direction is set before speed, in the argument order dir, speed.
  self->SetDirection(ArgReal(args, 0));
  self->SetSpeed(ArgReal(args, 1));
  return true;
}

bool F_motion_add(CInstance* self, CInstance*, int, RValue* args, RValue&) {
  if (self) self->AddMotion(ArgReal(args, 0), ArgReal(args, 1));
  return true;
}

bool F_distance_to_point(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  if (!self) return true;
  const double x = ArgReal(args, 0), y = ArgReal(args, 1);
  // The distance is measured from the point to the nearest edge of self's bounding box, and is 0
  // anywhere inside the box.
  const RBoundingBox& box = self->BoundingBox();
  const double l = box.left, t = box.top, r = box.right, b = box.bottom;
  // For example, with box left 10 and right 20, x = 25 gives dx = 5 and x = 5 gives dx = -5. The
  // sign does not matter because dx is squared.
  const double dx = r < x ? x - r : (l > x ? x - l : 0);
  const double dy = b < y ? y - b : (t > y ? y - t : 0);
  SetResultReal(result, std::sqrt(dx * dx + dy * dy));
  return true;
}

double BoxDistance(const CInstance* a, const CInstance* b) {
  // The same instance and a destroyed target both count as far away, so self never wins its own
  // search. Only b is checked for destruction.
  if (!a || !b || a == b || b->marked_destroyed) return kFarAway;
  // Gives the signed gap between two integer intervals and 0 when they overlap. For example, [0,
  // 10] against [15, 20] gives 5, and the reversed order gives -5.
  auto gap = [](int64_t amin, int64_t amax, int64_t bmin, int64_t bmax) -> double {
    if (amax < bmin) return double(bmin - amax);
    if (amin > bmax) return double(bmax - amin);
    return 0;
  };
  const RBoundingBox &ab = a->BoundingBox(), &bb = b->BoundingBox();
  const double dx = gap(ab.left, ab.right, bb.left, bb.right);
  const double dy = gap(ab.top, ab.bottom, bb.top, bb.bottom);
  return std::sqrt(dx * dx + dy * dy);
}

// Keeps the smallest box gap over the selected instances. A room is needed for every selector
// except -2.
bool F_distance_to_object(CInstance* self, CInstance* other, int, RValue* args, RValue& result) {
  double best = kFarAway;
  CRoom* room = CurrentLiveRoom();
  const int32_t obj = ArgInt(args, 0);
  auto consider = [&](const CInstance* b) { best = std::min(best, BoxDistance(self, b)); };
  if (obj == -2) {
    // The selector -2 measures only against other, even outside a live room.
    consider(other);
  } else if (!room) {
  } else if (obj == kTargetAll) {
    for (const CInstance* b : room->instances) consider(b);
  } else if (obj >= kFirstInstanceId) {
    // Ids at or above kFirstInstanceId name a single instance. Only the first active instance
    // holding that id is measured.
    if (const CInstance* b = room->ActiveIds().First(obj)) consider(b);
  } else if (const auto* list = room->ObjectInstanceList(obj)) {
    // Any other value is treated as an object index. The room's per-object list is used, and an
    // unknown object leaves the result at kFarAway.
    for (const CInstance* b : *list) consider(b);
  }
  SetResultReal(result, best);
  return true;
}

bool F_path_start(CInstance* self, CInstance*, int, RValue* args, RValue&) {
  if (self)
    self->StartPath(ArgInt(args, 0), !ArgBool(args, 3), ArgReal(args, 1), 1, 0, ArgInt(args, 2));
  return true;
}

bool F_path_end(CInstance* self, CInstance*, int, RValue*, RValue&) {
  // Ends a path by starting path index -1 with zero speed.
  if (self) self->StartPath(-1, false, 0, 1, 0, 0);
  return true;
}

// ---------------------------------------------------------------------------
// Linear, potential-field and grid planners.

constexpr const char* kNoPath = "Trying to assign to a non-existing path.";

// Reads the path index from argument 0. For an unknown index it reports a non-fatal runtime error
// and returns null, so the callers leave the result as it was.
CPath* PathArgument(const RValue* args) {
  const int32_t index = ArgInt(args, 0);
  if (!PathExists(index)) {
    ShowRuntimeError(kNoPath, false);
    return nullptr;
  }
  return GetPath(index);
}

bool F_mp_linear_step(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  // The plain step variants test against kTargetAll with the checkall flag, while the _object
  // variants pass the object argument and a fixed true.
  SetResultBool(result, LinearStep(self, kTargetAll, ArgBool(args, 3), ArgReal(args, 0), ArgReal(args, 1),
                                   ArgReal(args, 2)));
  return true;
}

bool F_mp_linear_path(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  // When the path is missing, LinearPath is not called and the result is not written.
  if (CPath* path = PathArgument(args))
    SetResultBool(result, LinearPath(self, path, kTargetAll, ArgReal(args, 1), ArgReal(args, 2), ArgReal(args, 3),
                                     ArgBool(args, 4)));
  return true;
}

bool F_mp_linear_step_object(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  SetResultBool(result,
                LinearStep(self, ArgInt(args, 3), true, ArgReal(args, 0), ArgReal(args, 1), ArgReal(args, 2)));
  return true;
}

bool F_mp_linear_path_object(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  // For the _object variant the object comes from argument 4, where the plain variant reads
  // checkall.
  if (CPath* path = PathArgument(args))
    SetResultBool(result, LinearPath(self, path, ArgInt(args, 4), ArgReal(args, 1), ArgReal(args, 2),
                                     ArgReal(args, 3), true));
  return true;
}

bool F_mp_potential_settings(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // The four values are handed over in the order maxrot, rotstep, ahead, onspot.
  SetPotentialSettings(ArgReal(args, 0), ArgReal(args, 1), ArgReal(args, 2), ArgBool(args, 3));
  return true;
}

bool F_mp_potential_step(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  SetResultBool(result, PotentialStep(self, kTargetAll, ArgBool(args, 3), ArgReal(args, 0), ArgReal(args, 1),
                                      ArgReal(args, 2)));
  return true;
}

bool F_mp_potential_path(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  // The factor argument sits between stepsize and checkall, so checkall comes from argument 5.
  if (CPath* path = PathArgument(args))
    SetResultBool(result, PotentialPath(self, path, kTargetAll, ArgReal(args, 1), ArgReal(args, 2),
                                        ArgReal(args, 3), ArgReal(args, 4), ArgBool(args, 5)));
  return true;
}

bool F_mp_potential_step_object(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  SetResultBool(result,
                PotentialStep(self, ArgInt(args, 3), true, ArgReal(args, 0), ArgReal(args, 1), ArgReal(args, 2)));
  return true;
}

bool F_mp_potential_path_object(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  if (CPath* path = PathArgument(args))
    SetResultBool(result, PotentialPath(self, path, ArgInt(args, 5), ArgReal(args, 1), ArgReal(args, 2),
                                        ArgReal(args, 3), ArgReal(args, 4), true));
  return true;
}

bool F_mp_grid_create(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // The arguments are grid left, top, cell counts and cell size.
  const int32_t id = CreateGrid(ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2), ArgInt(args, 3),
                                ArgInt(args, 4), ArgInt(args, 5));
  // A negative id signals an invalid size. The error is non-fatal and the negative id is still
  // returned to the script.
  if (id < 0) ShowRuntimeError("Trying to create a motion grid of an invalid size.", false);
  SetResultReal(result, id);
  return true;
}

bool F_mp_grid_destroy(CInstance*, CInstance*, int, RValue* args, RValue&) {
  DestroyGrid(ArgInt(args, 0));
  return true;
}

bool F_mp_grid_clear_all(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // Each grid function does nothing when GetGrid finds no grid for the id.
  if (CGrid* g = GetGrid(ArgInt(args, 0))) g->Clear();
  return true;
}

bool F_mp_grid_clear_cell(CInstance*, CInstance*, int, RValue* args, RValue&) {
  if (CGrid* g = GetGrid(ArgInt(args, 0))) g->ClearCell(ArgInt(args, 1), ArgInt(args, 2));
  return true;
}

bool F_mp_grid_clear_rectangle(CInstance*, CInstance*, int, RValue* args, RValue&) {
  if (CGrid* g = GetGrid(ArgInt(args, 0)))
    g->ClearRectangle(ArgInt(args, 1), ArgInt(args, 2), ArgInt(args, 3), ArgInt(args, 4));
  return true;
}

bool F_mp_grid_add_cell(CInstance*, CInstance*, int, RValue* args, RValue&) {
  if (CGrid* g = GetGrid(ArgInt(args, 0))) g->AddCell(ArgInt(args, 1), ArgInt(args, 2));
  return true;
}

bool F_mp_grid_add_rectangle(CInstance*, CInstance*, int, RValue* args, RValue&) {
  if (CGrid* g = GetGrid(ArgInt(args, 0)))
    g->AddRectangle(ArgInt(args, 1), ArgInt(args, 2), ArgInt(args, 3), ArgInt(args, 4));
  return true;
}

bool F_mp_grid_add_instances(CInstance* self, CInstance* other, int, RValue* args, RValue&) {
  CGrid* g = GetGrid(ArgInt(args, 0));
  // The room is fetched before the grid check, but only the selectors below -2 depend on it.
  CRoom* room = CurrentLiveRoom();
  if (!g) return true;
  const int32_t obj = ArgInt(args, 1);
  const bool precise = ArgBool(args, 2);
  if (obj == -1) {
    // Self and other are passed to AddInstance even when they are null, and need no room.
    g->AddInstance(self, precise);
  } else if (obj == -2) {
    g->AddInstance(other, precise);
  } else if (!room) {
  } else if (obj == kTargetAll) {
    // The selector dispatch matches distance_to_object, except that here -1 also selects self
    // directly.
    for (const CInstance* i : room->instances) g->AddInstance(i, precise);
  } else if (obj >= kFirstInstanceId) {
    if (const CInstance* i = room->ActiveIds().First(obj)) g->AddInstance(i, precise);
  } else if (const auto* list = room->ObjectInstanceList(obj)) {
    for (const CInstance* i : *list) g->AddInstance(i, precise);
  }
  return true;
}

bool F_mp_grid_path(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const int32_t path = ArgInt(args, 1);
  // The path is checked before the grid. A missing path reports an error, while a missing grid
  // leaves the result untouched without an error.
  if (!PathExists(path)) {
    ShowRuntimeError(kNoPath, false);
    return true;
  }
  if (CGrid* g = GetGrid(ArgInt(args, 0)))
    SetResultBool(result, g->FindPath(GetPath(path), ArgInt(args, 2), ArgInt(args, 3), ArgInt(args, 4),
                                      ArgInt(args, 5), ArgBool(args, 6)));
  return true;
}

bool F_mp_grid_draw(CInstance*, CInstance*, int, RValue* args, RValue&) {
  if (const CGrid* g = GetGrid(ArgInt(args, 0))) g->Draw();
  return true;
}

// ---------------------------------------------------------------------------
// Instances and collisions.

bool F_collision_point(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  // Every collision function returns the id of the instance FindCollision* yields, or kNoone (-4)
  // when it yields none.
  SetResultReal(result, IdOf(FindCollisionAtPoint(self, ArgInt(args, 2), ArgBool(args, 3), ArgBool(args, 4),
                                                  ArgReal(args, 0), ArgReal(args, 1))));
  return true;
}

bool F_collision_rectangle(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, IdOf(FindCollisionInRectangle(self, ArgInt(args, 4), ArgBool(args, 5), ArgBool(args, 6),
                                                      ArgReal(args, 0), ArgReal(args, 1), ArgReal(args, 2),
                                                      ArgReal(args, 3))));
  return true;
}

bool F_collision_circle(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  const double xc = ArgReal(args, 0), yc = ArgReal(args, 1), r = ArgReal(args, 2);
  // A circle is tested as the ellipse inscribed in its bounding square. For example, xc = 100, yc
  // = 50, r = 10 becomes 90, 40, 110, 60.
  SetResultReal(result, IdOf(FindCollisionInEllipse(self, ArgInt(args, 3), ArgBool(args, 4), ArgBool(args, 5),
                                                    xc - r, yc - r, xc + r, yc + r)));
  return true;
}

bool F_collision_ellipse(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, IdOf(FindCollisionInEllipse(self, ArgInt(args, 4), ArgBool(args, 5), ArgBool(args, 6),
                                                    ArgReal(args, 0), ArgReal(args, 1), ArgReal(args, 2),
                                                    ArgReal(args, 3))));
  return true;
}

bool F_collision_line(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, IdOf(FindCollisionOnLine(self, ArgInt(args, 4), ArgBool(args, 5), ArgBool(args, 6),
                                                 ArgReal(args, 0), ArgReal(args, 1), ArgReal(args, 2),
                                                 ArgReal(args, 3))));
  return true;
}

bool F_instance_find(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // The result stays noone when there is no room, when n is negative, or when no match exists.
  SetResultReal(result, kNoone);
  CRoom* room = CurrentLiveRoom();
  const int32_t obj = ArgInt(args, 0), n = ArgInt(args, 1);
  if (!room || n < 0) return true;
  if (obj >= kFirstInstanceId) {
    // An instance id can match at most one live instance here, so any n other than 0 yields noone.
    if (n != 0) return true;
    // Instances that are marked destroyed are skipped, and the first live one with the id wins.
    for (const CInstance* i : room->ActiveIds().All(obj))
      if (Alive(i)) {
        SetResultReal(result, i->id);
        return true;
      }
    return true;
  }
  // For object selectors, FindLiveInstance picks the n-th live instance.
  if (const CInstance* i = room->FindLiveInstance(obj, n)) SetResultReal(result, i->id);
  return true;
}

// Returns true only for the selectors -1 and -2, writing their liveness into answer. For any other
// selector it returns false and leaves answer unchanged.
bool SelfOrOtherAlive(CInstance* self, CInstance* other, int32_t obj, bool& answer) {
  if (obj == -1) answer = Alive(self);
  else if (obj == -2) answer = Alive(other);
  else return false;
  return true;
}

bool F_instance_exists(CInstance* self, CInstance* other, int, RValue* args, RValue& result) {
  const int32_t obj = ArgInt(args, 0);
  bool answer = false;
  // Selectors other than self and other are counted, and one live match is enough.
  if (!SelfOrOtherAlive(self, other, obj, answer)) answer = CountInstances(obj) > 0;
  SetResultBool(result, answer);
  return true;
}

bool F_instance_number(CInstance* self, CInstance* other, int, RValue* args, RValue& result) {
  const int32_t obj = ArgInt(args, 0);
  bool answer = false;
  // For self or other the count can only be 0 or 1, so it is written as a truth value.
  if (SelfOrOtherAlive(self, other, obj, answer))
    SetResultBool(result, answer);
  else
    SetResultReal(result, CountInstances(obj));
  return true;
}

bool F_instance_position(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, IdOf(FindInstanceAtPosition(ArgInt(args, 2), ArgReal(args, 0), ArgReal(args, 1))));
  return true;
}

bool F_instance_nearest(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, IdOf(FindNearestInstance(ArgReal(args, 0), ArgReal(args, 1), ArgInt(args, 2))));
  return true;
}

bool F_instance_furthest(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, IdOf(FindFurthestInstance(ArgReal(args, 0), ArgReal(args, 1), ArgInt(args, 2))));
  return true;
}

bool F_instance_place(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, IdOf(FindInstanceAtPlace(self, ArgInt(args, 2), ArgReal(args, 0), ArgReal(args, 1))));
  return true;
}

bool F_instance_create(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // The script order x, y, obj is reordered to put obj first. A null result from CreateInstance
  // becomes noone.
  SetResultReal(result, IdOf(CreateInstance(ArgInt(args, 2), ArgReal(args, 0), ArgReal(args, 1))));
  return true;
}

bool F_instance_copy(CInstance* self, CInstance*, int, RValue* args, RValue& result) {
  CRoom* room = CurrentLiveRoom();
  // Without self or a live room, the result keeps its prior value.
  if (!self || !room) return true;
  CInstance* copy = room->AddInstance(self->object_index, self->x, self->y);
  // The fresh id is saved before Assign copies self over the new instance and written back after
  // it. The room is then told that the copy changed from self's id.
  const int32_t id = copy->id;
  copy->Assign(*self);
  copy->id = id;
  room->InstanceRenamed(copy, self->id);
  // When performevent is true, event 0, 0 runs on the copy, with the copy as both self and other.
  if (ArgBool(args, 0)) PerformInstanceEvent(copy, copy, 0, 0);
  SetResultReal(result, id);
  return true;
}

bool F_instance_change(CInstance* self, CInstance*, int, RValue* args, RValue&) {
  ChangeInstanceObject(self, ArgInt(args, 0), ArgBool(args, 1));
  return true;
}

bool F_instance_destroy(CInstance* self, CInstance*, int, RValue*, RValue&) {
  DestroyInstance(self);
  return true;
}

bool F_instance_sprite(CInstance* self, CInstance*, int, RValue* args, RValue&) {
  SetInstanceSprite(self, ArgInt(args, 0));
  return true;
}

bool F_position_empty(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // The position is empty when no instance at all meets it.
  SetResultBool(result, !IsPositionMeeting(kTargetAll, ArgReal(args, 0), ArgReal(args, 1)));
  return true;
}

bool F_position_meeting(CInstance* self, CInstance* other, int, RValue* args, RValue& result) {
  const int32_t obj = TranslateSelfOther(self, other, ArgInt(args, 2));
  // As in place_meeting, -1 and -2 are turned into ids before the test.
  SetResultBool(result, IsPositionMeeting(obj, ArgReal(args, 0), ArgReal(args, 1)));
  return true;
}

bool F_position_destroy(CInstance*, CInstance*, int, RValue* args, RValue&) {
  DestroyInstancesAtPosition(ArgReal(args, 0), ArgReal(args, 1));
  return true;
}

bool F_position_change(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // The script order x, y, obj, perf is reordered to obj, perf, x, y.
  ChangeInstancesAtPosition(ArgInt(args, 2), ArgBool(args, 3), ArgReal(args, 0), ArgReal(args, 1));
  return true;
}

// Activation: the handlers set or clear marks, then the room moves the
// instances between its lists once.
void Settle() {
  // Every handler below only flips marks. This single call then moves the marked instances between
  // the room's lists.
  if (CRoom* room = CurrentLiveRoom()) room->UpdateActivation();
}

void KeepActive(CInstance* self, bool notme) {
  // The caller is exempted by clearing its mark after the bulk marking, and before Settle.
  if (notme && self) self->marked_deactivated = false;
}

bool F_instance_deactivate_all(CInstance* self, CInstance*, int, RValue* args, RValue&) {
  if (CRoom* room = CurrentLiveRoom())
    for (CInstance* i : room->instances) i->marked_deactivated = true;
  // The order matters: mark everything first, then unmark self, then settle. Settling before the
  // unmark would deactivate the caller.
  KeepActive(self, ArgBool(args, 0));
  Settle();
  return true;
}

bool F_instance_deactivate_object(CInstance* self, CInstance* other, int, RValue* args, RValue&) {
  const int32_t obj = ArgInt(args, 0);
  CRoom* room = CurrentLiveRoom();
  if (obj == -1) {
    if (self) self->marked_deactivated = true;
  } else if (obj == -2) {
    if (other) other->marked_deactivated = true;
  } else if (!room) {
  } else if (obj == kTargetAll) {
    for (CInstance* i : room->instances) i->marked_deactivated = true;
  } else if (obj >= kFirstInstanceId) {
    // Every other mark was settled: only these can move.
    const auto with_id = room->ActiveIds().All(obj);
    for (CInstance* i : with_id) i->marked_deactivated = true;
    // This branch returns early and skips the full Settle.
    room->SettleActivationOf(with_id);
    return true;
  } else if (const auto* list = room->ObjectInstanceList(obj)) {
    for (CInstance* i : *list) i->marked_deactivated = true;
  }
  Settle();
  return true;
}

bool F_instance_activate_all(CInstance*, CInstance*, int, RValue*, RValue&) {
  if (CRoom* room = CurrentLiveRoom())
    for (CInstance* i : room->deactivated) i->marked_deactivated = false;
  Settle();
  return true;
}

bool F_instance_activate_object(CInstance* self, CInstance* other, int, RValue* args, RValue&) {
  const int32_t obj = ArgInt(args, 0);
  CRoom* room = CurrentLiveRoom();
  if (obj == -1) {
    if (self) self->marked_deactivated = false;
  } else if (obj == -2) {
    if (other) other->marked_deactivated = false;
  } else if (!room) {
  } else if (obj == kTargetAll) {
    for (CInstance* i : room->deactivated) i->marked_deactivated = false;
  } else if (obj >= kFirstInstanceId) {
    // Activation by id looks the id up among deactivated instances, not among active ones.
    const auto with_id = room->DeactivatedIds().All(obj);
    for (CInstance* i : with_id) i->marked_deactivated = false;
    room->SettleActivationOf(with_id);
    return true;
  } else {
    // Deactivated instances are matched by scanning each one's own object and that object's
    // ancestors, where deactivation uses the room's per-object list.
    for (CInstance* i : room->deactivated) {
      const CObject* o = GetObject(i->object_index);
      if (i->object_index == obj || (o && o->HasAncestor(obj))) i->marked_deactivated = false;
    }
  }
  Settle();
  return true;
}

// Whether the instance lies outside the region; edges count as inside.
bool OutsideRegion(const CInstance& i, double left, double top, double width, double height) {
  if (HasCollisionSprite(i)) {
    const RBoundingBox& b = i.BoundingBox();
    // Touching edges count as inside. For a region with left 0 and width 100, a box with right = 0
    // is inside and a box with right = -1 is outside.
    return b.right < left || b.left > left + width || b.bottom < top || b.top > top + height;
  }
  // Without any collision sprite, only the instance's x, y point is tested against the region.
  return i.x < left || i.x > left + width || i.y < top || i.y > top + height;
}

bool F_instance_deactivate_region(CInstance* self, CInstance*, int, RValue* args, RValue&) {
  const bool inside = ArgBool(args, 4);
  // With inside true, the instances within the region are marked; with inside false, the instances
  // outside it are marked.
  if (CRoom* room = CurrentLiveRoom())
    for (CInstance* i : room->instances)
      if (OutsideRegion(*i, ArgReal(args, 0), ArgReal(args, 1), ArgReal(args, 2), ArgReal(args, 3)) != inside)
        i->marked_deactivated = true;
  // The region marking may include the caller, so notme clears its mark before settling.
  KeepActive(self, ArgBool(args, 5));
  Settle();
  return true;
}

bool F_instance_activate_region(CInstance*, CInstance*, int, RValue* args, RValue&) {
  const bool inside = ArgBool(args, 4);
  // Only deactivated instances are considered, using the same inside rule as deactivation.
  if (CRoom* room = CurrentLiveRoom())
    for (CInstance* i : room->deactivated)
      if (OutsideRegion(*i, ArgReal(args, 0), ArgReal(args, 1), ArgReal(args, 2), ArgReal(args, 3)) != inside)
        i->marked_deactivated = false;
  Settle();
  return true;
}

// Motion first (with the place tests), then the planners, then the
// instance and collision functions.
constexpr RFunctionRow kRows[] = {
    {"place_free", F_place_free, 2, "x, y"},
    {"place_empty", F_place_empty, 2, "x, y"},
    {"place_meeting", F_place_meeting, 3, "x, y, obj"},
    {"place_snapped", F_place_snapped, 2, "hsnap, vsnap"},
    {"move_random", F_move_random, 2, "hsnap, vsnap"},
    {"move_snap", F_move_snap, 2, "hsnap, vsnap"},
    {"move_towards_point", F_move_towards_point, 3, "x, y, sp"},
    {"move_contact", F_move_contact, 1, "dir"},
    {"move_contact_solid", F_move_contact_to<false>, 2, "dir, maxdist"},
    {"move_contact_all", F_move_contact_to<true>, 2, "dir, maxdist"},
    {"move_outside_solid", F_move_outside<false>, 2, "dir, maxdist"},
    {"move_outside_all", F_move_outside<true>, 2, "dir, maxdist"},
    {"move_bounce", F_move_bounce<false>, 1, "adv"},
    {"move_bounce_solid", F_move_bounce<false>, 1, "adv"},
    {"move_bounce_all", F_move_bounce<true>, 1, "adv"},
    {"move_wrap", F_move_wrap, 3, "hor, vert, margin"},
    {"motion_set", F_motion_set, 2, "dir, speed"},
    {"motion_add", F_motion_add, 2, "dir, speed"},
    {"distance_to_point", F_distance_to_point, 2, "x, y"},
    {"distance_to_object", F_distance_to_object, 1, "obj"},
    {"path_start", F_path_start, 4, "path, speed, endaction, absolute"},
    {"path_end", F_path_end, 0, ""},
    {"mp_linear_step", F_mp_linear_step, 4, "x, y, stepsize, checkall"},
    {"mp_linear_path", F_mp_linear_path, 5, "path, xg, yg, stepsize, checkall"},
    {"mp_linear_step_object", F_mp_linear_step_object, 4, "x, y, stepsize, obj"},
    {"mp_linear_path_object", F_mp_linear_path_object, 5, "path, xg, yg, stepsize, obj"},
    {"mp_potential_settings", F_mp_potential_settings, 4, "maxrot, rotstep, ahead, onspot"},
    {"mp_potential_step", F_mp_potential_step, 4, "x, y, stepsize, checkall"},
    {"mp_potential_path", F_mp_potential_path, 6, "path, xg, yg, stepsize, factor, checkall"},
    {"mp_potential_step_object", F_mp_potential_step_object, 4, "x, y, stepsize, obj"},
    {"mp_potential_path_object", F_mp_potential_path_object, 6, "path, xg, yg, stepsize, factor, obj"},
    {"mp_grid_create", F_mp_grid_create, 6, "left, top, hcells, vcells, cellwidth, cellheight"},
    {"mp_grid_destroy", F_mp_grid_destroy, 1, "id"},
    {"mp_grid_clear_all", F_mp_grid_clear_all, 1, "id"},
    {"mp_grid_clear_cell", F_mp_grid_clear_cell, 3, "id, h, v"},
    {"mp_grid_clear_rectangle", F_mp_grid_clear_rectangle, 5, "id, x1, y1, x2, y2"},
    {"mp_grid_add_cell", F_mp_grid_add_cell, 3, "id, h, v"},
    {"mp_grid_add_rectangle", F_mp_grid_add_rectangle, 5, "id, x1, y1, x2, y2"},
    {"mp_grid_add_instances", F_mp_grid_add_instances, 3, "id, obj, prec"},
    {"mp_grid_path", F_mp_grid_path, 7, "id, path, xstart, ystart, xgoal, ygoal, allowdiag"},
    {"mp_grid_draw", F_mp_grid_draw, 1, "id"},
    {"collision_point", F_collision_point, 5, "x, y, obj, prec, notme"},
    {"collision_rectangle", F_collision_rectangle, 7, "x1, y1, x2, y2, obj, prec, notme"},
    {"collision_circle", F_collision_circle, 6, "xc, yc, radius, obj, prec, notme"},
    {"collision_ellipse", F_collision_ellipse, 7, "x1, y1, x2, y2, obj, prec, notme"},
    {"collision_line", F_collision_line, 7, "x1, y1, x2, y2, obj, prec, notme"},
    {"instance_find", F_instance_find, 2, "obj, n"},
    {"instance_exists", F_instance_exists, 1, "obj"},
    {"instance_number", F_instance_number, 1, "obj"},
    {"instance_position", F_instance_position, 3, "x, y, obj"},
    {"instance_nearest", F_instance_nearest, 3, "x, y, obj"},
    {"instance_furthest", F_instance_furthest, 3, "x, y, obj"},
    {"instance_place", F_instance_place, 3, "x, y, obj"},
    {"instance_create", F_instance_create, 3, "x, y, obj"},
    {"instance_copy", F_instance_copy, 1, "performevent"},
    {"instance_change", F_instance_change, 2, "obj, perf"},
    {"instance_destroy", F_instance_destroy, 0, ""},
    {"instance_sprite", F_instance_sprite, 1, "sprite"},
    {"position_empty", F_position_empty, 2, "x, y"},
    {"position_meeting", F_position_meeting, 3, "x, y, obj"},
    {"position_destroy", F_position_destroy, 2, "x, y"},
    {"position_change", F_position_change, 4, "x, y, obj, perf"},
    {"instance_deactivate_all", F_instance_deactivate_all, 1, "notme"},
    {"instance_deactivate_object", F_instance_deactivate_object, 1, "obj"},
    {"instance_deactivate_region", F_instance_deactivate_region, 6, "left, top, width, height, inside, notme"},
    {"instance_activate_all", F_instance_activate_all, 0, ""},
    {"instance_activate_object", F_instance_activate_object, 1, "obj"},
    {"instance_activate_region", F_instance_activate_region, 5, "left, top, width, height, inside"},
};

}  // namespace

// The rows are registered in table order, which fixes their function ids.
void RegisterGameFunctions() {
  // The room functions register after these rows, so their ids follow the last row here.
  RegisterFunctions(kRows);
  // The room and game-flow functions come last in the family.
  RegisterRoomFunctions();
}
