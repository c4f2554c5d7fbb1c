/*
 * Keeps numbered motion-planning grids in the shared planning state and finds cell paths through
 * them by breadth-first search. A grid id is its index in a list of owned grids. Destroying a grid
 * empties its slot, and a later create reuses the first empty slot. Each cell is 0 when free and
 * -1 when blocked. During FindPath, positive values are search marks: the distance from the start
 * plus one. Every positive mark is set back to 0 before FindPath returns, so only free and blocked
 * cells outlast a search.
 */
#include "planning/motion_grid.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "core/world/instance.h"
#include "core/resources/path.h"
#include "planning/planning_state.h"
#include "graphics/shapes.h"

namespace {

// 2^24 = 16,777,216 cells at most.
constexpr int64_t kMaxCells = int64_t(1) << 24;

std::vector<std::unique_ptr<CGrid>>& GridList() { return g_planning.motion_grids; }

}  // namespace

// Cells of at least 1 x 1 pixel, no negative counts, and a cell array and
// extent that fit (at most 16M cells, the whole grid within int32 space).
static bool ValidGridSize(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cell_width,
                          int32_t cell_height) {
  if (cell_width < 1 || cell_height < 1 || hcells < 0 || vcells < 0) return false;
  // The product is taken in int64, so 65536 x 65536 is rejected instead of wrapping.
  if (int64_t(hcells) * vcells > kMaxCells) return false;
  const int64_t right = int64_t(left) + int64_t(hcells) * cell_width;
  const int64_t bottom = int64_t(top) + int64_t(vcells) * cell_height;
  // The far edge is checked too: left 0 with 1000 cells of 3,000,000 pixels each gives 3e9, past
  // INT32_MAX, and is refused.
  return right <= INT32_MAX && bottom <= INT32_MAX;
}

int32_t CreateGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cell_width,
                   int32_t cell_height) {
  if (!ValidGridSize(left, top, hcells, vcells, cell_width, cell_height)) return -1;
  auto& list = GridList();
  auto grid = std::make_unique<CGrid>(left, top, hcells, vcells, cell_width, cell_height);
  // The first empty slot is reused, so a destroyed grid's id can come back for a new grid.
  for (size_t i = 0; i < list.size(); ++i)
    if (!list[i]) {
      list[i] = std::move(grid);
      return int32_t(i);
    }
  list.push_back(std::move(grid));
  return int32_t(list.size() - 1);
}

void DestroyGrid(int32_t id) {
  // The slot is emptied, not erased, so the ids of later grids stay valid.
  if (GetGrid(id)) GridList()[size_t(id)].reset();
}

CGrid* GetGrid(int32_t id) {
  auto& list = GridList();
  return id >= 0 && size_t(id) < list.size() ? list[size_t(id)].get() : nullptr;
}

CGrid::CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cell_width, int32_t cell_height)
    : left_(left),
      top_(top),
      hcells_(hcells),
      vcells_(vcells),
      cell_width_(cell_width),
      cell_height_(cell_height),
      cells_(size_t(int64_t(hcells) * vcells), 0) {}

void CGrid::Clear() { std::fill(cells_.begin(), cells_.end(), 0); }

void CGrid::ClearCell(int32_t c, int32_t r) {
  if (Inside(c, r)) cells_[Index(c, r)] = 0;
}

void CGrid::AddCell(int32_t c, int32_t r) {
  if (Inside(c, r)) cells_[Index(c, r)] = -1;
}

void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
  // The corners may come in any order; clamping to column 0 and the last column, and likewise for
  // rows, keeps every Index inside the array.
  const int64_t c0 = std::max<int64_t>(0, Column(std::min(x1, x2)));
  const int64_t c1 = std::min<int64_t>(hcells_ - 1, Column(std::max(x1, x2)));
  const int64_t r0 = std::max<int64_t>(0, Row(std::min(y1, y2)));
  const int64_t r1 = std::min<int64_t>(vcells_ - 1, Row(std::max(y1, y2)));
  for (int64_t c = c0; c <= c1; ++c)
    for (int64_t r = r0; r <= r1; ++r) cells_[Index(c, r)] = value;
}

void CGrid::ClearRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { SetRectangle(x1, y1, x2, y2, 0); }

void CGrid::AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { SetRectangle(x1, y1, x2, y2, -1); }

void CGrid::AddInstance(const CInstance* inst, bool precise) {
  if (!inst) return;
  const RBoundingBox& box = inst->BoundingBox();
  const int64_t c0 = std::max<int64_t>(0, Column(box.left));
  const int64_t c1 = std::min<int64_t>(hcells_ - 1, Column(box.right));
  const int64_t r0 = std::max<int64_t>(0, Row(box.top));
  const int64_t r1 = std::min<int64_t>(vcells_ - 1, Row(box.bottom));
  for (int64_t c = c0; c <= c1; ++c)
    for (int64_t r = r0; r <= r1; ++r) {
      int32_t& cell = cells_[Index(c, r)];
      // Without precision, every cell the bounding box touches is blocked.
      if (!precise) {
        cell = -1;
        continue;
      }
      // Already blocked cells skip the collision test.
      if (cell < 0) continue;
      const double x1 = double(c * cell_width_ + left_), y1 = double(r * cell_height_ + top_);
      // The cell's edges are inclusive: a 16-pixel cell in column 2 with left 0 spans 32 to 47.
      if (inst->CollidesWithRectangle(true, x1, y1, x1 + cell_width_ - 1, y1 + cell_height_ - 1))
        cell = -1;
    }
}

// The grid's extent is half-open and computed in int64, so the far edge cannot overflow.
bool CGrid::InGrid(int64_t x, int64_t y) const {
  return x >= left_ && x < left_ + int64_t(hcells_) * cell_width_ && y >= top_ &&
         y < top_ + int64_t(vcells_) * cell_height_;
}

bool CGrid::FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal) {
  if (!path || !InGrid(xs, ys) || !InGrid(xg, yg)) return false;
  const int64_t sc = Column(xs), sr = Row(ys), gc = Column(xg), gr = Row(yg);
  // A blocked start or goal fails at once, before anything is marked.
  if (cells_[Index(sc, sr)] < 0 || cells_[Index(gc, gr)] < 0) return false;

  // Only 0 counts as free, so blocked cells and cells already marked are both skipped, and each
  // cell is queued at most once.
  auto free_at = [&](int64_t c, int64_t r) { return Inside(c, r) && cells_[Index(c, r)] == 0; };
  struct RCell {
    int64_t c, r;
  };
  std::deque<RCell> queue;
  // The start gets mark 1; a cell n steps away gets n + 1.
  cells_[Index(sc, sr)] = 1;
  queue.push_back({sc, sr});
  bool found = false;
  while (!queue.empty()) {
    const RCell cell = queue.front();
    queue.pop_front();
    if (cell.c == gc && cell.r == gr) {
      found = true;
      break;
    }
    const int64_t c = cell.c, r = cell.r;
    const int32_t v = cells_[Index(c, r)] + 1;
    // All eight free flags are read before any neighbour is marked in this step.
    const bool left = free_at(c - 1, r), right = free_at(c + 1, r), up = free_at(c, r - 1),
               down = free_at(c, r + 1);
    const bool dl_down = free_at(c - 1, r + 1), dl_up = free_at(c - 1, r - 1), dr_down = free_at(c + 1, r + 1),
               dr_up = free_at(c + 1, r - 1);
    auto mark = [&](int64_t nc, int64_t nr) {
      cells_[Index(nc, nr)] = v;
      queue.push_back({nc, nr});
    };
    if (left) mark(c - 1, r);
    if (right) mark(c + 1, r);
    if (up) mark(c, r - 1);
    if (down) mark(c, r + 1);
    if (diagonal) {
      // A diagonal is taken only when both orthogonal cells beside it were also free, so the path
      // never cuts a blocked corner.
      if (dl_down && left && down) mark(c - 1, r + 1);
      if (dl_up && left && up) mark(c - 1, r - 1);
      if (dr_down && right && down) mark(c + 1, r + 1);
      if (dr_up && right && up) mark(c + 1, r - 1);
    }
  }
  queue.clear();

  if (found) {
    std::vector<RPathPoint> points{{double(xg), double(yg), 100}};
    int64_t c = gc, r = gr;
    // Each step back lowers the mark by one, so the walk ends at the start.
    while (!(c == sc && r == sr)) {
      // The previous cell on a shortest route carries a mark exactly one lower.
      const int32_t want = cells_[Index(c, r)] - 1;
      static constexpr int64_t kOrth[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
      static constexpr int64_t kDiag[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
      bool stepped = false;
      // Orthogonal neighbours are tried before diagonal ones, and the first match is taken.
      for (int k = 0; k < 8 && !stepped; ++k) {
        if (k >= 4 && !diagonal) break;
        const int64_t* d = k < 4 ? kOrth[k] : kDiag[k - 4];
        if (Inside(c + d[0], r + d[1]) && cells_[Index(c + d[0], r + d[1])] == want) {
          c += d[0];
          r += d[1];
          stepped = true;
        }
      }
      // When no neighbour carries the lower mark, the walk stops where it is.
      if (!stepped) break;
      // Intermediate points lie at cell centres: column 3 with width 16 and left 0 gives 48 + 8 =
      // 56. The start and goal cells get their exact pixel coordinates instead.
      if (!(c == sc && r == sr))
        points.push_back({double(c * cell_width_ + left_ + cell_width_ / 2),
                          double(r * cell_height_ + top_ + cell_height_ / 2), 100});
    }
    points.push_back({double(xs), double(ys), 100});
    // The walk runs from the goal back to the start, so the points are reversed to run start to
    // goal.
    std::reverse(points.begin(), points.end());
    path->ClearPoints();
    path->kind = 0;
    path->closed = false;
    path->points = std::move(points);
    path->Recompute();
  }
  // This reset runs whether or not a path was found, and leaves blocked cells as -1.
  for (int32_t& cell : cells_)
    if (cell > 0) cell = 0;
  return found;
}

void CGrid::Draw() const {
  for (int64_t c = 0; c < hcells_; ++c)
    for (int64_t r = 0; r < vcells_; ++r) {
      // Blocked and free cells are drawn in two different colours.
      const int32_t colour = cells_[Index(c, r)] < 0 ? 0x0000FF : 0x008000;
      const double x1 = double(c * cell_width_ + left_), y1 = double(r * cell_height_ + top_);
      DrawRectangleColor(x1, y1, x1 + cell_width_, y1 + cell_height_, colour, colour, colour, colour, false);
    }
}
