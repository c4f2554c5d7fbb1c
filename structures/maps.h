// The map (pairs sorted by key, found by bisection or by exact real key) and
// the priority queue (pairs in storage order, searched in full on every
// request).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "structures/data_structures.h"
#include "structures/exact_keys.h"
#include "structures/string_keys.h"

struct RDSPair {
  RValue key;  // the priority, in a priority queue
  RValue value;
};

// Pairs by position 0 to count - 1, kept in non-decreasing key order by Add
// (a string read may hold them in any order, and they stay in it). Equal keys
// lie side by side in the order they were added.
//
// The pairs live in blocks of at most 2 * kBlock keys, so that an add or
// delete moves at most a block's keys instead of the whole map; the values
// stay in slots of their own that never move. Searches are defined by the
// bisection below over positions as over one array. While the keys stand in
// plain order (reals by value, then strings by bytes), whether a key comes
// before (after) a given one is true for a prefix (suffix) of the positions,
// whatever the precision, so any search finds the same place: the map then
// searches blocks first and never counts positions. Equal keys within the
// precision need not be transitive, so an add can put reals out of plain
// order (and a read can hold any order); from then on the bisection runs as
// defined, probe by probe.
//
// In plain order, and while no two keys differ but are equal within the
// precision, a finite real key also finds its first pair through an index by
// exact value: the first pair whose key does not come before it is then the
// smallest key equal to it, which the index finds among the key's
// neighbours. In that state an add of a real key is only noted. Before the
// index answers anything, the noted adds are checked in one pass: each that
// has no neighbour within the precision (of the time it was made) joins the
// index, and its place is the one after every key not above it, whatever
// happens to the map until an ordered operation (a walk, a delete, the
// string form, a precision change, a key that may have a neighbour) puts
// the noted keys in place; from the first that has a neighbour on, the adds
// are made again one by one, as they would have been made at their time.
//
// In the same state, a string key finds its first pair through an index by
// text: strings are equal only when their bytes are.
class CDS_Map {
 public:
  CDS_Map() = default;
  CDS_Map(const CDS_Map&) = default;
  CDS_Map(CDS_Map&&) = default;
  CDS_Map& operator=(const CDS_Map&) = default;
  CDS_Map& operator=(CDS_Map&&) = default;
  ~CDS_Map();

  void Assign(const CDS_Map* source);
  void Clear();
  std::string WriteToString() const;
  EReadResult ReadFromString(const std::string& text);

  // The lowest position in lo..hi whose key does not come before key, -1
  // when none: bisect while hi - lo >= 8 (mid rounded towards zero), then try
  // upward.
  int32_t FindFirstAtLeast(const RValue& key, int32_t lo, int32_t hi) const;
  // The highest position in lo..hi whose key does not come after key, -1
  // when none; the mirror of the above.
  int32_t FindLastAtMost(const RValue& key, int32_t lo, int32_t hi) const;

  // After every pair with an equal key.
  void Add(const RValue& key, const RValue& value);
  // These act on the first pair with an equal key, if any.
  void Replace(const RValue& key, const RValue& value);
  void Delete(const RValue& key);
  bool Exists(const RValue& key) const { return LookupSlot(key) >= 0; }
  void FindValue(const RValue& key, RValue& value) const;
  // The key before or after the given one in key order; real 0 when none.
  void FindPrevious(const RValue& key, RValue& out) const;
  void FindNext(const RValue& key, RValue& out) const;
  void FindFirst(RValue& out) const;
  void FindLast(RValue& out) const;
  bool IsEmpty() const { return Size() == 0; }
  int32_t Size() const { return count_ + static_cast<int32_t>(noted_.size()); }

 private:
  static constexpr size_t kBlock = 64;
  // Values by slot, in pages that never move: the pool grows without
  // copying, in pieces small enough for the allocator to reuse. Each slot
  // also holds its key's real, which the index reads to check a match.
  class CValueSlots {
   public:
    CValueSlots() = default;
    CValueSlots(const CValueSlots&) = default;
    CValueSlots(CValueSlots&&) = default;
    CValueSlots& operator=(const CValueSlots&) = default;
    CValueSlots& operator=(CValueSlots&&) = default;
    ~CValueSlots();
    RValue& operator[](int32_t slot) { return At(slot).value; }
    const RValue& operator[](int32_t slot) const { return At(slot).value; }
    double KeyOf(int32_t slot) const { return At(slot).key; }
    // A free slot, or a new one, holding value for key.
    int32_t Take(const RValue& key, const RValue& value);
    // The slot becomes free, holding real 0.
    void Free(int32_t slot);

   private:
    struct RSlot {
      double key;
      RValue value;
    };
    RSlot& At(int32_t slot) { return pages_[size_t(slot) >> kPageBits][size_t(slot) & kPageMask]; }
    const RSlot& At(int32_t slot) const { return pages_[size_t(slot) >> kPageBits][size_t(slot) & kPageMask]; }
    static constexpr size_t kPageBits = 10;
    static constexpr size_t kPageMask = (size_t{1} << kPageBits) - 1;
    std::vector<std::vector<RSlot>> pages_;
    std::vector<int32_t> free_;
  };
  // A key with the slot of its value in values_.
  struct RKeySlot {
    RValue key;
    int32_t slot;
  };
  // Keys in order, each with the slot of its value in values_.
  struct RBlock {
    std::vector<RValue> keys;
    std::vector<int32_t> slots;
  };
  // A pair's block and index in it. The place after the last pair is
  // {blocks_.size(), 0}.
  struct RPlace {
    size_t block = 0;
    size_t index = 0;
  };

  // Whether a stands before b in plain order.
  static bool InPlainOrder(const RValue& a, const RValue& b);
  // Whether two neighbouring keys differ but are equal within the precision.
  static bool CloseButDifferent(const RValue& a, const RValue& b);

  // The two searches over the whole map: the place of the first pair whose
  // key does not come before key, and the place after the last pair whose
  // key does not come after it.
  RPlace FirstAtLeast(const RValue& key) const;
  RPlace AfterLastAtMost(const RValue& key) const;
  // In plain order, by blocks: the place after the keys for which before
  // holds, a prefix of the positions.
  template <class F>
  RPlace PlainPartition(F&& before) const;
  // The place of the first pair with an equal key; false when none.
  bool Lookup(const RValue& key, RPlace& place) const;
  // The value slot of the first pair with an equal key, -1 when none.
  int32_t LookupSlot(const RValue& key) const;
  // Whether the index answers lookups now: checks the queued adds, then
  // as IndexCurrent.
  bool IndexServes() const;
  // Whether the map is in the state where the index serves (plain order,
  // no close pairs); brings the close pair count and the index up to the
  // precision.
  bool IndexCurrent() const;
  void CountClosePairs() const;
  void BuildIndex() const;
  // Puts a key whose pair has just gone in into the index that holds its
  // kind, unless an equal key is there.
  void IndexKey(const RValue& key, int32_t slot) const;
  void DropIndex() const;

  // The add of a key whose value is in slot; check_now: prove it free of
  // neighbours at once instead of queueing it.
  void AddToSlot(const RValue& key, int32_t slot, bool check_now) const;
  void Note(int32_t slot) const;
  // Proves the queued adds free of neighbours, putting them into the index;
  // from the first that is not, the adds are made again in order.
  void CheckQueued() const {
    if (checked_ != noted_.size()) CheckQueuedNow();
  }
  void CheckQueuedNow() const;
  // Puts the noted adds in place as if each had been added in its turn.
  void PlaceNoted() const;
  void PlaceNotedOneByOne() const;
  void PlaceNotedAllAtOnce() const;

  // Places and positions.
  bool AtEnd(RPlace place) const { return place.block >= blocks_.size(); }
  const RValue& KeyAt(RPlace place) const { return blocks_[place.block].keys[place.index]; }
  RPlace Normal(RPlace place) const;  // an index past its block moves to the next block
  RPlace Previous(RPlace place) const;
  RPlace Next(RPlace place) const { return Normal({place.block, place.index + 1}); }
  RPlace PlaceOf(int32_t pos) const;
  const RValue& KeyAtPosition(int32_t pos) const { return KeyAt(PlaceOf(pos)); }
  void CountStarts() const;

  void InsertAt(RPlace place, const RValue& key, int32_t slot) const;
  // Puts the key into the blocks without any bookkeeping of the order.
  void PutAt(RPlace place, const RValue& key, int32_t slot) const;
  void EraseAt(RPlace place);
  // Keeps the plain order flag, the close pair count and the exact index
  // for a key going in between prev and next (null at either end), or
  // coming out from between them (next_slot: next's value slot).
  void NoteInsert(const RValue* prev, const RValue& key, const RValue* next, int32_t slot) const;
  void NoteErase(const RValue* prev, const RValue& key, const RValue* next, int32_t slot, int32_t next_slot);
  void SplitBlock(size_t b) const;
  void MergeOrDropBlock(size_t b);
  // The blocks anew, holding pairs in the given order.
  void LayOut(std::vector<RKeySlot> pairs) const;
  void Rebuild(std::vector<RDSPair> pairs);

  // The ordered part: the const lookups and walks may first put the noted
  // adds in place, which changes where pairs lie but not what the map holds.
  mutable std::vector<RBlock> blocks_;
  mutable std::vector<RValue> fronts_;  // each block's first key, side by side for the searches
  mutable int32_t count_ = 0;           // pairs in the blocks
  // The value slots of real keys (without text) added but not yet put in
  // place, in the order of adding. The first checked_ are in the index;
  // the rest are queued: the check that they have no neighbour within the
  // precision runs for all of them at once when anything else needs the
  // index, where the probes of the index can overlap.
  mutable std::vector<int32_t> noted_;
  mutable size_t checked_ = 0;
  CValueSlots values_;
  mutable bool plain_order_ = true;
  // Each block's first position, counted again when an add or delete has
  // moved them; only lookups out of plain order use them.
  mutable std::vector<int32_t> starts_;
  mutable bool starts_counted_ = true;
  // In plain order: the neighbouring keys that differ but are equal at
  // close_precision_, and, while there are none, each finite real key's
  // first pair's value slot, homed for index_precision_. A precision that
  // is NaN means not counted or not built.
  mutable int64_t close_pairs_ = 0;
  mutable double close_precision_ = kDefaultDataStructurePrecision;
  mutable CExactRealIndex index_;
  mutable CStringKeyIndex strings_;  // built and dropped with index_
  mutable double index_precision_ = std::nan("");
};

// Pairs in storage order: the order of adding, until a removal moves the last
// pair into the freed slot.
class CDS_Priority {
 public:
  void Assign(const CDS_Priority* source);
  void Clear();
  std::string WriteToString() const;
  EReadResult ReadFromString(const std::string& text);

  void Add(const RValue& value, const RValue& priority) { pairs_.push_back(RDSPair{priority, value}); }
  // These act on the first pair whose value equals value, if any.
  void ChangePriority(const RValue& value, const RValue& priority);
  void FindPriority(const RValue& value, RValue& priority) const;
  void DeleteValue(const RValue& value);
  // The value of the lowest slot among the smallest (greatest) priorities;
  // real 0 when empty.
  void DeleteMin(RValue& value);
  void FindMin(RValue& value) const;
  void DeleteMax(RValue& value);
  void FindMax(RValue& value) const;
  bool IsEmpty() const { return pairs_.empty(); }
  int32_t Size() const { return static_cast<int32_t>(pairs_.size()); }

 private:
  int32_t FindSlot(const RValue& value) const;
  // The slot whose priority no other passes in the given direction (-1 for
  // the minimum, 1 for the maximum); -1 when empty.
  int32_t Extreme(int32_t direction) const;
  void Remove(int32_t slot);
  std::vector<RDSPair> pairs_;  // key: the priority
};
