// The broad phase of the live room: a uniform grid of cells over the room in
// which every active instance is entered under the cells its bounding box
// covers. A query gives the instances whose boxes meet a box, in the order
// of the active list, so the first collision found is the one a walk over
// the whole list would find. The boxes and object indices are kept beside
// the cells in arrays by slot, so a query sorts out the instances merely
// near it, or of another object, without reading the instances themselves,
// and a move rewrites one box, not every cell the instance is under.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/resources/sprite_mask.h"
#include "platform/memory/lanes.h"

class CInstance;

class CCollisionGrid {
 public:
  // The instances it serves: the room's active list, in its order.
  explicit CCollisionGrid(const std::vector<CInstance*>* active) : active_(active) {}

  // The active list changed other than by appending: rebuilt on next use.
  void Invalidate() { built_ = false; }
  // An instance was appended to the active list.
  void Appended(CInstance* inst);
  // An instance's bounding box or object went out of date: read anew before
  // the next query answers.
  void Moved(CInstance& inst);

  // What a query keeps besides the box test: every instance, those of
  // exactly one object, or those of an object and its descendants. The
  // object is the instance's as it was when its box was last read, which
  // every change of object is followed by.
  enum class EObjects { kAll, kExact, kFamily };
  // The slots (indices in the active list) of the instances whose boxes
  // meet the inclusive box, ascending and without repeats.
  void Query(int64_t left, int64_t top, int64_t right, int64_t bottom, EObjects which, int32_t object,
             std::vector<int32_t>& out);
  // The same slots in no particular order, a slot possibly more than once,
  // for a caller that takes the least first and stops early; true when they
  // may be out of order.
  bool Candidates(int64_t left, int64_t top, int64_t right, int64_t bottom, EObjects which, int32_t object,
                  std::vector<int32_t>& out);
  // Asks for the lists of the cells at the area's corners, which a query of
  // it reads once the boxes that went out of date were read: the two waits
  // on memory overlap. Changes nothing.
  void Prefetch(int64_t left, int64_t top, int64_t right, int64_t bottom) const {
    const int64_t x0 = (left >> kCellShift) - dense_x0_, y0 = (top >> kCellShift) - dense_y0_;
    const int64_t x1 = (right >> kCellShift) - dense_x0_, y1 = (bottom >> kCellShift) - dense_y0_;
    auto ask = [this](int64_t dx, int64_t dy) {
      if (dx >= 0 && dy >= 0 && dx < dense_w_ && dy < dense_h_) __builtin_prefetch(&dense_[size_t(dy * dense_w_ + dx)]);
    };
    ask(x0, y0);
    if (x1 != x0) ask(x1, y0);
    if (y1 != y0) {
      ask(x0, y1);
      if (x1 != x0) ask(x1, y1);
    }
  }
  // Reads what went out of date (or builds the grid): a query does so
  // first, and InListOrder holds from then on until the list changes. A
  // query of one object needs only the boxes filed under that object read.
  void Refresh(EObjects which = EObjects::kAll, int32_t object = 0) {
    if (!built_)
      Build();
    else if (any_stale_)
      which == EObjects::kExact ? ReadStaleOf(object) : ReadStaleBoxes();
  }
  // A keep of First that takes every box.
  struct RAnyBox {
    bool operator()(const RBoundingBox&) const { return true; }
  };
  // The least slot whose box meets the inclusive box, whose object is wanted
  // and whose box keep takes, that accept takes when given its instance;
  // -1 when none does. The candidates are tried in ascending order, each
  // once. A query under one cell reads that cell's list alone, ascending
  // already. One under a few cells gathers their candidates with the least
  // of them, which is usually accepted, and asks keep only of those it
  // tries. Others gather the candidates of every list met and keep them
  // first, and give the first two kept to ahead, which may ask for their
  // instances before accept reads them (more would crowd out the misses of
  // the first). Skip (when given), which accept must refuse, may be left
  // out of the candidates unread. The caller refreshes the grid for the
  // query first.
  template <class Keep, class Ahead, class Accept>
  int32_t First(int64_t left, int64_t top, int64_t right, int64_t bottom, EObjects which, int32_t object, Keep keep,
                Ahead ahead, Accept accept, const CInstance* skip = nullptr) {
    RNear near;
    if (const int lists = Near(left, top, right, bottom, which, near)) {
      if (lists == 1) {
        const bool any = which == EObjects::kAll;
        const RKeptBox* boxes = boxes_.data();
        const int32_t* objects = objects_.data();
        for (const int32_t slot : *near.cells[0])
          if (Meets(boxes[slot], near.key) && (any || objects[slot] == object) && keep(Unkept(boxes[slot])) &&
              accept(insts_[size_t(slot)]))
            return slot;
        return -1;
      }
      int32_t least;
      const size_t count = GatherNear(near.cells, near.key, which, object, skip, least);
      if (count == 0) return -1;
      if (keep(Unkept(boxes_[size_t(least)])) && accept(insts_[size_t(least)])) return least;
      return Next(near_, count, least, keep, accept);
    }
    size_t gathered = 0;
    const bool unordered = Gather(left, top, right, bottom, which, object, gathered);
    size_t n = 0;
    for (size_t k = 0; k < gathered; ++k)
      if (keep(Unkept(boxes_[size_t(found_[k])]))) found_[n++] = found_[k];
    for (size_t k = 0; k < n && k < 2; ++k) ahead(insts_[size_t(found_[k])]);
    if (!unordered) {
      for (size_t k = 0; k < n; ++k)
        if (accept(insts_[size_t(found_[k])])) return found_[k];
      return -1;
    }
    return Next(found_.data(), n, -1, RAnyBox(), accept);
  }
  // The least of the n slots at found above tried whose box keep takes and
  // that accept takes, or -1. A box under several cells comes once from
  // each. Each round takes the least slot above the one tested last, so
  // every slot is tested once, in order; the first is usually accepted,
  // which makes this cheaper than sorting them all.
  template <class Keep, class Accept>
  int32_t Next(const int32_t* found, size_t n, int32_t tried, const Keep& keep, Accept& accept) {
    for (;;) {
      int32_t least = INT32_MAX;
      for (size_t k = 0; k < n; ++k)
        if (found[k] > tried && found[k] < least) least = found[k];
      if (least == INT32_MAX) return -1;
      if (keep(Unkept(boxes_[size_t(least)])) && accept(insts_[size_t(least)])) return least;
      tried = least;
    }
  }
  // The instance in a slot a query gave, until the grid next changes.
  CInstance* At(int32_t slot) const { return insts_[size_t(slot)]; }
  // Its box as the query read it, which the instance holds until it changes.
  RBoundingBox Box(int32_t slot) const { return Unkept(boxes_[size_t(slot)]); }
  int32_t CellCount() const { return int32_t(dense_.size() + cells_.size()); }
  // Whether the slots run in the order every object list keeps (true
  // unless a sort or a change of lists moved the active list away from
  // it): an object's instances are then taken by slot, without their keys.
  bool InListOrder() const { return built_ && in_list_order_; }

 private:
  // A cell's slots, ascending. The first few are kept in the cell itself,
  // which fills one cache line, so a query reads a cell and its slots with
  // one miss; more move to the heap.
  class alignas(64) TSlots {
   public:
    const int32_t* begin() const { return spill_ ? spill_.get() : inline_; }
    const int32_t* end() const { return begin() + size_; }
    const int32_t* data() const { return begin(); }
    size_t size() const { return size_t(size_); }
    bool empty() const { return size_ == 0; }
    bool Spilled() const { return spill_ != nullptr; }
    // The inline slots, those past size() included (left over, or 0).
    static constexpr int32_t kInline = 12;
    const int32_t* Inline() const { return inline_; }
    void Insert(int32_t slot);
    void Erase(int32_t slot);
    void Clear();

   private:
    int32_t size_ = 0;
    int32_t capacity_ = kInline;
    std::unique_ptr<int32_t[]> spill_;
    int32_t inline_[kInline] = {};
  };
  // A box as the cells' filter keeps it: the right and bottom edges
  // complemented (~v reverses the order of integers and never overflows),
  // so that whether it meets an area is one comparison of four lanes with
  // the area's key: it does when no lane of the box exceeds the key's.
  struct alignas(16) RKeptBox {
    int32_t left, top, not_right, not_bottom;
  };
  // Stored whole: a query soon after loads it whole, which the processor
  // serves from the store only when the store was whole.
  static void Keep(RKeptBox& to, const RBoundingBox& b) {
    static_assert(sizeof(RBoundingBox) == sizeof(RKeptBox), "a box is its four edges, in order");
    platform::StoreWhole16Xor(&to, &b, 0, ~uint64_t(0));
  }
  static RBoundingBox Unkept(const RKeptBox& k) { return {k.left, k.top, ~k.not_right, ~k.not_bottom}; }
  // The key of the inclusive area from (l, t) to (r, b).
  static RKeptBox KeyOf(int32_t l, int32_t t, int32_t r, int32_t b) { return {r, b, ~l, ~t}; }
  static bool Meets(const RKeptBox& box, const RKeptBox& key) { return platform::NoLaneGreater(&box, &key); }
  struct RCells {
    int32_t x0, y0, x1, y1;
    bool operator==(const RCells&) const = default;
  };
  // Cells of 64 x 64 pixels.
  static constexpr int kCellShift = 6;
  static const TSlots kNoSlots;
  static RCells CellsOf(const RBoundingBox& box);
  static bool Huge(const RCells& c);
  static bool Under(const RCells& c, int64_t cx, int64_t cy);
  // Records the instance in its slot, which the arrays hold already.
  void Record(int32_t slot, CInstance* inst);
  // The lists of the cells under a query's area of at most 2 x 2 cells,
  // when no other list can hold its candidates (none is huge) and the
  // object filter needs no look-up of parents; the area's edges then fit
  // 32 bits, and key is its key. The list of one cell (an empty one when
  // the cell has none) is read alone; an area under more has four, with
  // empty lists in place of those it is not under, when they lie in the
  // array and keep their slots inline.
  struct RNear {
    const TSlots* cells[4];
    RKeptBox key;
  };
  // How many lists near holds: 1, 4, or 0 when the area is not taken.
  int Near(int64_t left, int64_t top, int64_t right, int64_t bottom, EObjects which, RNear& near) const {
    if (which == EObjects::kFamily || !huge_.empty() || right < left || bottom < top || left < INT32_MIN ||
        top < INT32_MIN || right > INT32_MAX || bottom > INT32_MAX)
      return 0;
    near.key = KeyOf(int32_t(left), int32_t(top), int32_t(right), int32_t(bottom));
    const int64_t cx = left >> kCellShift, cy = top >> kCellShift;
    // Most cells a query meets lie in the array.
    const uint64_t dx = uint64_t(cx - dense_x0_), dy = uint64_t(cy - dense_y0_);
    const uint64_t w = uint64_t(dense_w_), h = uint64_t(dense_h_);
    const uint64_t wide = uint64_t((right >> kCellShift) - cx), high = uint64_t((bottom >> kCellShift) - cy);
    if ((wide | high) == 0) {
      near.cells[0] = dx < w && dy < h ? &dense_[dy * w + dx] : MapCell(cx, cy);
      return 1;
    }
    if ((wide | high) > 1 || !(dx < w && dy < h && dx + wide < w && dy + high < h)) return 0;
    const TSlots* at = &dense_[dy * w + dx];
    near.cells[0] = at;
    near.cells[1] = wide ? at + 1 : &kNoSlots;
    near.cells[2] = high ? at + w : &kNoSlots;
    near.cells[3] = wide & high ? at + w + 1 : &kNoSlots;
    return at[0].Spilled() | near.cells[1]->Spilled() | near.cells[2]->Spilled() | near.cells[3]->Spilled() ? 0 : 4;
  }
  // The list of a cell outside the array, an empty one when it has none.
  const TSlots* MapCell(int64_t cx, int64_t cy) const;
  static bool KeyedAfter(const CInstance& later, const CInstance& earlier);
  void ReadStaleBoxes();
  void Reread(int32_t slot, const CInstance& inst);
  void Build();
  // Both pass over the cells also under keep (when given and neither
  // spans too many), where the slot stays.
  void Enter(int32_t slot, const RCells& cells, const RCells* keep = nullptr);
  void Leave(int32_t slot, const RCells& cells, const RCells* keep = nullptr);
  static uint64_t Key(int64_t cx, int64_t cy) { return (uint64_t(cx) << 32) ^ uint64_t(uint32_t(cy)); }
  // The list of a cell; cells over the area the instances covered when the
  // grid was built sit in one array, the rest in a map.
  TSlots* Cell(int64_t cx, int64_t cy, bool make);
  // Both leave the slots kept at the start of found_.
  template <class Wanted>
  bool Collect(int64_t left, int64_t top, int64_t right, int64_t bottom, Wanted wanted, size_t& kept);
  bool Gather(int64_t left, int64_t top, int64_t right, int64_t bottom, EObjects which, int32_t object,
              size_t& kept);
  // The same for the lists and key of Near, in near_ and in no particular
  // order, leaving out skip; gives how many, and the least in least.
  size_t GatherNear(const TSlots* const (&cells)[4], const RKeptBox& key, EObjects which, int32_t object,
                    const CInstance* skip, int32_t& least);
  template <class Wanted>
  size_t FilterNear(const TSlots* const (&cells)[4], const RKeptBox& key, int32_t skip, Wanted wanted,
                    int32_t& least);

  const std::vector<CInstance*>* active_;
  bool built_ = false;
  bool in_list_order_ = false;
  int64_t dense_x0_ = 0, dense_y0_ = 0, dense_w_ = 0, dense_h_ = 0;
  std::vector<TSlots> dense_;
  std::unordered_map<uint64_t, TSlots> cells_;
  // Per slot, what a query tests and the instance, in arrays of their own:
  // a query mostly tests the boxes and objects of many slots and reads the
  // instance of one, and the two small arrays stay in the nearest cache.
  // The slot is entered under the cells of the box.
  std::vector<RKeptBox> boxes_;
  std::vector<int32_t> objects_;
  std::vector<CInstance*> insts_;
  // Slots whose boxes went out of date since they were last read, filed by
  // object: a query of one object reads the boxes of that object's
  // instances alone, and the boxes of instances no query asks for are never
  // worked out. A slot is in one list at a time, threaded through
  // next_stale_ from its list's head, until read. List 0, which every
  // query reads, holds the slots whose instances changed object since the
  // grid read them (queries of either object must see them) and those of
  // objects past kFiledObjects.
  static constexpr int32_t kFiledObjects = 1 << 14;
  static int32_t ListOf(int32_t object) { return object >= 0 && object < kFiledObjects ? object + 1 : 0; }
  void File(int32_t list, int32_t slot);
  void ReadStaleOf(int32_t object) {
    if (!strays_.empty()) ReadStrays();
    ReadStaleIn(0);
    ReadStaleIn(ListOf(object));
  }
  void ReadStaleIn(int32_t list) {
    if (size_t(list) < heads_.size() && heads_[size_t(list)] >= 0) ReadStaleList(list);
  }
  void ReadStaleList(int32_t list);
  void ReadStrays();
  void ForgetReadSlots();
  std::vector<int32_t> heads_;        // per list: its first slot, or -1
  std::vector<int32_t> next_stale_;   // per slot: the next of its list, or -1
  std::vector<int32_t> filed_under_;  // per slot: its list, or -1
  // The slots as they were filed, for a query that reads every list: it
  // reads them in one pass, in place of following each list, and skips
  // those read since and repeats.
  std::vector<int32_t> filed_;
  // Instances not held in the slots they carry, and slots filed again under
  // another object while in a list, with their instances as they were then
  // (the instance is read without waiting for the active list, which is
  // checked beside it): every query reads them.
  struct RStale {
    int32_t slot;
    const CInstance* inst;
  };
  std::vector<RStale> strays_;
  // Whether anything waits to be read.
  bool any_stale_ = false;
  // Instances whose boxes span too many cells to enter: always candidates.
  TSlots huge_;
  // A query's candidates (the buffer only grows), kept between queries.
  std::vector<int32_t> found_;
  // Those of a query under the cells of Near: all four lists' inline slots
  // fit.
  alignas(64) int32_t near_[4 * TSlots::kInline];
};
