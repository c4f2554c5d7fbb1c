/*
 * Keeps a grid of 64-pixel cells over instance bounding boxes so that queries return candidate
 * slots (positions in *active_) instead of scanning every instance. Build files the whole active
 * list, and Appended files one instance at the next slot. Moved re-files an instance only when its
 * covered cells change. Query builds on first use and returns a sorted, duplicate-free slot list.
 * registered_ keeps each slot's last cell rectangle, so Leave removes exactly what Enter added.
 * Boxes with a large cell span go in huge_ and are returned by every query.
 */
#include "core/collision_grid.h"

#include <algorithm>

#include "core/instance_class.h"

namespace {

// Cells of 64 x 64 pixels; a box spanning more than 16 x 16 cells is kept
// apart and offered to every query.
constexpr int kCellShift = 6;
constexpr int64_t kMaxSpan = 16;

}  // namespace

// An arithmetic shift by 6 floors toward negative infinity: pixel -1 maps to cell -1, 63 to cell 0
// and 64 to cell 1. Both ends of the rectangle are inclusive.
CCollisionGrid::RCells CCollisionGrid::CellsOf(const CInstance& inst) {
  return {int64_t(inst.bbox_left) >> kCellShift, int64_t(inst.bbox_top) >> kCellShift,
          int64_t(inst.bbox_right) >> kCellShift, int64_t(inst.bbox_bottom) >> kCellShift};
}

// For example, x0 = 0 and x1 = 16 covers 17 columns and counts as huge, while x1 = 15 (16 columns)
// does not.
bool CCollisionGrid::Huge(const RCells& c) { return c.x1 - c.x0 >= kMaxSpan || c.y1 - c.y0 >= kMaxSpan; }

// A slot is pushed into every cell its inclusive rectangle covers, so a box over 2 x 3 cells
// appears in six lists. Query removes the resulting duplicates.
void CCollisionGrid::Enter(int32_t slot, const RCells& c) {
  if (Huge(c)) {
    huge_.push_back(slot);
    return;
  }
  for (int64_t cx = c.x0; cx <= c.x1; ++cx)
    for (int64_t cy = c.y0; cy <= c.y1; ++cy) cells_[Key(cx, cy)].push_back(slot);
}

void CCollisionGrid::Leave(int32_t slot, const RCells& c) {
  // Removes the first match by overwriting it with the last entry and popping, so no shifting is
  // needed. This does not keep list order, which Query's sort makes irrelevant.
  auto drop = [slot](std::vector<int32_t>& v) {
    auto it = std::find(v.begin(), v.end(), slot);
    if (it != v.end()) {
      *it = v.back();
      v.pop_back();
    }
  };
  // The rectangle must be the one given to Enter so that the huge test picks the same list. Moved
  // passes the stored registered_ entry for this reason.
  if (Huge(c)) {
    drop(huge_);
    return;
  }
  for (int64_t cx = c.x0; cx <= c.x1; ++cx)
    for (int64_t cy = c.y0; cy <= c.y1; ++cy) {
      // Uses find rather than operator[] so that removal never creates empty cells.
      auto it = cells_.find(Key(cx, cy));
      if (it != cells_.end()) drop(it->second);
    }
}

// Slot numbers are the instances' indexes in *active_ at build time. registered_ is resized to n
// and every entry is rewritten in the loop, so no stale rectangle survives.
void CCollisionGrid::Build() {
  const size_t n = active_->size();
  // Keep the cell vectors' storage between builds unless the map has grown
  // far beyond what the instances need.
  if (cells_.size() > 8 * n + 1024)
    cells_.clear();
  else
    for (auto& [key, list] : cells_) list.clear();
  slot_of_.clear();
  slot_of_.reserve(n);
  registered_.resize(n);
  huge_.clear();
  for (size_t i = 0; i < n; ++i) {
    const CInstance* inst = (*active_)[i];
    slot_of_[inst] = int32_t(i);
    registered_[i] = CellsOf(*inst);
    Enter(int32_t(i), registered_[i]);
  }
  built_ = true;
}

void CCollisionGrid::Appended(CInstance* inst) {
  if (!built_) return;
  // The new slot is the next index after all registered ones, which matches the instance's index
  // only when it was appended at the end of *active_. Before the first build, nothing is tracked,
  // and Build picks the instance up later.
  const int32_t slot = int32_t(registered_.size());
  slot_of_[inst] = slot;
  registered_.push_back(CellsOf(*inst));
  Enter(slot, registered_.back());
}

void CCollisionGrid::Moved(CInstance& inst) {
  if (!built_) return;
  auto it = slot_of_.find(&inst);
  // Instances the grid never filed are ignored.
  if (it == slot_of_.end()) return;
  const RCells now = CellsOf(inst);
  RCells& was = registered_[size_t(it->second)];
  // Movement within the same cells costs only this comparison.
  if (now == was) return;
  Leave(it->second, was);
  was = now;
  Enter(it->second, now);
}

// The bounds are inclusive pixel coordinates. An inverted rectangle yields only the huge slots.
void CCollisionGrid::Query(int64_t left, int64_t top, int64_t right, int64_t bottom, std::vector<int32_t>& out) {
  out.clear();
  if (!built_) Build();
  out.insert(out.end(), huge_.begin(), huge_.end());
  if (right >= left && bottom >= top) {
    const int64_t x0 = left >> kCellShift, y0 = top >> kCellShift;
    const int64_t x1 = right >> kCellShift, y1 = bottom >> kCellShift;
    // A query area wider than the grid is worth entering: every slot.
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > int64_t(cells_.size()) + 64) {
      out.clear();
      for (int32_t i = 0; i < int32_t(active_->size()); ++i) out.push_back(i);
      return;
    }
    for (int64_t cx = x0; cx <= x1; ++cx)
      for (int64_t cy = y0; cy <= y1; ++cy) {
        auto it = cells_.find(Key(cx, cy));
        if (it != cells_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
      }
  }
  // Sorting plus unique drops slots found in several cells and gives callers ascending slot order.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}
