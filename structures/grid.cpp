/*
 * Keeps a width by height grid of values in one vector, column by column, with the string form
 * holding the tag, both sizes and the cells in that order. Rectangle clips corner pairs to the
 * grid and DiskBox bounds a disk; Visit and VisitDisk then pass each cell to the setting,
 * statistics and search methods. Writes go through CombineValue, and the setters report whether
 * every cell took its value. Cells outside the grid are ignored on writes and read as real 0.
 */
#include "structures/grid.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "script/random.h"

// A zero width or height is allowed and gives an empty grid.
bool GridSizeAllowed(int64_t width, int64_t height) {
  return width >= 0 && height >= 0 && width <= kMaxGridCells && height <= kMaxGridCells &&
         width * height <= kMaxGridCells;
}

CDS_Grid::CDS_Grid(int32_t width, int32_t height)
    : width_(width), height_(height), cells_(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

void CDS_Grid::Assign(const CDS_Grid* source) {
  // A null source empties the grid, and swapping with an empty vector also releases the old
  // storage.
  if (!source) {
    width_ = height_ = 0;
    std::vector<RValue>().swap(cells_);
    return;
  }
  if (source == this) return;
  width_ = source->width_;
  height_ = source->height_;
  cells_ = source->cells_;
}

std::string CDS_Grid::WriteToString() const {
  CStream s = StartStringForm(kTagGrid);
  s.WriteInteger(width_);
  s.WriteInteger(height_);
  for (const RValue& v : cells_) WriteValue(s, v);
  return s.ToHexString();
}

EReadResult CDS_Grid::ReadFromString(const std::string& text) {
  return ReadStringForm(text, kTagGrid, [this](CStringFormReader& r) {
    const int32_t width = r.stream().ReadInteger();
    const int32_t height = r.stream().ReadInteger();
    // The cells must fit in the bytes left, which also bounds the size.
    if (!GridSizeAllowed(width, height) ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * kMinValueBytes > r.stream().Remaining())
      throw EStreamError("Grid size out of range");
    std::vector<RValue> cells(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (RValue& v : cells) ReadValue(r.stream(), v);
    // The grid is replaced only after every cell has been read, so a throw part way leaves it
    // unchanged.
    width_ = width;
    height_ = height;
    cells_.swap(cells);
  });
}

void CDS_Grid::Resize(int32_t width, int32_t height) {
  // Cells sit at x * height + y, so with an unchanged height each column keeps its place and only
  // the tail changes. Otherwise every index shifts: for 3x2 to 3x4, cell (1, 1) moves from 3 to 5,
  // so the overlap is copied into a new vector.
  if (height == height_) {
    cells_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  } else {
    std::vector<RValue> cells(static_cast<size_t>(width) * static_cast<size_t>(height));
    const int32_t keep_x = std::min(width, width_), keep_y = std::min(height, height_);
    for (int32_t x = 0; x < keep_x; ++x)
      for (int32_t y = 0; y < keep_y; ++y)
        cells[static_cast<size_t>(x) * static_cast<size_t>(height) + static_cast<size_t>(y)] = std::move(Cell(x, y));
    cells_.swap(cells);
  }
  width_ = width;
  height_ = height;
}

void CDS_Grid::Clear(const RValue& value) { std::fill(cells_.begin(), cells_.end(), value); }

RGridArea CDS_Grid::Rectangle(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const {
  RGridArea a;
  // Corners may come in either order. For a width of 5, x from -3 to 10 becomes 0 to 4, while 7 to
  // 9 becomes 7 to 4, an empty area that Visit skips.
  a.x1 = static_cast<int32_t>(std::max<int64_t>(std::min(x1, x2), 0));
  a.x2 = static_cast<int32_t>(std::min<int64_t>(std::max(x1, x2), int64_t{width_} - 1));
  a.y1 = static_cast<int32_t>(std::max<int64_t>(std::min(y1, y2), 0));
  a.y2 = static_cast<int32_t>(std::min<int64_t>(std::max(y1, y2), int64_t{height_} - 1));
  return a;
}

namespace {

// The columns (rows) lo to hi cut to 0 to size - 1, in reals first, so a huge
// or non-finite disk gives an empty or a whole span, never an overflow.
std::pair<int32_t, int32_t> CutSpan(double lo, double hi, int32_t size) {
  const double first = std::max(lo, 0.0);
  const double last = std::min(hi, static_cast<double>(size) - 1);
  // The negated test also catches NaN bounds. After the cut both ends lie within 0 to size - 1, so
  // the casts cannot overflow.
  if (!(first <= last)) return {0, -1};
  return {static_cast<int32_t>(first), static_cast<int32_t>(last)};
}

}  // namespace

RGridArea CDS_Grid::DiskBox(const RGridDisk& d) const {
  RGridArea a;
  // The box runs from floor(xm - r) to ceil(xm + r); xm = 2.5 and r = 1 give columns 1 to 4.
  std::tie(a.x1, a.x2) = CutSpan(std::floor(d.xm - d.r), std::ceil(d.xm + d.r), width_);
  std::tie(a.y1, a.y2) = CutSpan(std::floor(d.ym - d.r), std::ceil(d.ym + d.r), height_);
  return a;
}

template <class F>
bool CDS_Grid::Visit(const RGridArea& a, F&& visit) const {
  if (a.x1 > a.x2 || a.y1 > a.y2) return true;
  for (int32_t x = a.x1; x <= a.x2; ++x)
    for (int32_t y = a.y1; y <= a.y2; ++y)
      if (!visit(x, y)) return false;
  return true;
}

template <class F>
bool CDS_Grid::VisitDisk(const RGridDisk& d, F&& visit) const {
  const double r2 = d.r * d.r;
  return Visit(DiskBox(d), [&](int32_t x, int32_t y) {
    const double dx = x - d.xm, dy = y - d.ym;
    // Distance is measured from the cell's whole coordinates to the centre. With a centre at (2.5,
    // 0) and r = 1, cell (1, 0) is 1.5 away and is skipped, while cell (2, 0) is 0.5 away and is
    // visited.
    return dx * dx + dy * dy > r2 || visit(x, y);
  });
}

bool CDS_Grid::SetCell(int32_t operation, int32_t x, int32_t y, const RValue& value) {
  // A cell outside the grid is ignored and still counts as success.
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return true;
  return CombineValue(operation, Cell(x, y), value);
}

bool CDS_Grid::SetRegion(int32_t operation, const RGridArea& area, const RValue& value) {
  bool all = true;
  Visit(area, [&](int32_t x, int32_t y) {
    // The call comes before && all so that cells after a failed one are still combined.
    all = CombineValue(operation, Cell(x, y), value) && all;
    return true;
  });
  return all;
}

bool CDS_Grid::SetDisk(int32_t operation, const RValue& value, const RGridDisk& disk) {
  bool all = true;
  VisitDisk(disk, [&](int32_t x, int32_t y) {
    all = CombineValue(operation, Cell(x, y), value) && all;
    return true;
  });
  return all;
}

bool CDS_Grid::SetGridRegion(int32_t operation, const CDS_Grid& source, int32_t x1, int32_t y1, int32_t x2,
                             int32_t y2, int32_t xpos, int32_t ypos) {
  int64_t sx1 = std::max<int64_t>(std::min(x1, x2), 0);
  int64_t sx2 = std::min<int64_t>(std::max(x1, x2), int64_t{source.width_} - 1);
  int64_t sy1 = std::max<int64_t>(std::min(y1, y2), 0);
  int64_t sy2 = std::min<int64_t>(std::max(y1, y2), int64_t{source.height_} - 1);
  int64_t px = xpos, py = ypos;
  // A negative destination start drops the same number of source columns (rows) from the front.
  if (px < 0) {
    sx1 -= px;
    px = 0;
  }
  if (py < 0) {
    sy1 -= py;
    py = 0;
  }
  // The source is trimmed to fit the destination. With a source of 0 to 5, xpos = -2 and a
  // destination width of 3, the source becomes 2 to 4 and is written to columns 0 to 2.
  if (px + (sx2 - sx1) > int64_t{width_} - 1) sx2 = int64_t{width_} - 1 + sx1 - px;
  if (py + (sy2 - sy1) > int64_t{height_} - 1) sy2 = int64_t{height_} - 1 + sy1 - py;
  if (sx1 > sx2 || sy1 > sy2) return true;
  // Walking away from the side the destination lies on reads every source
  // cell before it is overwritten when both are this grid.
  const int64_t dx = sx1 >= px ? 1 : -1, dy = sy1 >= py ? 1 : -1;
  bool all = true;
  // The bounds test ends the loop in either direction, so the start is chosen by dx.
  for (int64_t x = dx > 0 ? sx1 : sx2; x >= sx1 && x <= sx2; x += dx) {
    for (int64_t y = dy > 0 ? sy1 : sy2; y >= sy1 && y <= sy2; y += dy) {
      const RValue& from = source.Cell(static_cast<int32_t>(x), static_cast<int32_t>(y));
      RValue& to = Cell(static_cast<int32_t>(px + x - sx1), static_cast<int32_t>(py + y - sy1));
      all = CombineValue(operation, to, from) && all;
    }
  }
  return all;
}

void CDS_Grid::GetCell(int32_t x, int32_t y, RValue& value) const {
  // Reading outside the grid gives real 0.
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return value.SetReal(0);
  value = Cell(x, y);
}

namespace {

void Count(RGridStats& s, const RValue& v) {
  // Only real cells count towards the sum, minimum, maximum and number of reals.
  if (!v.IsReal()) return;
  s.sum += v.real;
  if (v.real >= s.max) s.max = v.real;
  if (v.real <= s.min) s.min = v.real;
  ++s.reals;
}

}  // namespace

RGridStats CDS_Grid::Stats(const RGridArea& area) const {
  RGridStats s;
  Visit(area, [&](int32_t x, int32_t y) {
    Count(s, Cell(x, y));
    return true;
  });
  return s;
}

RGridStats CDS_Grid::DiskStats(const RGridDisk& disk) const {
  RGridStats s;
  VisitDisk(disk, [&](int32_t x, int32_t y) {
    Count(s, Cell(x, y));
    return true;
  });
  return s;
}

RGridFound CDS_Grid::Find(const RGridArea& area, const RValue& value) const {
  RGridFound f;
  Visit(area, [&](int32_t x, int32_t y) {
    // The search goes column by column and stops at the first cell equal by CompareValues.
    if (CompareValues(Cell(x, y), value) != 0) return true;
    f = RGridFound{true, x, y};
    return false;
  });
  return f;
}

RGridFound CDS_Grid::DiskFind(const RGridDisk& disk, const RValue& value) const {
  RGridFound f;
  VisitDisk(disk, [&](int32_t x, int32_t y) {
    if (CompareValues(Cell(x, y), value) != 0) return true;
    f = RGridFound{true, x, y};
    return false;
  });
  return f;
}

void CDS_Grid::Shuffle() {
  // Each round swaps one random pair of cells, eight rounds a cell. An empty grid runs no rounds,
  // so RandomBelow never gets 0.
  const int64_t rounds = int64_t{width_} * height_ * 8;
  for (int64_t i = 0; i < rounds; ++i) {
    const int32_t x1 = RandomBelow(width_);
    const int32_t x2 = RandomBelow(width_);
    const int32_t y1 = RandomBelow(height_);
    const int32_t y2 = RandomBelow(height_);
    std::swap(Cell(x1, y1), Cell(x2, y2));
  }
}
