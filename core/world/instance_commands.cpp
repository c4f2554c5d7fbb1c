#include "core/world/instance_commands.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/world/box_tests.h"
#include "core/world/collision_grid.h"
#include "core/events/event_dispatch.h"
#include "core/events/event_types.h"
#include "core/world/instance.h"
#include "core/resources/object_table.h"
#include "core/world/room.h"
#include "core/resources/room_table.h"
#include "core/loop/loop_state.h"
#include "core/loop/run_state.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "script/error_report.h"
#include "script/random.h"
#include "script/value.h"

namespace {

bool g_broad_phase = true;
// Lists shorter than this are walked; longer ones go through the grid.
constexpr size_t kBroadPhaseThreshold = 32;
// The most steps a move to contact or outside takes, whatever distance the
// game asks for.
constexpr int64_t kMaxMoveSteps = 1000000;

// An inclusive area of room pixels that holds every box the test can meet.
struct RArea {
  int64_t left, top, right, bottom;
};

// Floor of a value below 1e12 in magnitude, without the library call.
int64_t FloorOf(double v) {
  const int64_t t = int64_t(v);
  return double(t) > v ? t - 1 : t;
}

// Areas reach at most this far out.
constexpr double kAreaLimit = 1e12;

// The comparisons are and-ed without branching: each is as likely as the
// next, and NaN fails them all.
bool AreaOf(double minx, double miny, double maxx, double maxy, RArea& area) {
  if (!((minx > -kAreaLimit) & (miny > -kAreaLimit) & (maxx < kAreaLimit) & (maxy < kAreaLimit) &
        (minx <= maxx) & (miny <= maxy)))
    return false;
  area = {FloorOf(minx), FloorOf(miny), FloorOf(maxx), FloorOf(maxy)};
  return true;
}

// The same for a point: the pixel it lies in.
bool PointAreaOf(double x, double y, RArea& area) {
  if (!((x > -kAreaLimit) & (y > -kAreaLimit) & (x < kAreaLimit) & (y < kAreaLimit))) return false;
  area.left = area.right = FloorOf(x);
  area.top = area.bottom = FloorOf(y);
  return true;
}

// Any box: the area alone decides.
constexpr CCollisionGrid::RAnyBox kAnyBox;

// The first instance of the target, in list order, that is not destroyed,
// is not self when notme, and passes the test. With an area, the room's
// broad phase narrows the candidates of long lists to those whose boxes lie
// near it, taken in the same order, and of those reads only the instances
// whose boxes pass box_test: the part of the test that reads nothing but
// the box, which the test then makes again.
template <class BoxTest, class Test>
CInstance* Walk(CInstance* self, int32_t obj, bool notme, const RArea* area, BoxTest box_test, Test test) {
  CRoom* room = CurrentLiveRoom();
  if (!room) return nullptr;
  // Self is told apart before anything of the instance is read.
  auto passes = [&](CInstance* i) { return !(notme && i == self) && !i->marked_destroyed && test(*i); };
  if (obj >= kFirstInstanceId) {
    for (CInstance* i : room->ActiveIds().All(obj))
      if (passes(i)) return i;
    return nullptr;
  }
  const bool all = obj == kTargetAll;
  const std::vector<CInstance*>* list = all ? &room->instances : room->ObjectInstanceList(obj);
  if (!list) return nullptr;
  if (!area || !g_broad_phase || list->size() <= kBroadPhaseThreshold) {
    for (CInstance* i : *list)
      if (passes(i)) return i;
    return nullptr;
  }
  // The tests run no game code, so the vectors can be kept between queries.
  static std::vector<int32_t> slots;
  static std::vector<uint64_t> keys;
  UseCollisionGrid(room);
  CCollisionGrid& grid = room->CollisionGrid();
  grid.Prefetch(area->left, area->top, area->right, area->bottom);
  // An object none of whose descendants has instances here: its list holds
  // its own instances alone.
  const auto which = all ? CCollisionGrid::EObjects::kAll
                     : size_t(room->CountExactObjectInstances(obj)) == list->size()
                         ? CCollisionGrid::EObjects::kExact
                         : CCollisionGrid::EObjects::kFamily;
  grid.Refresh(which, obj);
  // The active list's order is the slots'; an object's list keeps its own
  // order, which is the slots' too unless a depth sort moved the active list.
  if (all || grid.InListOrder()) {
    const int32_t slot = grid.First(area->left, area->top, area->right, area->bottom, which, obj, box_test,
                                    PrefetchStepFields, passes, notme ? self : nullptr);
    return slot >= 0 ? grid.At(slot) : nullptr;
  }
  grid.Candidates(area->left, area->top, area->right, area->bottom, which, obj, slots);
  size_t n = 0;
  for (int32_t s : slots)
    if (box_test(grid.Box(s))) slots[n++] = s;
  keys.resize(n);
  for (size_t k = 0; k < n; ++k) keys[k] = room->ListOrderKey(grid.At(slots[k]));
  // The candidates are tested in list order (equal keys, of instances whose
  // keys lapsed, by slot), each once although a box under several cells
  // comes once from each: each round takes the least candidate after the
  // one tested last, until one passes. Usually the first passes, so this
  // costs less than sorting them all.
  auto before = [&](uint64_t key_a, int32_t slot_a, size_t b) {
    return key_a < keys[b] || (key_a == keys[b] && slot_a < slots[b]);
  };
  uint64_t tried_key = 0;
  int32_t tried_slot = -1;
  for (bool first = true;; first = false) {
    size_t best = n;
    for (size_t k = 0; k < n; ++k)
      if ((first || before(tried_key, tried_slot, k)) && (best == n || before(keys[k], slots[k], best))) best = k;
    if (best == n) return nullptr;
    tried_key = keys[best];
    tried_slot = slots[best];
    if (passes(grid.At(tried_slot))) return grid.At(tried_slot);
  }
}

// The first instance of the target (solid ones only when asked) that self
// meets when tried at (x, y). Self is not moved there: its box there is
// worked out as the move would, and self itself never counts.
CInstance* FindMeetingAt(CInstance* self, int32_t obj, bool solid_only, double x, double y) {
  const RBoundingBox box = self->BoundingBoxAt(x, y);
  if (self->marked_destroyed) return nullptr;
  const RArea area{box.left, box.top, box.right, box.bottom};
  return Walk(self, obj, true, &area, kAnyBox, [&](CInstance& other) {
    return (!solid_only || other.solid) && other.CollidesWithInstanceAt(*self, true, x, y, box);
  });
}

template <class Better>
CInstance* FindByDistance(double x, double y, int32_t obj, double start, Better better) {
  CRoom* room = CurrentLiveRoom();
  if (!room || obj >= kFirstInstanceId) return nullptr;
  const std::vector<CInstance*>* list = obj == kTargetAll ? &room->instances : room->ObjectInstanceList(obj);
  if (!list) return nullptr;
  CInstance* best = nullptr;
  double best_measure = start;
  for (CInstance* i : *list) {
    if (i->marked_destroyed) continue;
    double m = (x - i->x) * (x - i->x) + (y - i->y) * (y - i->y);
    if (better(m, best_measure)) {
      best = i;
      best_measure = m;
    }
  }
  return best;
}

int64_t StepCount(double maxdist) {
  if (!(maxdist > 0)) return 1000;
  return std::min<double>(std::nearbyint(maxdist), double(kMaxMoveSteps));
}

constexpr long double kDegToRad = 3.14159265358979323846264338327950288L / 180;

}  // namespace

CRoom* CurrentLiveRoom() { return g_loop.current_room; }

void SetBroadPhaseEnabled(bool enabled) { g_broad_phase = enabled; }
bool BroadPhaseEnabled() { return g_broad_phase; }

// Walk with the area spanned by two corners (in any order) as the broad
// phase's hint; corners too far out to bound walk the whole list.
// The area meets the same boxes as a point or a rectangle does.
template <class BoxTest, class Test>
CInstance* WalkNear(CInstance* self, int32_t obj, bool notme, double x1, double y1, double x2, double y2,
                    BoxTest box_test, Test test) {
  RArea area;
  bool bounded = AreaOf(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), area);
  return Walk(self, obj, notme, bounded ? &area : nullptr, box_test, test);
}

CInstance* FindCollisionAtPoint(CInstance* self, int32_t obj, bool precise, bool notme, double x, double y) {
  // A point's area is the one pixel it lies in.
  RArea area;
  const bool bounded = PointAreaOf(x, y, area);
  return Walk(self, obj, notme, bounded ? &area : nullptr, kAnyBox,
              [&](CInstance& i) { return i.CollidesWithPoint(precise, x, y); });
}

CInstance* FindCollisionInRectangle(CInstance* self, int32_t obj, bool precise, bool notme, double x1, double y1,
                                    double x2, double y2) {
  const RRectangleQuery rect(x1, y1, x2, y2);
  return WalkNear(self, obj, notme, x1, y1, x2, y2, kAnyBox,
                  [&](CInstance& i) { return i.CollidesWithRectangle(precise, rect); });
}

// The ellipse's own box test costs about what reading a near instance does,
// so only the area sorts its candidates.
CInstance* FindCollisionInEllipse(CInstance* self, int32_t obj, bool precise, bool notme, double x1, double y1,
                                  double x2, double y2) {
  return WalkNear(self, obj, notme, x1, y1, x2, y2, kAnyBox,
                  [&](CInstance& i) { return i.CollidesWithEllipse(precise, x1, y1, x2, y2); });
}

CInstance* FindCollisionOnLine(CInstance* self, int32_t obj, bool precise, bool notme, double x1, double y1,
                               double x2, double y2) {
  return WalkNear(
      self, obj, notme, x1, y1, x2, y2,
      [&](const RBoundingBox& box) {
        double a = x1, b = y1, c = x2, d = y2;
        return ClipLineToBox(box, a, b, c, d);
      },
      [&](CInstance& i) { return i.CollidesWithLine(precise, x1, y1, x2, y2); });
}

CInstance* FindInstanceAtPosition(int32_t obj, double x, double y) {
  return FindCollisionAtPoint(nullptr, obj, true, false, x, y);
}

bool IsPositionMeeting(int32_t obj, double x, double y) { return FindInstanceAtPosition(obj, x, y) != nullptr; }

int32_t CountInstances(int32_t obj) {
  CRoom* room = CurrentLiveRoom();
  if (!room) return 0;
  if (obj >= kFirstInstanceId) {
    const auto with_id = room->ActiveIds().All(obj);
    return std::any_of(with_id.begin(), with_id.end(), [](const CInstance* i) { return !i->marked_destroyed; }) ? 1
                                                                                                              : 0;
  }
  return room->CountLiveInstances(obj);
}

CInstance* FindNearestInstance(double x, double y, int32_t obj) {
  return FindByDistance(x, y, obj, 1e10, [](double m, double best) { return m < best; });
}

CInstance* FindFurthestInstance(double x, double y, int32_t obj) {
  return FindByDistance(x, y, obj, -1, [](double m, double best) { return m > best; });
}

CInstance* FindInstanceAtPlace(CInstance* self, int32_t obj, double x, double y) {
  if (!self) return nullptr;
  return FindMeetingAt(self, obj, false, x, y);
}

bool IsPlaceMeeting(CInstance* self, int32_t obj, double x, double y) {
  return FindInstanceAtPlace(self, obj, x, y) != nullptr;
}

bool IsPlaceEmpty(CInstance* self, double x, double y) {
  if (!self) return true;
  return FindMeetingAt(self, kTargetAll, false, x, y) == nullptr;
}

bool IsPlaceFree(CInstance* self, double x, double y) {
  if (!self) return true;
  return FindMeetingAt(self, kTargetAll, true, x, y) == nullptr;
}

static bool IsPlaceClear(CInstance* self, bool all, double x, double y) {
  return all ? IsPlaceEmpty(self, x, y) : IsPlaceFree(self, x, y);
}

void MoveInstanceToRandomPlace(CInstance* self, const CRoom& room, double hsnap, double vsnap) {
  if (!self) return;
  double xmin = 0, xmax = room.width, ymin = 0, ymax = room.height;
  if (SpriteExists(self->sprite_index) || SpriteExists(self->mask_index)) {
    const RBoundingBox& b = self->BoundingBox();
    xmin = std::nearbyint(self->x - b.left);
    xmax = std::nearbyint(room.width + self->x - b.right);
    ymin = std::nearbyint(self->y - b.top);
    ymax = std::nearbyint(room.height + self->y - b.bottom);
  }
  auto draw = [](double low, double high, double snap) {
    const double span = high - low;
    double v = low + (span >= 1 ? RandomBelow(int32_t(std::min(span, double(INT32_MAX)))) : 0);
    if (snap > 0) v = std::floor(v / snap) * snap;
    return v;
  };
  for (int tries = 0; tries < 100; ++tries) {
    const double nx = draw(xmin, xmax, hsnap);
    const double ny = draw(ymin, ymax, vsnap);
    if (IsPlaceFree(self, nx, ny)) {
      self->SetPosition(nx, ny);
      return;
    }
  }
}

void SnapInstanceToGrid(CInstance* self, double hsnap, double vsnap) {
  if (!self) return;
  double x = self->x, y = self->y;
  if (hsnap > 0) x = double(std::nearbyintl((long double)x / hsnap) * hsnap);
  if (vsnap > 0) y = double(std::nearbyintl((long double)y / vsnap) * vsnap);
  self->SetPosition(x, y);
}

void WrapInstanceAroundRoom(CInstance* self, bool horizontal, bool vertical) {
  CRoom* room = CurrentLiveRoom();
  if (!self || !room) return;
  const CSprite* s = GetSprite(self->sprite_index);
  const double w = s ? s->GetWidth() * self->image_xscale : 0;
  const double h = s ? s->GetHeight() * self->image_yscale : 0;
  const double W = room->width, H = room->height;
  if (horizontal) {
    if (self->hspeed < 0 && self->x < 0)
      self->SetPosition(self->x + W + w, self->y);
    else if (self->hspeed > 0 && self->x >= W)
      self->SetPosition(self->x - W - w, self->y);
  }
  if (vertical) {
    if (self->vspeed < 0 && self->y < 0)
      self->SetPosition(self->x, self->y + H + h);
    else if (self->vspeed > 0 && self->y >= H)
      self->SetPosition(self->x, self->y - H - h);
  }
}

void MoveInstanceTowardsPoint(CInstance* self, double x, double y, double speed) {
  if (!self) return;
  self->SetHspeed(x - self->x);
  self->SetVspeed(y - self->y);
  self->SetSpeed(speed);
}

void MoveInstanceToContact(CInstance* self, bool all, double direction, double maxdist) {
  if (!self) return;
  const int64_t n = StepCount(maxdist);
  const double dx = double(std::cos(direction * kDegToRad)), dy = double(-std::sin(direction * kDegToRad));
  if (!IsPlaceClear(self, all, self->x, self->y)) return;
  for (int64_t k = 0; k < n; ++k) {
    const double nx = self->x + dx, ny = self->y + dy;
    if (!IsPlaceClear(self, all, nx, ny)) break;
    self->SetPosition(nx, ny);
  }
}

void MoveInstanceOutside(CInstance* self, bool all, double direction, double maxdist) {
  if (!self) return;
  const int64_t n = StepCount(maxdist);
  const double dx = double(std::cos(direction * kDegToRad)), dy = double(-std::sin(direction * kDegToRad));
  if (IsPlaceClear(self, all, self->x, self->y)) return;
  for (int64_t k = 0; k < n; ++k) {
    self->SetPosition(self->x + dx, self->y + dy);
    if (IsPlaceClear(self, all, self->x, self->y)) break;
  }
}

void BounceInstance(CInstance* self, bool advanced, bool all) {
  if (!self) return;
  bool blocked = false;
  if (!IsPlaceClear(self, all, self->x, self->y)) {
    self->SetPosition(self->xprevious, self->yprevious);
    blocked = true;
  }
  const double x0 = self->x, y0 = self->y;
  if (!advanced) {
    const double hs = self->hspeed, vs = self->vspeed;
    const bool hb = !IsPlaceClear(self, all, x0 + hs, y0);
    const bool vb = !IsPlaceClear(self, all, x0, y0 + vs);
    const bool db = !IsPlaceClear(self, all, x0 + hs, y0 + vs);
    if ((hb && vb) || (!hb && !vb && db)) {
      self->SetHspeed(-hs);
      self->SetVspeed(-vs);
    } else {
      if (hb) self->SetHspeed(-hs);
      if (vb) self->SetVspeed(-vs);
    }
    return;
  }
  const double base = 10 * std::nearbyint(self->direction / 10);
  const double sp = self->speed;
  auto clear_at = [&](double a) {
    const long double r = a * kDegToRad;
    return IsPlaceClear(self, all, double(x0 + std::cos(r) * sp), double(y0 - std::sin(r) * sp));
  };
  double a1 = base, a2 = base;
  for (int k = 0; k < 35; ++k) {
    a1 -= 10;
    if (clear_at(a1)) break;
    blocked = true;
  }
  for (int k = 0; k < 35; ++k) {
    a2 += 10;
    if (clear_at(a2)) break;
    blocked = true;
  }
  if (blocked) self->SetDirection(a1 + a2 + 180 - base);
}

CInstance* CreateInstance(int32_t object, double x, double y) {
  if (!ObjectExists(object)) {
    ShowRuntimeError("Creating instance for non-existing object: " + std::to_string(object), false);
    return nullptr;
  }
  CRoom* room = CurrentLiveRoom();
  if (!room) return nullptr;
  CInstance* inst = room->AddInstance(object, x, y);
  PerformInstanceEvent(inst, inst, kEventTypeCreate, 0);
  return inst;
}

void DestroyInstance(CInstance* inst) {
  if (!inst) return;
  PerformInstanceEvent(inst, inst, kEventTypeDestroy, 0);
  inst->MarkDestroyed();
}

void ChangeInstanceObject(CInstance* inst, int32_t object, bool perform) {
  if (!ObjectExists(object)) {
    ShowRuntimeError("Asking to change into non-existing object: " + std::to_string(object), false);
    return;
  }
  CRoom* room = CurrentLiveRoom();
  if (!inst || !room) return;
  if (perform) PerformInstanceEvent(inst, inst, kEventTypeDestroy, 0);
  CInstance* made = room->AddInstance(object, inst->x, inst->y);
  made->Assign(*inst);
  made->SetObjectIndex(object);
  inst->MarkDestroyed();
  if (perform) PerformInstanceEvent(made, made, kEventTypeCreate, 0);
}

void DestroyInstancesAtPosition(double x, double y) {
  CRoom* room = CurrentLiveRoom();
  if (!room) return;
  const int32_t count = room->InstanceCount();
  for (int32_t i = 0; i < count && i < room->InstanceCount(); ++i) {
    CInstance* inst = room->GetInstance(i);
    if (inst->CollidesWithPoint(true, x, y)) DestroyInstance(inst);
  }
}

void ChangeInstancesAtPosition(int32_t object, bool perform, double x, double y) {
  if (!ObjectExists(object)) {
    ShowRuntimeError("Asking to change into non-existing object: " + std::to_string(object), false);
    return;
  }
  CRoom* room = CurrentLiveRoom();
  if (!room) return;
  const int32_t count = room->InstanceCount();
  for (int32_t i = 0; i < count && i < room->InstanceCount(); ++i) {
    CInstance* inst = room->GetInstance(i);
    if (inst->CollidesWithPoint(true, x, y)) ChangeInstanceObject(inst, object, perform);
  }
}

void SetInstanceSprite(CInstance* inst, int32_t sprite) {
  if (!SpriteExists(sprite)) {
    ShowRuntimeError("Setting instance to non-existing sprite: " + std::to_string(sprite), false);
    return;
  }
  if (inst) inst->SetSpriteIndex(sprite);
}

void GotoRoom(int32_t room_index, int32_t transition) {
  g_run.pending_room_change = room_index;
  g_run.transition_kind = transition;
  if (!RoomExists(room_index)) {
    ShowRuntimeError("Unexisting room number: " + std::to_string(room_index), true);
    g_run.pending_room_change = kRoomChangeAbort;
  }
}

void GotoPreviousRoom(int32_t transition) {
  if (g_loop.room == GetFirstRoom()) {
    ShowRuntimeError("Moving to previous room before the first room.", true);
    g_run.pending_room_change = kRoomChangeAbort;
    return;
  }
  GotoRoom(GetPreviousRoom(g_loop.room), transition);
}

void GotoNextRoom(int32_t transition) {
  if (g_loop.room == GetLastRoom()) {
    ShowRuntimeError("Moving to next room after the last room.", true);
    g_run.pending_room_change = kRoomChangeAbort;
    return;
  }
  GotoRoom(GetNextRoom(g_loop.room), transition);
}

void RestartRoom(int32_t transition) { GotoRoom(g_loop.room, transition); }

void RequestGameEnd() { g_run.pending_room_change = kRoomChangeEnd; }

void RequestGameRestart() { g_run.pending_room_change = kRoomChangeRestart; }
