/*
 * Runs the collision pass of a step: for each object pair from CollisionPairs, instances of the
 * first object are tested against instances of the second, and each overlapping pair gets a
 * collision event in both directions. Solid instances are moved back before the events and forward
 * after them, and the pass stops once a room change is pending.
 */
#include "core/step_collisions.h"

#include <vector>

#include "core/collision_grid.h"
#include "core/instance.h"
#include "core/object.h"
#include "core/object_lists.h"
#include "core/step_iteration.h"

namespace {

void GoBack(CInstance& inst) {
  inst.SetPosition(inst.xprevious, inst.yprevious);
  inst.SetPathPosition(inst.path_positionprevious);
}

void MoveOn(CInstance& inst) {
  inst.StepPath();
  inst.SetPosition(inst.x + inst.hspeed, inst.y + inst.vspeed);
}

// Both go back first so the events see the positions from before the overlap; if moving on again
// still overlaps, both stay back.
void Collide(CInstance& p, CInstance& q) {
  if (p.solid || q.solid) {
    GoBack(p);
    GoBack(q);
  }
  PerformEvent(&p, &q, p.object_index, kEventTypeCollision, q.object_index);
  PerformEvent(&q, &p, q.object_index, kEventTypeCollision, p.object_index);
  if (p.solid || q.solid) {
    MoveOn(p);
    MoveOn(q);
    if (p.CollidesWithInstance(q, true)) {
      GoBack(p);
      GoBack(q);
    }
  }
}

// Below this many candidates the lists are walked directly.
constexpr int32_t kGridThreshold = 32;

// The candidates q of object b for p, in list order: for a pair of one
// object with itself only those after p.
void CollideThroughGrid(CRoom& room, CInstance& p, int32_t b, bool same, std::vector<int32_t>& found) {
  found.clear();
  room.CollisionGrid().Query(p.bbox_left, p.bbox_top, p.bbox_right, p.bbox_bottom, found);
  bool past_p = !same;
  for (int32_t index : found) {
    // Checked inside the loop because a collision event can ask for a room change or destroy p.
    if (!NoRoomChangePending() || p.marked_destroyed) return;
    CInstance* q = room.GetInstance(index);
    if (!q) continue;
    if (q == &p) {
      past_p = true;
      continue;
    }
    // For an object paired with itself, candidates found before p are skipped, so one pair of
    // instances is not handled in both orders.
    if (!past_p || q->object_index != b) continue;
    if (p.CollidesWithInstance(*q, true)) Collide(p, *q);
  }
}

void CollidePair(CRoom& room, int32_t a, int32_t b) {
  const int32_t count_a = room.CountExactObjectInstances(a);
  // Chosen once per pair from b's count: with more than 32 instances of b, the grid narrows the
  // candidates to those near p's box.
  const bool use_grid = room.CountExactObjectInstances(b) > kGridThreshold;
  std::vector<int32_t> found;
  for (int32_t i = 0; i < count_a && NoRoomChangePending(); ++i) {
    CInstance* p = room.GetExactObjectInstance(a, i);
    if (!p || p->marked_destroyed) continue;
    if (use_grid) {
      CollideThroughGrid(room, *p, b, a == b, found);
      continue;
    }
    const int32_t count_b = room.CountExactObjectInstances(b);
    // For an object paired with itself, j starts at i, so no pair of instances is visited in both
    // orders.
    for (int32_t j = a == b ? i : 0; j < count_b && NoRoomChangePending(); ++j) {
      CInstance* q = room.GetExactObjectInstance(b, j);
      if (p->marked_destroyed) break;
      if (!q) continue;
      if (p->CollidesWithInstance(*q, true)) Collide(*p, *q);
    }
  }
}

}  // namespace

void HandleCollisionEvents() {
  CRoom* room = GameState.current_room;
  if (!room) return;
  for (const auto& [a, b] : CollisionPairs()) {
    if (!NoRoomChangePending()) return;
    CollidePair(*room, a, b);
  }
}
