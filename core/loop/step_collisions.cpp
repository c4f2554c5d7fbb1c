#include "core/loop/step_collisions.h"

#include <algorithm>
#include <vector>

#include "core/world/collision_grid.h"
#include "core/world/object_list_grid.h"
#include "core/world/instance.h"
#include "core/world/instance_commands.h"
#include "core/resources/object.h"
#include "core/events/object_lists.h"
#include "core/loop/step_iteration.h"
#include "core/loop/loop_state.h"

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

// An instance of the other object whose box meets p's, with its list key.
struct RCandidate {
  uint64_t key;
  CInstance* inst;
};

// What the pass reuses from one instance to the next: with the list grid,
// the object it was built for and the lists' generation then.
struct RScratch {
  std::vector<int32_t> found;
  std::vector<RCandidate> candidates;
  CObjectListGrid list_grid;
  int32_t list_grid_object = -1;
  uint64_t list_grid_generation = 0;
  bool list_grid_off = false;
  // The two instances of the last collision and where they were in the
  // grid's list (-1: p of another object, never in it), which spare the
  // look-up of most moves.
  const CInstance* collided[2] = {nullptr, nullptr};
  int32_t collided_at[2] = {-1, -1};
};

// The instances whose boxes went out of date while the pass ran. The pass
// puts this observer before the one it found and hands every report on.
struct RMoveLog {
  std::vector<CInstance*> moved;
  bool overflowed = false;
  CInstance::TBoundingBoxObserver next = nullptr;
};
RMoveLog g_moves;
constexpr size_t kMostLoggedMoves = 4096;

void LogMove(CInstance& inst) {
  if (g_moves.moved.size() < kMostLoggedMoves)
    g_moves.moved.push_back(&inst);
  else
    g_moves.overflowed = true;
  if (g_moves.next) g_moves.next(inst);
}

void StartMoveLog() {
  const CInstance::TBoundingBoxObserver found = CInstance::BoundingBoxObserver();
  if (found != LogMove) g_moves.next = found;
  CInstance::SetBoundingBoxObserver(LogMove);
  g_moves.moved.clear();
  g_moves.overflowed = false;
}

// Puts back the observer the pass found when the list grid put its own
// first, unless an event installed another since.
struct RMoveLogScope {
  ~RMoveLogScope() {
    if (CInstance::BoundingBoxObserver() == LogMove) CInstance::SetBoundingBoxObserver(g_moves.next);
    g_moves.moved.clear();
  }
};

// The position of q, whose list key is `key`, in an object list between lo
// and hi inclusive, or -1. The list is ordered by the room's list keys,
// which are handed out one after another, so a key mostly sits near where
// a straight line between the keys at the ends of the range puts it: the
// search reads there first, then steps away from it by doubling strides
// until it passes the key, then halves what is left. Every list read may
// wait on memory, so the few reads near the guess beat halving the whole
// list; uneven keys cost at most about twice the halving.
int32_t PositionInList(const CRoom& room, const std::vector<CInstance*>& list, int32_t lo, int32_t hi, uint64_t key,
                       const CInstance* q) {
  auto key_at = [&](int32_t i) { return room.ListOrderKey(list[size_t(i)]); };
  auto found = [&](int32_t i) { return list[size_t(i)] == q ? i : -1; };
  const uint64_t klo = key_at(lo), khi = key_at(hi);
  if (key == klo) return found(lo);
  if (key == khi) return found(hi);
  if (key < klo || key > khi || hi - lo < 2) return -1;
  // Here key lies strictly between the keys at lo and hi.
  const double share = double(key - klo) / double(khi - klo);
  const int32_t guess = std::clamp(lo + int32_t(share * double(hi - lo) + 0.5), lo + 1, hi - 1);
  const uint64_t k = key_at(guess);
  if (k == key) return found(guess);
  if (k < key) {
    lo = guess;
    for (int32_t stride = 1; lo + stride < hi; stride *= 2) {
      const uint64_t ks = key_at(lo + stride);
      if (ks == key) return found(lo + stride);
      if (ks > key) {
        hi = lo + stride;
        break;
      }
      lo += stride;
    }
  } else {
    hi = guess;
    for (int32_t stride = 1; hi - stride > lo; stride *= 2) {
      const uint64_t ks = key_at(hi - stride);
      if (ks == key) return found(hi - stride);
      if (ks < key) {
        lo = hi - stride;
        break;
      }
      hi -= stride;
    }
  }
  while (hi - lo > 1) {
    const int32_t mid = lo + (hi - lo) / 2;
    const uint64_t km = key_at(mid);
    if (km == key) return found(mid);
    (km < key ? lo : hi) = mid;
  }
  return -1;
}

// The instances of b at the positions after `after` up to `last` of its
// list whose boxes meet p's box now, in list order. The list is ordered by
// the room's list keys, so the positions bound a range of keys.
void GridCandidates(CRoom& room, const CInstance& p, int32_t b, const std::vector<CInstance*>& list, int32_t after,
                    int32_t last, RScratch& s) {
  s.candidates.clear();
  if (last <= after) return;
  const uint64_t low = after >= 0 ? room.ListOrderKey(list[size_t(after)]) : 0;
  const uint64_t high = room.ListOrderKey(list[size_t(last)]);
  UseCollisionGrid(&room);
  CCollisionGrid& grid = room.CollisionGrid();
  const RBoundingBox& box = p.BoundingBox();
  grid.Query(box.left, box.top, box.right, box.bottom, CCollisionGrid::EObjects::kExact, b, s.found);
  // Each candidate is read here and again by the collision test; asking for
  // all of them first lets their loads overlap.
  for (size_t k = 0; k < s.found.size() && k < 16; ++k) {
    const CInstance* q = grid.At(s.found[k]);
    PrefetchStepFields(q);
    __builtin_prefetch(&q->list_key);
  }
  for (int32_t slot : s.found) {
    CInstance* q = grid.At(slot);
    if (q->object_index != b) continue;
    const uint64_t key = room.ListOrderKey(q);
    if ((after < 0 || key > low) && key <= high) s.candidates.push_back({key, q});
  }
  // The grid gives the active list's order, which is the list order until
  // instances are sorted by depth.
  auto by_key = [](const RCandidate& x, const RCandidate& y) { return x.key < y.key; };
  if (!std::is_sorted(s.candidates.begin(), s.candidates.end(), by_key))
    std::sort(s.candidates.begin(), s.candidates.end(), by_key);
}

// Walks the positions first..end of b's list for p, as the plain walk does,
// but visits only the instances whose boxes meet p's. Events may move,
// create or destroy anything, so after each collision the candidates are
// asked for again from the position reached.
void CollideThroughGrid(CRoom& room, CInstance& p, int32_t b, int32_t first, int32_t end, RScratch& s) {
  int32_t reached = first - 1;
  bool again = true;
  while (again) {
    again = false;
    const std::vector<CInstance*>& list = room.ExactObjectInstances(b);
    const int32_t last = std::min(end, int32_t(list.size())) - 1;
    GridCandidates(room, p, b, list, reached, last, s);
    for (const RCandidate& c : s.candidates) {
      if (!NoRoomChangePending() || p.marked_destroyed) return;
      if (!p.CollidesWithInstance(*c.inst, true)) continue;
      reached = PositionInList(room, list, std::max(reached, 0), last, c.key, c.inst);
      Collide(p, *c.inst);
      again = reached >= 0;
      break;
    }
  }
}

// Brings the list grid up to date with b's list as it is now: rereads the
// boxes reported moved and takes what was appended. Built anew for another
// object or when the lists were built anew. False when it can no longer
// hear of moves: a collision query in an event put the room's observer
// back, and the room's grid serves the rest of the pass.
bool SyncListGrid(CRoom& room, int32_t b, RScratch& s) {
  const std::vector<CInstance*>& list = room.ExactObjectInstances(b);
  CObjectListGrid& grid = s.list_grid;
  if (s.list_grid_object >= 0 && CInstance::BoundingBoxObserver() != LogMove) {
    s.list_grid_object = -1;
    s.list_grid_off = true;
  }
  if (s.list_grid_off) return false;
  if (s.list_grid_object != b || s.list_grid_generation != room.ListGeneration() ||
      grid.Size() > int32_t(list.size()) || g_moves.overflowed) {
    StartMoveLog();
    grid.Build(list);
    s.list_grid_object = b;
    s.list_grid_generation = room.ListGeneration();
    s.collided[0] = s.collided[1] = nullptr;
    return true;
  }
  for (CInstance* inst : g_moves.moved) {
    const bool known = inst == s.collided[0] || inst == s.collided[1];
    const int32_t at = inst == s.collided[0] ? s.collided_at[0] : s.collided_at[1];
    const int32_t j = known && at < 0 ? -1 : grid.PositionOf(inst, known ? at : -1);
    if (j >= 0) grid.Reread(j, inst);
  }
  g_moves.moved.clear();
  s.collided[0] = s.collided[1] = nullptr;
  for (int32_t j = grid.Size(); j < int32_t(list.size()); ++j) grid.Reread(j, list[size_t(j)]);
  return true;
}

// The walk of CollideThroughGrid over the list grid, which answers in list
// positions: a collision's position is where the walk goes on from. p is
// at `own` in b's list, or -1 when of another object.
void CollideThroughListGrid(CRoom& room, CInstance& p, int32_t own, int32_t b, int32_t first, int32_t end,
                            RScratch& s) {
  int32_t reached = first - 1;
  bool again = true;
  while (again) {
    again = false;
    if (!SyncListGrid(room, b, s)) {
      CollideThroughGrid(room, p, b, reached + 1, end, s);
      return;
    }
    const std::vector<CInstance*>& list = room.ExactObjectInstances(b);
    const int32_t last = std::min(end, int32_t(list.size())) - 1;
    for (int32_t j : s.list_grid.Query(p.BoundingBox(), reached, last)) {
      if (!NoRoomChangePending() || p.marked_destroyed) return;
      CInstance* q = list[size_t(j)];
      if (!q || !p.CollidesWithInstance(*q, true)) continue;
      reached = j;
      s.collided[0] = &p, s.collided_at[0] = own;
      s.collided[1] = q, s.collided_at[1] = j;
      Collide(p, *q);
      again = true;
      break;
    }
  }
}

// The list grid reads every box of b's list once a pass: worth it when
// enough of a's instances query it.
bool UseListGrid(int32_t count_a, int32_t count_b) { return 8 * int64_t(count_a) >= count_b; }

void CollidePair(CRoom& room, int32_t a, int32_t b, RScratch& s) {
  const int32_t count_a = room.CountExactObjectInstances(a);
  const bool use_grid = BroadPhaseEnabled() && room.CountExactObjectInstances(b) > kGridThreshold;
  const bool use_list_grid =
      use_grid && !s.list_grid_off && UseListGrid(count_a, room.CountExactObjectInstances(b));
  // A pair walked another way since may have put the room's observer back:
  // the grid is built anew then.
  if (CInstance::BoundingBoxObserver() != LogMove) s.list_grid_object = -1;
  for (int32_t i = 0; i < count_a && NoRoomChangePending(); ++i) {
    // Events may add to the lists or build them anew: each is asked for again.
    const std::vector<CInstance*>& list_a = room.ExactObjectInstances(a);
    if (size_t(i) >= list_a.size()) continue;
    if (size_t(i) + kPrefetchAhead < list_a.size()) PrefetchStepFields(list_a[size_t(i) + kPrefetchAhead]);
    CInstance* p = list_a[size_t(i)];
    if (!p || p->marked_destroyed) continue;
    const int32_t count_b = int32_t(room.ExactObjectInstances(b).size());
    if (use_list_grid) {
      CollideThroughListGrid(room, *p, a == b ? i : -1, b, a == b ? i : 0, count_b, s);
      continue;
    }
    if (use_grid) {
      CollideThroughGrid(room, *p, b, a == b ? i : 0, count_b, s);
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
  CRoom* room = g_loop.current_room;
  if (!room) return;
  // Kept from step to step for its buffers; the list grid is built anew.
  static RScratch scratch;
  scratch.list_grid_object = -1;
  scratch.list_grid_off = false;
  RMoveLogScope log;
  for (const auto& [a, b] : CollisionPairs()) {
    if (!NoRoomChangePending()) return;
    CollidePair(*room, a, b, scratch);
  }
}
