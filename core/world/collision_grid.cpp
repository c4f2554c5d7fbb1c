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

size_t HashPointer(const void* p) {
  return size_t((uint64_t(reinterpret_cast<uintptr_t>(p)) >> 4) * 0x9E3779B97F4A7C15ull >> 20);
}

}  // namespace

CCollisionGrid::RCells CCollisionGrid::CellsOf(const CInstance& inst) {
  return {int64_t(inst.bbox_left) >> kCellShift, int64_t(inst.bbox_top) >> kCellShift,
          int64_t(inst.bbox_right) >> kCellShift, int64_t(inst.bbox_bottom) >> kCellShift};
}

bool CCollisionGrid::Huge(const RCells& c) { return c.x1 - c.x0 >= kMaxSpan || c.y1 - c.y0 >= kMaxSpan; }

std::vector<int32_t>* CCollisionGrid::Cell(int64_t cx, int64_t cy, bool make) {
  const int64_t dx = cx - dense_x0_, dy = cy - dense_y0_;
  if (dx >= 0 && dy >= 0 && dx < dense_w_ && dy < dense_h_) return &dense_[size_t(dy * dense_w_ + dx)];
  if (make) return &cells_[Key(cx, cy)];
  auto it = cells_.find(Key(cx, cy));
  return it != cells_.end() ? &it->second : nullptr;
}

int32_t CCollisionGrid::SlotOf(const CInstance* inst) const {
  if (slot_table_.empty()) return -1;
  const size_t mask = slot_table_.size() - 1;
  for (size_t i = HashPointer(inst) & mask;; i = (i + 1) & mask) {
    if (slot_table_[i].first == inst) return slot_table_[i].second;
    if (!slot_table_[i].first) return -1;
  }
}

void CCollisionGrid::SetSlot(const CInstance* inst, int32_t slot) {
  // Kept at most half full, so probing always meets an empty entry.
  if ((registered_.size() + 1) * 2 > slot_table_.size()) {
    std::vector<std::pair<const CInstance*, int32_t>> old;
    old.swap(slot_table_);
    slot_table_.assign(std::max<size_t>(64, old.size() * 2), {nullptr, -1});
    for (const auto& e : old)
      if (e.first) SetSlot(e.first, e.second);
  }
  const size_t mask = slot_table_.size() - 1;
  size_t i = HashPointer(inst) & mask;
  while (slot_table_[i].first && slot_table_[i].first != inst) i = (i + 1) & mask;
  slot_table_[i] = {inst, slot};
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
    registered_[i] = CellsOf(*(*active_)[i]);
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
  slot_table_.clear();
  huge_.clear();
  std::vector<RCells> cells = std::move(registered_);
  registered_.clear();
  for (size_t i = 0; i < n; ++i) {
    SetSlot((*active_)[i], int32_t(i));
    registered_.push_back(cells[i]);
    Enter(int32_t(i), cells[i]);
  }
  built_ = true;
}

void CCollisionGrid::Appended(CInstance* inst) {
  if (!built_) return;
  const int32_t slot = int32_t(registered_.size());
  SetSlot(inst, slot);
  registered_.push_back(CellsOf(*inst));
  Enter(slot, registered_.back());
}

void CCollisionGrid::Moved(CInstance& inst) {
  if (!built_) return;
  const int32_t slot = SlotOf(&inst);
  if (slot < 0) return;
  const RCells now = CellsOf(inst);
  RCells& was = registered_[size_t(slot)];
  if (now == was) return;
  Leave(slot, was);
  was = now;
  Enter(slot, now);
}

void CCollisionGrid::Query(int64_t left, int64_t top, int64_t right, int64_t bottom, std::vector<int32_t>& out) {
  out.clear();
  if (!built_) Build();
  out.insert(out.end(), huge_.begin(), huge_.end());
  if (right >= left && bottom >= top) {
    const int64_t x0 = left >> kCellShift, y0 = top >> kCellShift;
    const int64_t x1 = right >> kCellShift, y1 = bottom >> kCellShift;
    // A query area larger than the cells in use: every slot.
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > int64_t(CellCount()) + 64) {
      out.clear();
      for (int32_t i = 0; i < int32_t(active_->size()); ++i) out.push_back(i);
      return;
    }
    int cells_met = huge_.empty() ? 0 : 1;
    for (int64_t cy = y0; cy <= y1; ++cy)
      for (int64_t cx = x0; cx <= x1; ++cx)
        if (const std::vector<int32_t>* cell = Cell(cx, cy, false); cell && !cell->empty()) {
          out.insert(out.end(), cell->begin(), cell->end());
          ++cells_met;
        }
    if (cells_met <= 1) return;
  }
  if (out.size() > 1) {
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
}
