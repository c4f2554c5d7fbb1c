// A broad phase over one object's list for a walk that meets many instances
// with it, such as the collision event pass: the box of every position of
// the list, and the positions entered under uniform cells in one flat
// array, so that a query reads a few small arrays, never the instances, and
// answers in list positions, in list order. It holds the boxes as it read
// them: its user rereads a position whose box changed and the positions
// appended to the list since.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/resources/sprite_mask.h"

class CInstance;

class CObjectListGrid {
 public:
  // Takes the list and the box of each of its instances (reading a box
  // makes it current, so the box observer reports its next change).
  void Build(const std::vector<CInstance*>& list);
  // The positions it holds.
  int32_t Size() const { return int32_t(insts_.size()); }
  // The position of an instance it holds, or -1; `guess` is tried first.
  int32_t PositionOf(const CInstance* inst, int32_t guess = -1);
  // Reads the box of the instance at position j anew; j == Size() takes an
  // instance appended to the list.
  void Reread(int32_t j, CInstance* inst);
  // The positions after `after` up to `last` whose boxes meet the inclusive
  // box, ascending; good until the next call.
  std::span<const int32_t> Query(const RBoundingBox& box, int32_t after, int32_t last);

 private:
  // The area in cells and their size.
  struct RArea {
    int32_t shift = 6;
    int32_t x0 = 0, y0 = 0, w = 0, h = 0;
    // The cell a box is entered under: the one of its top left corner, or
    // -1 for a box outside the area or spanning too many cells, which is
    // loose: every query tests it.
    int32_t CellOf(const RBoundingBox& b) const;
  };
  int32_t CellOf(const RBoundingBox& b) const { return area_.CellOf(b); }
  // Chooses the area and the cell size from the boxes and enters every
  // position anew.
  void EnterAll();
  void ChooseArea();
  // Enters a position whose cell changed under its cell now.
  void Reenter(int32_t j);
  void Hash(int32_t j);
  void HashAll();

  std::vector<CInstance*> insts_;
  std::vector<RBoundingBox> boxes_;
  // Per position, the cell it is entered under now. A position also stays
  // in the chain of a cell it left, and a loose one that entered a cell
  // again stays listed loose: a query may meet it twice.
  std::vector<int32_t> cell_of_;
  std::vector<int32_t> loose_;
  std::vector<uint8_t> listed_loose_;
  // The area, and the widest and tallest box entered under a cell, by
  // which a query reaches to the cells left of and above its box.
  RArea area_;
  int32_t reach_x_ = 0, reach_y_ = 0;
  // Per cell the range of `entries_` holding its positions in ascending
  // order with their boxes, as entered by EnterAll, and per position its
  // entry there while it stays under that cell (its box kept there too, so
  // a query reads one array), else -1.
  struct REntry {
    int32_t position;
    RBoundingBox box;
  };
  std::vector<int32_t> start_;
  std::vector<REntry> entries_;
  std::vector<int32_t> entry_of_;
  // Positions that moved into another cell since EnterAll: per cell the
  // first of a chain of nodes.
  struct RNode {
    int32_t position, next;
  };
  std::vector<int32_t> moved_head_;
  std::vector<RNode> moved_;
  // Open addressing from instance to position, made on the first look-up.
  std::vector<int32_t> slots_;
  uint32_t slot_bits_ = 0;
  bool hashed_ = false;
  // What a query answers, never shrunk.
  std::vector<int32_t> found_;
};
