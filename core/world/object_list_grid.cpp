#include "core/world/object_list_grid.h"

#include <algorithm>
#include <climits>

#include "core/world/instance.h"

namespace {

// Cells of 64 x 64 pixels at first; a box spanning 16 cells or more either
// way is loose.
constexpr int32_t kFirstShift = 6;
constexpr int32_t kMaxShift = 24;
constexpr int64_t kMaxSpan = 16;
// A query meeting more cells than this reads the boxes of its range instead.
constexpr int64_t kMostCellsRead = 64;
// The cells of the area are at most four per position, plus a few.
int64_t MostCells(size_t positions) { return 4 * int64_t(positions) + 1024; }
// Chained entries beyond this many enter every position anew.
size_t MostMoved(size_t positions) { return 64 + positions; }

// A box nothing meets (but a query over every coordinate).
constexpr RBoundingBox kNowhere{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};

bool Ordered(const RBoundingBox& b) { return b.left <= b.right && b.top <= b.bottom; }

size_t HashOf(const CInstance* inst, uint32_t bits) {
  return size_t((uint64_t(reinterpret_cast<uintptr_t>(inst)) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

}  // namespace

int32_t CObjectListGrid::RArea::CellOf(const RBoundingBox& b) const {
  const int64_t cx = int64_t(b.left >> shift) - x0, cy = int64_t(b.top >> shift) - y0;
  if (cx < 0 || cy < 0 || cx >= w || cy >= h || !Ordered(b) || int64_t(b.right) - b.left >= (kMaxSpan << shift) ||
      int64_t(b.bottom) - b.top >= (kMaxSpan << shift))
    return -1;
  return int32_t(cy * w + cx);
}

void CObjectListGrid::Build(const std::vector<CInstance*>& list) {
  const size_t n = list.size();
  insts_ = list;
  boxes_.resize(n);
  for (size_t j = 0; j < n; ++j) {
    if (j + kPrefetchAhead < n && list[j + kPrefetchAhead]) PrefetchStepFields(list[j + kPrefetchAhead]);
    boxes_[j] = list[j] ? list[j]->BoundingBox() : kNowhere;
  }
  hashed_ = false;
  EnterAll();
}

void CObjectListGrid::HashAll() {
  slot_bits_ = 4;
  while ((size_t(1) << slot_bits_) < 2 * insts_.size()) ++slot_bits_;
  slots_.assign(size_t(1) << slot_bits_, -1);
  for (int32_t j = 0; j < Size(); ++j) Hash(j);
  hashed_ = true;
}

void CObjectListGrid::Hash(int32_t j) {
  const size_t mask = slots_.size() - 1;
  size_t h = HashOf(insts_[size_t(j)], slot_bits_);
  while (slots_[h] >= 0) h = (h + 1) & mask;
  slots_[h] = j;
}

int32_t CObjectListGrid::PositionOf(const CInstance* inst, int32_t guess) {
  if (guess >= 0 && guess < Size() && insts_[size_t(guess)] == inst) return guess;
  if (!hashed_) HashAll();
  const size_t mask = slots_.size() - 1;
  for (size_t h = HashOf(inst, slot_bits_);; h = (h + 1) & mask) {
    const int32_t j = slots_[h];
    if (j < 0 || insts_[size_t(j)] == inst) return j;
  }
}

// The area covers the boxes' corners with a margin of two cells for what
// moves. A few boxes far from the rest (instances without a sprite have
// their box far off) would make it huge: past the cell budget it covers the
// middle corners only, in cells made larger until it fits, and the rest
// are loose.
void CObjectListGrid::ChooseArea() {
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
  for (const RBoundingBox& b : boxes_) {
    if (!Ordered(b)) continue;
    left = std::min<int64_t>(left, b.left);
    top = std::min<int64_t>(top, b.top);
    right = std::max<int64_t>(right, b.left);
    bottom = std::max<int64_t>(bottom, b.top);
  }
  area_.shift = kFirstShift;
  area_.w = area_.h = 0;
  if (left > right) return;
  const int64_t most = MostCells(boxes_.size());
  auto cells = [&](int32_t shift) {
    return ((right >> shift) - (left >> shift) + 5) * ((bottom >> shift) - (top >> shift) + 5);
  };
  if (cells(area_.shift) > most) {
    std::vector<int32_t> xs, ys;
    for (const RBoundingBox& b : boxes_) {
      if (!Ordered(b)) continue;
      xs.push_back(b.left);
      ys.push_back(b.top);
    }
    const size_t lo = xs.size() / 50, hi = xs.size() - 1 - xs.size() / 50;
    auto at = [](std::vector<int32_t>& v, size_t k) {
      std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
      return int64_t(v[k]);
    };
    left = at(xs, lo), right = at(xs, hi), top = at(ys, lo), bottom = at(ys, hi);
    while (area_.shift < kMaxShift && cells(area_.shift) > most) ++area_.shift;
  }
  area_.x0 = int32_t((left >> area_.shift) - 2);
  area_.y0 = int32_t((top >> area_.shift) - 2);
  area_.w = int32_t((right >> area_.shift) - (left >> area_.shift) + 5);
  area_.h = int32_t((bottom >> area_.shift) - (top >> area_.shift) + 5);
}

// Counts the positions of each cell, then writes them cell by cell in
// position order.
void CObjectListGrid::EnterAll() {
  ChooseArea();
  const RArea area = area_;
  const size_t n = boxes_.size();
  cell_of_.resize(n);
  entry_of_.assign(n, -1);
  listed_loose_.assign(n, 0);
  loose_.clear();
  start_.assign(size_t(int64_t(area.w) * area.h) + 1, 0);
  const RBoundingBox* boxes = boxes_.data();
  int32_t* cell_of = cell_of_.data();
  int32_t* start = start_.data();
  int32_t reach_x = 0, reach_y = 0;
  for (size_t j = 0; j < n; ++j) {
    const RBoundingBox& b = boxes[j];
    const int32_t cell = cell_of[j] = area.CellOf(b);
    if (cell < 0) {
      listed_loose_[j] = 1;
      loose_.push_back(int32_t(j));
      continue;
    }
    ++start[cell + 1];
    reach_x = std::max(reach_x, b.right - b.left);
    reach_y = std::max(reach_y, b.bottom - b.top);
  }
  reach_x_ = reach_x;
  reach_y_ = reach_y;
  const size_t cells = start_.size() - 1;
  for (size_t k = 0; k < cells; ++k) start[k + 1] += start[k];
  entries_.resize(size_t(start[cells]));
  // Each cell's next free entry, kept in start shifted down by one cell,
  // which leaves start as it was once every position is written.
  REntry* entries = entries_.data();
  int32_t* entry_of = entry_of_.data();
  for (size_t j = 0; j < n; ++j)
    if (const int32_t cell = cell_of[j]; cell >= 0) {
      const int32_t k = entry_of[j] = start[cell]++;
      entries[k] = {int32_t(j), boxes[j]};
    }
  for (size_t k = cells; k > 0; --k) start[k] = start[k - 1];
  start[0] = 0;
  moved_head_.assign(cells, -1);
  moved_.clear();
}

void CObjectListGrid::Reenter(int32_t j) {
  if (moved_.size() > MostMoved(boxes_.size())) {
    EnterAll();
    return;
  }
  // Its entry under the cell it left answers no more.
  if (int32_t& k = entry_of_[size_t(j)]; k >= 0) {
    entries_[size_t(k)].box = kNowhere;
    k = -1;
  }
  const RBoundingBox& b = boxes_[size_t(j)];
  const int32_t cell = cell_of_[size_t(j)] = CellOf(b);
  if (cell < 0) {
    if (!listed_loose_[size_t(j)]) loose_.push_back(j);
    listed_loose_[size_t(j)] = 1;
    return;
  }
  reach_x_ = std::max(reach_x_, b.right - b.left);
  reach_y_ = std::max(reach_y_, b.bottom - b.top);
  moved_.push_back({j, moved_head_[size_t(cell)]});
  moved_head_[size_t(cell)] = int32_t(moved_.size() - 1);
}

void CObjectListGrid::Reread(int32_t j, CInstance* inst) {
  const RBoundingBox box = inst->BoundingBox();
  if (j == Size()) {
    insts_.push_back(inst);
    boxes_.push_back(box);
    cell_of_.push_back(-1);
    entry_of_.push_back(-1);
    listed_loose_.push_back(0);
    if (hashed_ && 2 * insts_.size() > slots_.size())
      HashAll();
    else if (hashed_)
      Hash(j);
    Reenter(j);
    return;
  }
  boxes_[size_t(j)] = box;
  // The same cell, and no wider than what queries reach for: nothing more.
  const int32_t cell = cell_of_[size_t(j)];
  if (cell < 0 || cell != CellOf(box) || int64_t(box.right) - box.left > reach_x_ ||
      int64_t(box.bottom) - box.top > reach_y_)
    Reenter(j);
  else if (const int32_t k = entry_of_[size_t(j)]; k >= 0)
    entries_[size_t(k)].box = box;
}

// The cells whose positions' boxes may meet the query's: from those of its
// box's left and top edges less the reach, to those of its right and
// bottom edges. The cells of a row are one range of entries. Whether a box
// meets the query's is as good as random from one entry to the next, so
// the ranges are filtered without branching on it: every position is
// written, and kept by advancing the end. A position may also sit where it
// was entered before it moved, and answers from several cells come out of
// order: more than one answer is sorted and a position met twice kept once.
std::span<const int32_t> CObjectListGrid::Query(const RBoundingBox& box, int32_t after, int32_t last) {
  last = std::min(last, Size() - 1);
  if (last <= after) return {};
  const int32_t first = std::max(after + 1, 0);
  const uint32_t range = uint32_t(last - first);
  const RBoundingBox* boxes = boxes_.data();
  auto keep_at = [&](int32_t j, const RBoundingBox& e) {
    return (uint32_t(j - first) <= range) & (e.left <= box.right) & (box.left <= e.right) & (e.top <= box.bottom) &
           (box.top <= e.bottom);
  };
  auto keep = [&](int32_t j) { return keep_at(j, boxes[j]); };
  const int64_t x0 = std::max<int64_t>((int64_t(box.left) - reach_x_) >> area_.shift, area_.x0);
  const int64_t y0 = std::max<int64_t>((int64_t(box.top) - reach_y_) >> area_.shift, area_.y0);
  const int64_t x1 = std::min<int64_t>(box.right >> area_.shift, int64_t(area_.x0) + area_.w - 1);
  const int64_t y1 = std::min<int64_t>(box.bottom >> area_.shift, int64_t(area_.y0) + area_.h - 1);
  if (x0 <= x1 && y0 <= y1 && (x1 - x0 + 1) * (y1 - y0 + 1) > kMostCellsRead) {
    if (found_.size() < size_t(last - first + 1)) found_.resize(size_t(last - first + 1));
    int32_t* to = found_.data();
    for (int32_t j = first; j <= last; ++j) {
      *to = j;
      to += keep(j);
    }
    return {found_.data(), size_t(to - found_.data())};
  }
  const int32_t* start = start_.data();
  size_t total = loose_.size();
  for (int64_t cy = y0; cy <= y1 && x0 <= x1; ++cy) {
    const int64_t row = (cy - area_.y0) * area_.w - area_.x0;
    total += size_t(start[row + x1 + 1] - start[row + x0]);
  }
  // Room for every entry the rows hold, every loose position and every
  // chained entry.
  if (found_.size() < total + moved_.size()) found_.resize(total + moved_.size());
  int32_t* const out = found_.data();
  int32_t* to = out;
  for (int64_t cy = y0; cy <= y1 && x0 <= x1; ++cy) {
    const int64_t row = (cy - area_.y0) * area_.w - area_.x0;
    for (const REntry *k = entries_.data() + start[row + x0], *end = entries_.data() + start[row + x1 + 1]; k != end;
         ++k) {
      *to = k->position;
      to += keep_at(k->position, k->box);
    }
  }
  for (int32_t j : loose_) {
    *to = j;
    to += keep(j);
  }
  if (!moved_.empty())
    for (int64_t cy = y0; cy <= y1; ++cy)
      for (int64_t cx = x0; cx <= x1; ++cx)
        for (int32_t k = moved_head_[size_t((cy - area_.y0) * area_.w + (cx - area_.x0))]; k >= 0;
             k = moved_[size_t(k)].next) {
          *to = moved_[size_t(k)].position;
          to += keep(*to);
        }
  if (to - out > 1) {
    std::sort(out, to);
    to = std::unique(out, to);
  }
  return {out, size_t(to - out)};
}
