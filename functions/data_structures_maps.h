// The map (pairs sorted by key, found by bisection) and the priority queue
// (pairs in storage order, searched in full on every request).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "functions/data_structures.h"

struct RDSPair {
  RValue key;  // the priority, in a priority queue
  RValue value;
};

// Pairs by position 0 to count - 1, kept in non-decreasing key order by Add
// (a string read may hold them in any order, and they stay in it). Equal keys
// lie side by side in the order they were added.
//
// The positions live in blocks of at most 2 * kBlock pairs, so that an add or
// delete moves at most a block's pairs instead of the whole map. Searches are
// defined by the bisection below over positions as over one array. While the
// keys stand in plain order (reals by value, then strings by bytes), whether a
// key comes before (after) a given one is true for a prefix (suffix) of the
// positions, whatever the precision, so any search finds the same place and
// the map searches blocks first. Equal keys within the precision need not be
// transitive, so an add can put reals out of plain order (and a read can hold
// any order); from then on the bisection runs as defined, probe by probe.
class CDS_Map {
 public:
  CDS_Map() = default;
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
  bool Exists(const RValue& key) const { return Lookup(key) >= 0; }
  void FindValue(const RValue& key, RValue& value) const;
  // The key before or after the given one in key order; real 0 when none.
  void FindPrevious(const RValue& key, RValue& out) const;
  void FindNext(const RValue& key, RValue& out) const;
  void FindFirst(RValue& out) const;
  void FindLast(RValue& out) const;
  bool IsEmpty() const { return count_ == 0; }
  int32_t Size() const { return count_; }

 private:
  static constexpr size_t kBlock = 64;
  // The two searches over the whole map.
  int32_t FirstAtLeast(const RValue& key) const;
  int32_t LastAtMost(const RValue& key) const;
  // Whether a stands before b in plain order.
  static bool InPlainOrder(const RValue& a, const RValue& b);
  // The position of the first pair with an equal key, -1 when none.
  int32_t Lookup(const RValue& key) const;
  const RDSPair& At(int32_t pos) const;
  RDSPair& At(int32_t pos);
  // The block holding pos (the last block for pos == count).
  size_t BlockOf(int32_t pos) const;
  void InsertAt(int32_t pos, const RValue& key, const RValue& value);
  void EraseAt(int32_t pos);
  void Rebuild(std::vector<RDSPair> pairs);

  std::vector<std::vector<RDSPair>> blocks_;
  std::vector<int32_t> starts_;  // the position of each block's first pair
  std::vector<RValue> fronts_;   // each block's first key, kept side by side for the searches
  int32_t count_ = 0;
  bool plain_order_ = true;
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
