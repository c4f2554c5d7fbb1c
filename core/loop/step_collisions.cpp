#include "core/loop/step_collisions.h"

#include <algorithm>
#include <vector>

#include "core/world/collision_grid.h"
#include "core/world/instance.h"
#include "core/world/instance_commands.h"
#include "core/resources/object.h"
#include "core/events/object_lists.h"
#include "core/loop/step_iteration.h"

namespace {

void GoBack(CInstance& inst) {
  inst.SetPosition(inst.xprevious, inst.yprevious);
  inst.SetPathPosition(inst.path_positionprevious);
}

void MoveOn(CInstance& inst) {
  inst.StepPath();
  inst.SetPosition(inst.x + inst.hspeed, inst.y + inst.vspeed);
}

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

// Below this many instances of the other object its list is walked directly.
constexpr int32_t kGridThreshold = 32;

// The position of q in the exact list of its object b, or -1. Every object
// list is kept in the room's list-order keys, so a binary search finds it.
int32_t PositionInList(const CRoom& room, int32_t b, const CInstance* q) {
  const uint64_t key = room.ListOrderKey(q);
  int32_t lo = 0, hi = room.CountExactObjectInstances(b);
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (room.ListOrderKey(room.GetExactObjectInstance(b, mid)) < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return room.GetExactObjectInstance(b, lo) == q ? lo : -1;
}

// The instances of b at the positions after `after` and below `end` of its
// list whose boxes meet p's box now, in list order. The list is ordered by
// the room's list keys, so the positions bound a range of keys.
void GridCandidates(CRoom& room, const CInstance& p, int32_t b, int32_t after, int32_t end,
                    std::vector<int32_t>& found, std::vector<std::pair<uint64_t, CInstance*>>& candidates) {
  found.clear();
  candidates.clear();
  const int32_t last = std::min(end, room.CountExactObjectInstances(b)) - 1;
  if (last <= after) return;
  const uint64_t low = after >= 0 ? room.ListOrderKey(room.GetExactObjectInstance(b, after)) : 0;
  const uint64_t high = room.ListOrderKey(room.GetExactObjectInstance(b, last));
  UseCollisionGrid(&room);
  const RBoundingBox& box = p.BoundingBox();
  room.CollisionGrid().Query(box.left, box.top, box.right, box.bottom, CCollisionGrid::EObjects::kExact, b, found);
  for (int32_t slot : found) {
    CInstance* q = room.CollisionGrid().At(slot);
    if (q->object_index != b) continue;
    const uint64_t key = room.ListOrderKey(q);
    if ((after < 0 || key > low) && key <= high) candidates.emplace_back(key, q);
  }
  std::sort(candidates.begin(), candidates.end());
}

// Walks the positions first..end of b's list for p, as the plain walk does,
// but visits only the instances whose boxes meet p's. Events may move,
// create or destroy anything, so after each collision the candidates are
// asked for again from the position reached.
void CollideThroughGrid(CRoom& room, CInstance& p, int32_t b, int32_t first, int32_t end,
                        std::vector<int32_t>& found, std::vector<std::pair<uint64_t, CInstance*>>& candidates) {
  int32_t reached = first - 1;
  bool again = true;
  while (again) {
    again = false;
    GridCandidates(room, p, b, reached, end, found, candidates);
    for (const auto& [key, q] : candidates) {
      if (!NoRoomChangePending() || p.marked_destroyed) return;
      if (!p.CollidesWithInstance(*q, true)) continue;
      reached = PositionInList(room, b, q);
      Collide(p, *q);
      again = reached >= 0;
      break;
    }
  }
}

void CollidePair(CRoom& room, int32_t a, int32_t b) {
  const int32_t count_a = room.CountExactObjectInstances(a);
  const bool use_grid = BroadPhaseEnabled() && room.CountExactObjectInstances(b) > kGridThreshold;
  std::vector<int32_t> found;
  std::vector<std::pair<uint64_t, CInstance*>> candidates;
  for (int32_t i = 0; i < count_a && NoRoomChangePending(); ++i) {
    CInstance* p = room.GetExactObjectInstance(a, i);
    if (!p || p->marked_destroyed) continue;
    const int32_t count_b = room.CountExactObjectInstances(b);
    if (use_grid) {
      CollideThroughGrid(room, *p, b, a == b ? i : 0, count_b, found, candidates);
      continue;
    }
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
