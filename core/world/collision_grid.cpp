#include "core/world/collision_grid.h"

#include <algorithm>

#include "core/world/instance.h"

namespace {

// Cells of 64 x 64 pixels; a box spanning more than 16 x 16 cells is kept
// apart and offered to every query.
constexpr int kCellShift = 6;
constexpr int64_t kMaxSpan = 16;
// The array part covers at most this many cells.
constexpr int64_t kMaxDenseCells = int64_t(1) << 20;

}  // namespace

CCollisionGrid::RCells CCollisionGrid::CellsOf(const RBoundingBox& b) {
  return {int64_t(b.left) >> kCellShift, int64_t(b.top) >> kCellShift, int64_t(b.right) >> kCellShift,
          int64_t(b.bottom) >> kCellShift};
}

bool CCollisionGrid::Huge(const RCells& c) { return c.x1 - c.x0 >= kMaxSpan || c.y1 - c.y0 >= kMaxSpan; }

std::vector<int32_t>* CCollisionGrid::Cell(int64_t cx, int64_t cy, bool make) {
  const int64_t dx = cx - dense_x0_, dy = cy - dense_y0_;
  if (dx >= 0 && dy >= 0 && dx < dense_w_ && dy < dense_h_) return &dense_[size_t(dy * dense_w_ + dx)];
  if (make) return &cells_[Key(cx, cy)];
  auto it = cells_.find(Key(cx, cy));
  return it != cells_.end() ? &it->second : nullptr;
}

// Each instance carries its slot; the slot holds while the list has the
// instance there, so an instance of another room or list never passes.
int32_t CCollisionGrid::SlotOf(const CInstance& inst) const {
  const int32_t slot = inst.grid_slot;
  return slot >= 0 && size_t(slot) < registered_.size() && size_t(slot) < active_->size() &&
                 (*active_)[size_t(slot)] == &inst
             ? slot
             : -1;
}

void CCollisionGrid::Enter(int32_t slot, const RCells& c) {
  if (Huge(c)) {
    huge_.insert(std::upper_bound(huge_.begin(), huge_.end(), slot), slot);
    return;
  }
  // Each cell keeps its slots in ascending order, so a query that meets one
  // cell needs no sorting.
  for (int64_t cy = c.y0; cy <= c.y1; ++cy)
    for (int64_t cx = c.x0; cx <= c.x1; ++cx) {
      std::vector<int32_t>& v = *Cell(cx, cy, true);
      v.insert(std::upper_bound(v.begin(), v.end(), slot), slot);
    }
}

void CCollisionGrid::Leave(int32_t slot, const RCells& c) {
  auto drop = [slot](std::vector<int32_t>* v) {
    if (!v) return;
    auto it = std::lower_bound(v->begin(), v->end(), slot);
    if (it != v->end() && *it == slot) v->erase(it);
  };
  if (Huge(c)) {
    drop(&huge_);
    return;
  }
  for (int64_t cy = c.y0; cy <= c.y1; ++cy)
    for (int64_t cx = c.x0; cx <= c.x1; ++cx) drop(Cell(cx, cy, false));
}

void CCollisionGrid::Build() {
  const size_t n = active_->size();
  registered_.resize(n);
  // The array covers the instances' cells with a margin for what moves.
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (size_t i = 0; i < n; ++i) {
    registered_[i] = CellsOf((*active_)[i]->BoundingBox());
    if (Huge(registered_[i])) continue;
    x0 = std::min(x0, registered_[i].x0);
    y0 = std::min(y0, registered_[i].y0);
    x1 = std::max(x1, registered_[i].x1);
    y1 = std::max(y1, registered_[i].y1);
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
  huge_.clear();
  std::vector<RCells> cells = std::move(registered_);
  registered_.clear();
  boxes_.resize(n);
  stale_.clear();
  for (size_t i = 0; i < n; ++i) {
    boxes_[i] = (*active_)[i]->BoundingBox();
    (*active_)[i]->grid_slot = int32_t(i);
    registered_.push_back(cells[i]);
    Enter(int32_t(i), cells[i]);
  }
  built_ = true;
}

void CCollisionGrid::Appended(CInstance* inst) {
  if (!built_) return;
  const int32_t slot = int32_t(registered_.size());
  inst->grid_slot = slot;
  boxes_.push_back(inst->BoundingBox());
  registered_.push_back(CellsOf(boxes_.back()));
  Enter(slot, registered_.back());
}

void CCollisionGrid::Moved(CInstance& inst) {
  if (!built_) return;
  const int32_t slot = SlotOf(inst);
  if (slot < 0) return;
  stale_.push_back(slot);
  // Boxes read and changed again many times between queries: building
  // anew costs less than the list.
  if (stale_.size() > 2 * registered_.size() + 64) Invalidate();
}

// Reads the boxes of the instances in the slots marked stale; a slot may be
// marked more than once, and rereading a box that did not change is harmless.
void CCollisionGrid::ReadStaleBoxes() {
  const size_t n = std::min(registered_.size(), active_->size());
  for (int32_t slot : stale_) {
    if (size_t(slot) >= n) continue;
    const RBoundingBox& box = (*active_)[size_t(slot)]->BoundingBox();
    boxes_[size_t(slot)] = box;
    const RCells now = CellsOf(box);
    RCells& was = registered_[size_t(slot)];
    if (now == was) continue;
    Leave(slot, was);
    was = now;
    Enter(slot, now);
  }
  stale_.clear();
}

void CCollisionGrid::Query(int64_t left, int64_t top, int64_t right, int64_t bottom, std::vector<int32_t>& out) {
  out.clear();
  if (!built_)
    Build();
  else
    ReadStaleBoxes();
  if (right < left || bottom < top) return;
  const RBoundingBox* boxes = boxes_.data();
  auto meets = [&](int32_t slot) {
    const RBoundingBox& b = boxes[size_t(slot)];
    return (b.left <= right) & (left <= b.right) & (b.top <= bottom) & (top <= b.bottom);
  };
  for (int32_t slot : huge_)
    if (meets(slot)) out.push_back(slot);
  const int64_t x0 = left >> kCellShift, y0 = top >> kCellShift;
  const int64_t x1 = right >> kCellShift, y1 = bottom >> kCellShift;
  // A query area larger than the cells in use: every slot.
  if ((x1 - x0 + 1) * (y1 - y0 + 1) > int64_t(CellCount()) + 64) {
    out.clear();
    for (int32_t i = 0; i < int32_t(boxes_.size()); ++i)
      if (meets(i)) out.push_back(i);
    return;
  }
  int cells_met = out.empty() ? 0 : 1;
  for (int64_t cy = y0; cy <= y1; ++cy)
    for (int64_t cx = x0; cx <= x1; ++cx)
      if (const std::vector<int32_t>* cell = Cell(cx, cy, false); cell && !cell->empty()) {
        // Every slot is written and kept only when its box meets: whether a
        // box meets is as good as random, so a branch on it mispredicts.
        const size_t before = out.size();
        out.resize(before + cell->size());
        int32_t* to = out.data() + before;
        for (int32_t slot : *cell) {
          *to = slot;
          to += meets(slot);
        }
        out.resize(size_t(to - out.data()));
        if (out.size() > before) ++cells_met;
      }
  // Each cell's slots ascend; only slots from several lists need merging.
  if (cells_met > 1) {
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
}
