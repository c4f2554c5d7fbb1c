#include "core/world/collision_grid.h"

#include <algorithm>
#include <cstring>

#include "core/resources/object_table.h"
#include "core/world/instance.h"

namespace {

// A box spanning more than 16 x 16 cells is kept apart and offered to every
// query.
constexpr int32_t kMaxSpan = 16;
// The array part covers at most this many cells (of a cache line each).
constexpr int64_t kMaxDenseCells = int64_t(1) << 18;

}  // namespace

CCollisionGrid::RCells CCollisionGrid::CellsOf(const RBoundingBox& b) {
  return {b.left >> kCellShift, b.top >> kCellShift, b.right >> kCellShift, b.bottom >> kCellShift};
}

bool CCollisionGrid::Huge(const RCells& c) {
  return int64_t(c.x1) - c.x0 >= kMaxSpan || int64_t(c.y1) - c.y0 >= kMaxSpan;
}

bool CCollisionGrid::Under(const RCells& c, int64_t cx, int64_t cy) {
  return c.x0 <= cx && cx <= c.x1 && c.y0 <= cy && cy <= c.y1;
}

void CCollisionGrid::Record(int32_t slot, CInstance* inst) {
  Keep(boxes_[size_t(slot)], inst->BoundingBox());
  objects_[size_t(slot)] = inst->object_index;
  insts_[size_t(slot)] = inst;
}

// The room keys its instances in the active list's order when it builds
// its object lists and gives each appended instance the next key, so keys
// of one generation rising with the slots stay in list order until the
// active list changes other than by appending, which rebuilds the grid.
// Keys that lapsed together are all equal, which orders by slot too.
bool CCollisionGrid::KeyedAfter(const CInstance& later, const CInstance& earlier) {
  return later.list_generation == earlier.list_generation && later.list_key > earlier.list_key;
}

CCollisionGrid::TSlots* CCollisionGrid::Cell(int64_t cx, int64_t cy, bool make) {
  const int64_t dx = cx - dense_x0_, dy = cy - dense_y0_;
  if (dx >= 0 && dy >= 0 && dx < dense_w_ && dy < dense_h_) return &dense_[size_t(dy * dense_w_ + dx)];
  if (make) return &cells_[Key(cx, cy)];
  auto it = cells_.find(Key(cx, cy));
  return it != cells_.end() ? &it->second : nullptr;
}

const CCollisionGrid::TSlots* CCollisionGrid::MapCell(int64_t cx, int64_t cy) const {
  auto it = cells_.find(Key(cx, cy));
  return it != cells_.end() ? &it->second : &kNoSlots;
}

// A slot is mostly appended (the grid is built in slot order) or put among
// a few: the search runs from the end.
void CCollisionGrid::TSlots::Insert(int32_t slot) {
  if (size_ == capacity_) {
    auto grown = std::make_unique<int32_t[]>(size_t(capacity_) * 2);
    std::copy(begin(), end(), grown.get());
    spill_ = std::move(grown);
    capacity_ *= 2;
  }
  int32_t* v = spill_ ? spill_.get() : inline_;
  int32_t k = size_;
  for (; k > 0 && v[k - 1] > slot; --k) v[k] = v[k - 1];
  v[k] = slot;
  ++size_;
}

void CCollisionGrid::TSlots::Erase(int32_t slot) {
  int32_t* v = spill_ ? spill_.get() : inline_;
  int32_t* at = std::lower_bound(v, v + size_, slot);
  if (at == v + size_ || *at != slot) return;
  std::copy(at + 1, v + size_, at);
  --size_;
  // A list that grew past the cell and shrank well back moves in again, so
  // that a crowd passing through leaves no cell read through a pointer.
  if (spill_ && size_ <= kInline / 2) {
    std::copy(v, v + size_, inline_);
    spill_.reset();
    capacity_ = kInline;
  }
}

void CCollisionGrid::TSlots::Clear() {
  spill_.reset();
  size_ = 0;
  capacity_ = kInline;
}

// Each cell keeps its slots in ascending order, so a query that meets one
// cell needs no sorting.
void CCollisionGrid::Enter(int32_t slot, const RCells& c, const RCells* keep) {
  if (Huge(c)) {
    huge_.Insert(slot);
    return;
  }
  if (keep && Huge(*keep)) keep = nullptr;
  for (int64_t cy = c.y0; cy <= c.y1; ++cy)
    for (int64_t cx = c.x0; cx <= c.x1; ++cx)
      if (!keep || !Under(*keep, cx, cy)) Cell(cx, cy, true)->Insert(slot);
}

void CCollisionGrid::Leave(int32_t slot, const RCells& c, const RCells* keep) {
  if (Huge(c)) {
    huge_.Erase(slot);
    return;
  }
  if (keep && Huge(*keep)) keep = nullptr;
  for (int64_t cy = c.y0; cy <= c.y1; ++cy)
    for (int64_t cx = c.x0; cx <= c.x1; ++cx)
      if (!keep || !Under(*keep, cx, cy))
        if (TSlots* cell = Cell(cx, cy, false)) cell->Erase(slot);
}

void CCollisionGrid::Build() {
  const size_t n = active_->size();
  boxes_.resize(n);
  objects_.resize(n);
  insts_.resize(n);
  // The array covers the instances' cells with a margin for what moves.
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  in_list_order_ = true;
  for (size_t i = 0; i < n; ++i) {
    CInstance* inst = (*active_)[i];
    if (i > 0 && !KeyedAfter(*inst, *(*active_)[i - 1])) in_list_order_ = false;
    inst->grid_slot = int32_t(i);
    Record(int32_t(i), inst);
    const RCells c = CellsOf(Unkept(boxes_[i]));
    if (Huge(c)) continue;
    x0 = std::min<int64_t>(x0, c.x0);
    y0 = std::min<int64_t>(y0, c.y0);
    x1 = std::max<int64_t>(x1, c.x1);
    y1 = std::max<int64_t>(y1, c.y1);
  }
  dense_.clear();
  dense_w_ = dense_h_ = 0;
  if (x0 <= x1) {
    x0 -= 4, y0 -= 4, x1 += 4, y1 += 4;
    if ((x1 - x0 + 1) <= kMaxDenseCells && (y1 - y0 + 1) <= kMaxDenseCells &&
        (x1 - x0 + 1) * (y1 - y0 + 1) <= kMaxDenseCells) {
      dense_x0_ = x0;
      dense_y0_ = y0;
      dense_w_ = x1 - x0 + 1;
      dense_h_ = y1 - y0 + 1;
      dense_.resize(size_t(dense_w_ * dense_h_));
    }
  }
  cells_.clear();
  huge_.Clear();
  heads_.assign(heads_.size(), -1);
  filed_.clear();
  strays_.clear();
  any_stale_ = false;
  next_stale_.assign(n, -1);
  filed_under_.assign(n, -1);
  for (size_t i = 0; i < n; ++i) Enter(int32_t(i), CellsOf(Unkept(boxes_[i])));
  built_ = true;
}

void CCollisionGrid::Appended(CInstance* inst) {
  if (!built_) return;
  const int32_t slot = int32_t(insts_.size());
  if (slot > 0 && !KeyedAfter(*inst, *insts_.back())) in_list_order_ = false;
  inst->grid_slot = slot;
  boxes_.emplace_back();
  objects_.emplace_back();
  insts_.emplace_back();
  next_stale_.push_back(-1);
  filed_under_.push_back(-1);
  Record(slot, inst);
  Enter(slot, CellsOf(Unkept(boxes_.back())));
}

inline void CCollisionGrid::File(int32_t list, int32_t slot) {
  if (size_t(list) >= heads_.size()) heads_.resize(size_t(list) + 1, -1);
  next_stale_[size_t(slot)] = heads_[size_t(list)];
  heads_[size_t(list)] = slot;
  filed_under_[size_t(slot)] = list;
  // Queries of single objects leave the slots they read here: dropped
  // once they are most of it.
  if (filed_.size() > 2 * insts_.size() + 64) ForgetReadSlots();
  filed_.push_back(slot);
  any_stale_ = true;
}

// Keeps each slot still filed once, so that it takes at least as many
// filings again before the next time.
void CCollisionGrid::ForgetReadSlots() {
  std::vector<bool> kept(insts_.size());
  size_t n = 0;
  for (const int32_t slot : filed_)
    if (filed_under_[size_t(slot)] >= 0 && !kept[size_t(slot)]) {
      kept[size_t(slot)] = true;
      filed_[n++] = slot;
    }
  filed_.resize(n);
}

void CCollisionGrid::Moved(CInstance& inst) {
  if (!built_) return;
  const int32_t slot = inst.grid_slot;
  const int32_t object = inst.object_index;
  if (size_t(slot) < insts_.size() && insts_[size_t(slot)] == &inst) {
    const int32_t list = objects_[size_t(slot)] == object ? ListOf(object) : 0;
    const int32_t filed = filed_under_[size_t(slot)];
    if (filed == list || filed == 0) return;
    if (filed < 0) return File(list, slot);
  }
  // An instance not held in the slot it carries (one of another room or
  // list, or the list changed without the grid being told), or one filed
  // under an object it no longer has. Whether the instance is in that slot
  // of the list is checked when its box is read.
  strays_.push_back({slot, &inst});
  any_stale_ = true;
  // Strays read and changed again many times between queries: building
  // anew costs less than the list.
  if (strays_.size() > 2 * insts_.size() + 64) Invalidate();
}

// Reads the boxes of a list's slots; rereading a box that did not change is
// harmless. After a pass that moved everything, the instances wait in
// memory: a second walk along the list, a few slots ahead, asks for them.
void CCollisionGrid::ReadStaleList(int32_t list) {
  int32_t slot = heads_[size_t(list)], ahead = slot;
  heads_[size_t(list)] = -1;
  for (size_t k = 0; k < kPrefetchAhead && ahead >= 0; ++k) ahead = next_stale_[size_t(ahead)];
  // An instance not in its slot is not read: the list changed without the
  // grid being told, which rebuilds it once told.
  const size_t n = std::min(insts_.size(), active_->size());
  while (slot >= 0) {
    if (ahead >= 0) {
      PrefetchStepFields(insts_[size_t(ahead)]);
      ahead = next_stale_[size_t(ahead)];
    }
    const int32_t next = next_stale_[size_t(slot)];
    filed_under_[size_t(slot)] = -1;
    if (size_t(slot) < n && (*active_)[size_t(slot)] == insts_[size_t(slot)]) Reread(slot, *insts_[size_t(slot)]);
    slot = next;
  }
}

void CCollisionGrid::ReadStrays() {
  const size_t n = std::min(insts_.size(), active_->size());
  for (const RStale& s : strays_)
    // Each instance carries its slot, which holds while the list has the
    // instance there. One not in its slot is not read: one of another room
    // or list, or the list changed without the grid being told, and then
    // the slot's own instance is stale too.
    if (size_t(s.slot) < n && (*active_)[size_t(s.slot)] == s.inst) Reread(s.slot, *s.inst);
  strays_.clear();
}

void CCollisionGrid::ReadStaleBoxes() {
  if (!strays_.empty()) ReadStrays();
  const size_t n = std::min(insts_.size(), active_->size());
  for (size_t k = 0; k < filed_.size(); ++k) {
    if (k + kPrefetchAhead < filed_.size()) PrefetchStepFields(insts_[size_t(filed_[k + kPrefetchAhead])]);
    const int32_t slot = filed_[k];
    const int32_t list = filed_under_[size_t(slot)];
    if (list < 0) continue;
    heads_[size_t(list)] = -1;
    filed_under_[size_t(slot)] = -1;
    if (size_t(slot) < n && (*active_)[size_t(slot)] == insts_[size_t(slot)]) Reread(slot, *insts_[size_t(slot)]);
  }
  filed_.clear();
  any_stale_ = false;
}

// A slot is entered under the cells of its box as recorded.
void CCollisionGrid::Reread(int32_t slot, const CInstance& inst) {
  const RBoundingBox& box = inst.BoundingBox();
  objects_[size_t(slot)] = inst.object_index;
  const RCells was = CellsOf(Unkept(boxes_[size_t(slot)])), now = CellsOf(box);
  Keep(boxes_[size_t(slot)], box);
  if (now == was) return;
  // A move mostly shifts a box by a cell: the cells under both keep it.
  Leave(slot, was, &now);
  Enter(slot, now, &was);
}

const CCollisionGrid::TSlots CCollisionGrid::kNoSlots;

// Whether a box meets the query and its object is wanted is as good as
// random from one entry to the next, so the lists are filtered without
// branching on it: every slot is written, and kept by advancing the end.
template <class Wanted>
bool CCollisionGrid::Collect(int64_t left, int64_t top, int64_t right, int64_t bottom, Wanted wanted, size_t& kept) {
  const int64_t x0 = left >> kCellShift, y0 = top >> kCellShift;
  const int64_t x1 = right >> kCellShift, y1 = bottom >> kCellShift;
  // Boxes are 32-bit: the area clamped to that range meets the same boxes.
  auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  const RKeptBox key = KeyOf(clamp(left), clamp(top), clamp(right), clamp(bottom));
  const RKeptBox* boxes = boxes_.data();
  const int32_t* objects = objects_.data();
  auto keep = [=](int32_t slot) { return wanted(Meets(boxes[slot], key), objects[slot]); };
  // The buffer only grows, so it is written without being cleared first.
  auto room_for = [this](size_t total) {
    if (found_.size() < total) found_.resize(total);
    return found_.data();
  };
  // A query area larger than the cells in use: every slot.
  const int64_t w = x1 - x0 + 1, h = y1 - y0 + 1, most = int64_t(CellCount()) + 64;
  if (w > most || h > most || w * h > most) {
    int32_t* to = room_for(insts_.size());
    kept = 0;
    for (int32_t slot = 0; slot < int32_t(insts_.size()); ++slot) {
      to[kept] = slot;
      kept += keep(slot);
    }
    return false;
  }
  // Each list met is filtered into the buffer in turn; the buffer grows
  // only when a list could overflow it.
  size_t n = 0;
  int lists_kept = 0;
  auto take = [&](const TSlots& list) {
    if (found_.size() < n + list.size()) found_.resize(std::max(2 * found_.size(), n + list.size()));
    int32_t* const from = found_.data() + n;
    int32_t* to = from;
    for (int32_t slot : list) {
      *to = slot;
      to += keep(slot);
    }
    n += size_t(to - from);
    lists_kept += to != from;
  };
  if (!huge_.empty()) take(huge_);
  const int64_t dx0 = x0 - dense_x0_, dy0 = y0 - dense_y0_, dx1 = x1 - dense_x0_, dy1 = y1 - dense_y0_;
  if (dx0 >= 0 && dy0 >= 0 && dx1 < dense_w_ && dy1 < dense_h_) {
    // Mostly the cells lie in the array, row by row. Every cell met is
    // asked for before any is read, so their waits on memory overlap.
    for (int64_t dy = dy0; dy <= dy1; ++dy)
      for (int64_t dx = dx0; dx <= dx1; ++dx) __builtin_prefetch(&dense_[size_t(dy * dense_w_ + dx)]);
    for (int64_t dy = dy0; dy <= dy1; ++dy) {
      const TSlots* row = &dense_[size_t(dy * dense_w_)];
      for (int64_t dx = dx0; dx <= dx1; ++dx)
        if (!row[dx].empty()) take(row[dx]);
    }
  } else {
    for (int64_t cy = y0; cy <= y1; ++cy)
      for (int64_t cx = x0; cx <= x1; ++cx)
        if (const TSlots* cell = Cell(cx, cy, false); cell && !cell->empty()) take(*cell);
  }
  kept = n;
  return lists_kept > 1;
}

// Each list keeps its slots ascending; only slots from several need
// merging, and a box under several cells appears in each. What is kept is
// mostly a few slots: sorted in place.
void CCollisionGrid::Query(int64_t left, int64_t top, int64_t right, int64_t bottom, EObjects which,
                           int32_t object, std::vector<int32_t>& out) {
  if (!Candidates(left, top, right, bottom, which, object, out)) return;
  int32_t* v = out.data();
  const size_t kept = out.size();
  if (kept > 16) {
    std::sort(v, v + kept);
  } else {
    for (size_t k = 1; k < kept; ++k) {
      const int32_t s = v[k];
      size_t j = k;
      for (; j > 0 && v[j - 1] > s; --j) v[j] = v[j - 1];
      v[j] = s;
    }
  }
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

bool CCollisionGrid::Candidates(int64_t left, int64_t top, int64_t right, int64_t bottom, EObjects which,
                                int32_t object, std::vector<int32_t>& out) {
  size_t kept = 0;
  const bool unordered = Gather(left, top, right, bottom, which, object, kept);
  out.assign(found_.begin(), found_.begin() + std::ptrdiff_t(kept));
  return unordered;
}

bool CCollisionGrid::Gather(int64_t left, int64_t top, int64_t right, int64_t bottom, EObjects which,
                            int32_t object, size_t& kept) {
  kept = 0;
  Refresh(which, object);
  if (right < left || bottom < top) return false;
  switch (which) {
    case EObjects::kAll:
      return Collect(left, top, right, bottom, [](bool meets, int32_t) { return meets; }, kept);
    case EObjects::kExact:
      return Collect(left, top, right, bottom, [object](bool meets, int32_t o) { return meets & (o == object); },
                     kept);
    case EObjects::kFamily: {
      // The parents are asked only of the few whose boxes meet, in a pass
      // of their own, so the scan of the cells stays free of branches.
      const bool several = Collect(left, top, right, bottom, [](bool meets, int32_t) { return meets; }, kept);
      kept = size_t(std::remove_if(found_.begin(), found_.begin() + std::ptrdiff_t(kept),
                                   [this, object](int32_t slot) {
                                     const int32_t o = objects_[size_t(slot)];
                                     return o != object && !ObjectIsAncestor(object, o);
                                   }) -
                    found_.begin());
      return several;
    }
  }
  return false;
}

// The four lists' inline slots are laid end to end, each copied whole and
// the next written over what lies past its size, and filtered in one pass
// without branching on the boxes (see Collect): passes over each list
// would each end on a guess of its length. The least kept is taken in the
// same pass, also without branching. Skip is left out by giving it, for the
// pass, a box at the far corner of the 32 bits, which meets no area of a
// few cells.
template <class Wanted>
size_t CCollisionGrid::FilterNear(const TSlots* const (&cells)[4], const RKeptBox& area, int32_t skip,
                                  Wanted wanted, int32_t& least) {
  int32_t* const stream = near_;
  int32_t* end = stream;
  for (const TSlots* cell : cells) {
    std::memcpy(end, cell->Inline(), sizeof(int32_t) * TSlots::kInline);
    end += cell->size();
  }
  RKeptBox* boxes = boxes_.data();
  const int32_t* objects = objects_.data();
  const RKeptBox key = area;
  RKeptBox held{};
  if (skip >= 0) {
    held = boxes[skip];
    boxes[skip] = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
  }
  size_t n = 0;
  int32_t low = INT32_MAX;
  for (const int32_t* at = stream; at != end; ++at) {
    const int32_t slot = *at;
    stream[n] = slot;
    const bool kept = wanted(Meets(boxes[slot], key), objects[slot]);
    n += kept;
    low = std::min(low, kept ? slot : INT32_MAX);
  }
  if (skip >= 0) boxes[skip] = held;
  least = low;
  return n;
}

// The pass over the candidates is a loop of a few instructions run a dozen
// times a query: it costs a query some 4 ns more when its start falls
// inside a fetch block, wherever other code leaves it, so GCC is asked to
// align it.
#if defined(__GNUC__) && !defined(__clang__)
#define ALIGN_HOT_LOOPS __attribute__((optimize("align-loops=64")))
#else
#define ALIGN_HOT_LOOPS
#endif

ALIGN_HOT_LOOPS size_t CCollisionGrid::GatherNear(const TSlots* const (&cells)[4], const RKeptBox& key, EObjects which,
                                                  int32_t object, const CInstance* skip_inst, int32_t& least) {
  // The instance carries its slot, which holds while the grid has it there.
  const int32_t carried = skip_inst ? skip_inst->grid_slot : -1;
  const int32_t skip = size_t(carried) < insts_.size() && insts_[size_t(carried)] == skip_inst ? carried : -1;
  if (which == EObjects::kAll)
    return FilterNear(cells, key, skip, [](bool meets, int32_t) { return meets; }, least);
  return FilterNear(cells, key, skip, [object](bool meets, int32_t o) { return meets & (o == object); }, least);
}
