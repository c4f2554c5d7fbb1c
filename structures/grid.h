// The grid: width columns of height cells, cell (x, y) in column x, row y.
// Cells are visited column by column from the lowest column, and within a
// column from the lowest row, as the storage lies. Rectangles and disks are
// cut to the grid; cells outside are never touched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "structures/data_structures.h"

// The most cells a grid may have (and the most columns or rows), so a game
// cannot ask for unbounded memory: 4096 by 4096, or 16 million by 1.
constexpr int64_t kMaxGridCells = int64_t{1} << 24;
bool GridSizeAllowed(int64_t width, int64_t height);

// A rectangle of whole cells, already cut to a grid (empty when lo > hi).
struct RGridArea {
  int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
};

// A disk of real centre and radius: the cells whose centre coordinates (their
// column and row numbers) lie within r of the centre.
struct RGridDisk {
  double xm = 0, ym = 0, r = 0;
};

// What the sums, extremes and means of an area give: reals only; the maximum
// starts at -1e8 and the minimum at 1e8, not at the first cell.
struct RGridStats {
  double sum = 0;
  double max = -100000000.0;
  double min = 100000000.0;
  int64_t reals = 0;
  double Mean() const { return reals > 0 ? sum / static_cast<double>(reals) : 0.0; }
};

// Where a search found its value.
struct RGridFound {
  bool found = false;
  int32_t x = 0, y = 0;
};

class CDS_Grid {
 public:
  // The size must be allowed (GridSizeAllowed).
  CDS_Grid(int32_t width, int32_t height);
  void Assign(const CDS_Grid* source);
  std::string WriteToString() const;
  EReadResult ReadFromString(const std::string& text);

  // The size must be allowed; cells inside both sizes keep their values.
  void Resize(int32_t width, int32_t height);
  void Clear(const RValue& value);
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  // The rectangle between two corners in either order, cut to the grid.
  RGridArea Rectangle(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const;

  // The combining operations give false when a string could not be appended
  // (it would pass the language's longest string); that cell stays.
  bool SetCell(int32_t operation, int32_t x, int32_t y, const RValue& value);
  bool SetRegion(int32_t operation, const RGridArea& area, const RValue& value);
  bool SetDisk(int32_t operation, const RValue& value, const RGridDisk& disk);
  // Combines the source's cells from (x1, y1) to (x2, y2) into the cells from
  // (xpos, ypos) on, as if the source were read whole first (it may be this
  // grid).
  bool SetGridRegion(int32_t operation, const CDS_Grid& source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     int32_t xpos, int32_t ypos);

  // Real 0 outside the grid.
  void GetCell(int32_t x, int32_t y, RValue& value) const;
  RGridStats Stats(const RGridArea& area) const;
  RGridStats DiskStats(const RGridDisk& disk) const;
  // The first cell equal to value (CompareValues).
  RGridFound Find(const RGridArea& area, const RValue& value) const;
  RGridFound DiskFind(const RGridDisk& disk, const RValue& value) const;
  // width * height * 8 exchanges of two cells drawn from the shared
  // generator: first column, second column, first row, second row.
  void Shuffle();

 private:
  RValue& Cell(int32_t x, int32_t y) { return cells_[Index(x, y)]; }
  const RValue& Cell(int32_t x, int32_t y) const { return cells_[Index(x, y)]; }
  size_t Index(int32_t x, int32_t y) const {
    return static_cast<size_t>(x) * static_cast<size_t>(height_) + static_cast<size_t>(y);
  }
  // The bounding box of a disk, cut to the grid.
  RGridArea DiskBox(const RGridDisk& disk) const;
  // Calls visit(x, y) for each cell of the area (of the disk), in order,
  // until it answers false; gives whether it went through.
  template <class F>
  bool Visit(const RGridArea& area, F&& visit) const;
  template <class F>
  bool VisitDisk(const RGridDisk& disk, F&& visit) const;

  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<RValue> cells_;  // column by column
};
