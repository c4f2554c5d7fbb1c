// The grid motion planner: a grid of equal cells over part of the room, some
// of them forbidden, and a breadth-first search for a path between two
// positions through free cells, written into a path resource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CInstance;
class CPath;

class CGrid {
 public:
  // Call only with a size CreateGrid accepts.
  CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cell_width, int32_t cell_height);

  void Clear();
  void ClearCell(int32_t c, int32_t r);
  void AddCell(int32_t c, int32_t r);
  void ClearRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void AddInstance(const CInstance* inst, bool precise);
  bool FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal);
  void Draw() const;

  // 0 free, -1 forbidden; search marks are cleared before FindPath returns.
  int32_t Cell(int32_t c, int32_t r) const { return cells_[Index(c, r)]; }
  int32_t HCells() const { return hcells_; }
  int32_t VCells() const { return vcells_; }

 private:
  size_t Index(int64_t c, int64_t r) const { return size_t(c * vcells_ + r); }
  bool Inside(int64_t c, int64_t r) const { return c >= 0 && c < hcells_ && r >= 0 && r < vcells_; }
  int64_t Column(int64_t x) const { return (x - left_) / cell_width_; }
  int64_t Row(int64_t y) const { return (y - top_) / cell_height_; }
  void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
  bool InGrid(int64_t x, int64_t y) const;

  int32_t left_, top_, hcells_, vcells_, cell_width_, cell_height_;
  std::vector<int32_t> cells_;
};

// The id of a new grid (the first free slot), -1 for a size that is refused.
int32_t CreateGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cell_width,
                   int32_t cell_height);
void DestroyGrid(int32_t id);
// None for an id that names no grid.
CGrid* GetGrid(int32_t id);
