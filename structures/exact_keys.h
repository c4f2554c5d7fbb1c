// An index from finite reals, by exact value, to an int32 slot: a hash table
// with open addressing and linear probing. The map uses it to reach a real
// key's value without a search, and to tell whether a new key lies within
// the precision of a key it already holds.
//
// Keys are homed by buckets of twice the precision: keys within the precision
// of each other fall in the same or neighbouring buckets, and four
// neighbouring buckets have neighbouring homes, so the keys near a given one
// are found by scanning a few runs of entries that mostly share cache lines.
// Keys too far from zero for their bucket number to be exact, and every key
// at precision 0, are homed by their bits alone and found only exactly.
//
// An entry holds a 32-bit tag (which fixes the home) and the slot; the key
// itself is read through the slot from the owner's storage (any object with
// double KeyOf(int32_t slot)) only when the tags match, so the table stays
// small enough to live in the cache.
//
// While every key is a whole number from 0 up and the keys fill at least a
// quarter of a table indexed by the key itself, and the precision is at
// most a quarter, the index is that table instead: no two whole keys are
// then equal within the precision, a key's only possible neighbour is the
// whole number nearest to it, and a find reads one entry and no key (maps
// keyed by counts, cells or small ids take this form). The first key that
// does not fit moves the index to the hash table for good, until it is
// emptied.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "structures/data_structures.h"
#include "structures/probing.h"

class CExactRealIndex {
 public:
  CExactRealIndex() = default;
  CExactRealIndex(const CExactRealIndex&) = default;
  CExactRealIndex(CExactRealIndex&&) = default;
  CExactRealIndex& operator=(const CExactRealIndex&) = default;
  CExactRealIndex& operator=(CExactRealIndex&&) = default;
  ~CExactRealIndex();

  // Empties the index and homes keys for the given precision from now on.
  void Reset(double precision);
  void Clear();

  // The slot of key, -1 when absent. -0 and +0 are one key.
  template <class Keys>
  int32_t Find(double key, const Keys& keys) const {
    if (by_whole_) return WholeSlot(WholePlace(key));
    if (used_ == 0) return -1;
    const uint32_t tag = TagOf(key);
    for (size_t i = Home(tag);; i = (i + 1) & mask_) {
      const REntry& e = entries_[i];
      if (e.slot < 0) return -1;
      if (e.tag == tag && SameKey(keys.KeyOf(e.slot), key)) return e.slot;
    }
  }
  // Makes room for more keys, so that adding them does not grow the table.
  void Reserve(size_t more) {
    if (by_whole_) return;
    size_t size = entries_.size();
    while (Crowded(used_ + more, size)) size = size == 0 ? 16 : 2 * size;
    if (size > entries_.size()) Grow(size);
  }
  // Whether Near can answer for key: its neighbours within the precision
  // are all homed by bucket.
  bool Scannable(double key) const { return inv_width_ > 0 && std::fabs(key * inv_width_) < kScanLimit; }
  struct RNear {
    int32_t first_equal = -1;  // the slot of the smallest key equal to the given one
    bool close = false;        // a key differs from it but is equal within the precision
  };
  // The keys equal to a Scannable key within the precision as it stands.
  template <class Keys>
  RNear Near(double key, const Keys& keys) const;

  // For a Scannable key: adds it with slot, unless a different key is
  // equal to it within the precision (false then, with nothing added). An
  // exact key already there keeps its slot.
  template <class Keys>
  bool AddIfAlone(double key, int32_t slot, const Keys& keys);
  // AddIfAlone for the keys of slots[0] to slots[n - 1] in turn, all
  // Scannable; gives how many were added before the first that was not (n
  // when all were). The entries of the keys further on are fetched while
  // the earlier ones go in.
  template <class Keys>
  size_t AddEachIfAlone(const int32_t* slots, size_t n, const Keys& keys);

  // Adds key with slot, or gives key the slot when present. key must be
  // finite.
  template <class Keys>
  void Set(double key, int32_t slot, const Keys& keys) {
    if (by_whole_ && SetWhole(key, slot, true, used_ + 1)) return;
    EntryFor(key, keys).slot = slot;
  }
  // Adds key with slot only when absent; slot must hold key.
  template <class Keys>
  void SetIfAbsent(double key, int32_t slot, const Keys& keys) {
    if (by_whole_ && SetWhole(key, slot, false, used_ + 1)) return;
    REntry& e = EntryFor(key, keys);
    if (e.slot < 0) e.slot = slot;
  }
  template <class Keys>
  void Erase(double key, const Keys& keys) {
    if (by_whole_) return EraseWhole(key);
    if (used_ > 0) EraseAt(Probe(TagOf(key), key, keys));
  }

 private:
  struct REntry {
    uint32_t tag;
    int32_t slot;  // -1: empty
    bool Empty() const { return slot < 0; }
  };
  // Bucket numbers below kBucketLimit are exact enough that keys within the
  // precision differ by at most one bucket; keys below kScanLimit have all
  // their neighbours below kBucketLimit.
  static constexpr double kBucketLimit = 1125899906842624.0;  // 2^50
  static constexpr double kScanLimit = 281474976710656.0;     // 2^48
  // The tag keeps 30 bits of the home, so the table stops there.
  static constexpr int kMaxBits = 30;

  // The whole table serves keys below kWholeLimit, at a precision of at
  // most kWholePrecision, in a table of up to kWholeRoom entries a key.
  static constexpr double kWholeLimit = 1073741824.0;  // 2^30
  static constexpr double kWholePrecision = 0.25;
  static constexpr size_t kWholeRoom = 4;
  static constexpr size_t kWholeSmallest = 64;
  // The key's entry in the whole table: its value when it is a whole number
  // from 0 (or -0) to below kWholeLimit, else -1.
  static int64_t WholePlace(double key) {
    if (!(key >= 0 && key < kWholeLimit)) return -1;
    const int64_t w = static_cast<int64_t>(key);
    return static_cast<double>(w) == key ? w : -1;
  }
  // The slot in entry w of the whole table, -1 when empty or outside it.
  int32_t WholeSlot(int64_t w) const { return w >= 0 && size_t(w) < whole_.size() ? whole_[size_t(w)] : -1; }
  // Whether the whole table holds entry w, growing it when keys keys would
  // still fill a quarter of it.
  bool WholeHolds(int64_t w, size_t keys) {
    return w >= 0 && (size_t(w) < whole_.size() || GrowWhole(size_t(w), keys));
  }
  bool GrowWhole(size_t w, size_t keys);
  // Sets key's entry (when empty, unless replace), growing the table for
  // keys keys; false when the whole table cannot hold key, which then moves
  // the index to the hash table.
  bool SetWhole(double key, int32_t slot, bool replace, size_t keys) {
    const int64_t w = WholePlace(key);
    if (!WholeHolds(w, keys)) {
      LeaveWhole();
      return false;
    }
    int32_t& e = whole_[size_t(w)];
    if (e < 0) ++used_;
    if (e < 0 || replace) e = slot;
    return true;
  }
  void EraseWhole(double key) {
    const int64_t w = WholePlace(key);
    if (WholeSlot(w) < 0) return;
    whole_[size_t(w)] = -1;
    --used_;
  }
  // Moves the keys of the whole table into the hash table.
  void LeaveWhole();

  // -0 and +0 are one key.
  static bool SameKey(double a, double b) { return a == b; }
  static uint64_t Mix(uint64_t bits) {
    bits ^= bits >> 33;
    bits *= 0xFF51AFD7ED558CCDull;
    bits ^= bits >> 33;
    return bits * 0x9E3779B97F4A7C15ull;
  }
  // The quotient rounded down; the callers keep it within kBucketLimit.
  int64_t Bucket(double key) const {
    const double q = key * inv_width_;
    const int64_t truncated = static_cast<int64_t>(q);
    return truncated - (q < static_cast<double>(truncated) ? 1 : 0);
  }
  // A bucket's tag: 30 bits of its group of four, then its place in it.
  // Groups start one bucket early: round keys fall on bucket numbers
  // divisible by four, which then share a group with both neighbours.
  static uint32_t BucketTag(int64_t bucket) {
    const int64_t shifted = bucket + 1;
    return static_cast<uint32_t>(Mix(static_cast<uint64_t>(shifted >> 2)) >> 34) << 2 | static_cast<uint32_t>(shifted & 3);
  }
  // Whether a bucket and both neighbours share a group.
  static bool GroupHoldsNeighbours(int64_t bucket) { return ((bucket + 1) & 3) == 1 || ((bucket + 1) & 3) == 2; }
  uint32_t TagOf(double key) const {
    if (inv_width_ > 0 && std::fabs(key * inv_width_) < kBucketLimit) return BucketTag(Bucket(key));
    const double normal = key == 0 ? 0.0 : key;
    uint64_t bits;
    std::memcpy(&bits, &normal, sizeof bits);
    return static_cast<uint32_t>(Mix(bits) >> 34) << 2;
  }
  size_t Home(uint32_t tag) const { return ((tag >> 2 >> shift_) + (tag & 3)) & mask_; }
  // Whether the table is too full for used keys: at most half full, where
  // the runs stay short enough for nearly every add to take the quick path
  // and every find to end within a cache line or two.
  static bool Crowded(size_t used, size_t size) { return 2 * used > size; }
  bool Crowded(size_t used) const { return Crowded(used, entries_.size()); }
  // The entry holding key, or the empty entry where it would go.
  template <class Keys>
  size_t Probe(uint32_t tag, double key, const Keys& keys) const {
    size_t i = Home(tag);
    while (entries_[i].slot >= 0 && !(entries_[i].tag == tag && SameKey(keys.KeyOf(entries_[i].slot), key)))
      i = (i + 1) & mask_;
    return i;
  }
  // The entry of key, added with slot -1 when absent.
  template <class Keys>
  REntry& EntryFor(double key, const Keys& keys) {
    if (Crowded(used_ + 1)) Grow();
    const uint32_t tag = TagOf(key);
    REntry& e = entries_[Probe(tag, key, keys)];
    if (e.slot < 0) {
      ++used_;
      e.tag = tag;
    }
    return e;
  }
  // The common case of AddIfAlone without branches on the entries: the
  // key's bucket and both neighbours share a group, whose runs end within
  // eight entries of its first home and hold no entry of those buckets.
  // False when the case does not apply.
  bool AddToQuietGroup(double key, int32_t slot) { return AddToQuietGroup(BucketTag(Bucket(key)), slot); }
  // The same for a key homed by bucket, given its tag.
  bool AddToQuietGroup(uint32_t tag, int32_t slot) {
    // The place in the group is the tag's low bits.
    if ((tag & 3) != 1 && (tag & 3) != 2) return false;
    // One group: the neighbours' tags differ from the key's in the place.
    const uint32_t low = tag - 1, high = tag + 1;
    const size_t first = Home(low);
    if (first + 8 > entries_.size()) return false;
    const REntry* window = entries_.data() + first;
    unsigned empty = 0, near = 0;
    for (unsigned j = 0; j < 8; ++j) {
      empty |= static_cast<unsigned>(window[j].slot < 0) << j;
      near |= static_cast<unsigned>(window[j].tag == low || window[j].tag == tag || window[j].tag == high) << j;
    }
    // The runs end at the first empty entry from the third home on.
    const unsigned end = empty & ~3u;
    if (end == 0 || (near & ~empty & ((end & -end) - 1)) != 0) return false;
    // The key's own run starts at the second home.
    const unsigned at = static_cast<unsigned>(__builtin_ctz(empty & ~1u));
    entries_[first + at] = REntry{tag, slot};
    ++used_;
    return true;
  }
  // Calls visit(entry, its key) for the entries of the key's bucket and
  // its two neighbours, while visit returns true; false when it stopped.
  template <class Keys, class F>
  bool ScanNeighbours(double key, F&& visit, const Keys& keys) const;
  void EraseAt(size_t hole);
  // Rehashes into a table of the given size, twice the present one by
  // default.
  void Grow(size_t size = 0);

  // Keys by whole value while by_whole_; else by hash, in entries_.
  std::vector<int32_t> whole_;
  bool by_whole_ = false;
  std::vector<REntry> entries_;
  size_t mask_ = 0;
  int shift_ = kMaxBits;  // 30 - log2 of the size
  size_t used_ = 0;
  // 1 / (2 * precision); 0 at precision 0, where every key is homed by its
  // bits. Non-finite keys, and products that overflow, pass neither limit.
  double inv_width_ = 0;
};

template <class Keys>
CExactRealIndex::RNear CExactRealIndex::Near(double key, const Keys& keys) const {
  RNear near;
  if (used_ == 0) return near;
  if (by_whole_) {
    const double nearest = std::nearbyint(key);
    const int32_t slot = WholeSlot(WholePlace(nearest));
    if (slot < 0 || !RealsEqual(nearest, key)) return near;
    near.first_equal = slot;
    near.close = nearest != key;
    return near;
  }
  double smallest = 0;
  ScanNeighbours(key, [&](const REntry& e, double stored) {
    if (stored != key) {
      if (!RealsEqual(stored, key)) return true;
      near.close = true;
    }
    if (near.first_equal < 0 || stored < smallest) {
      smallest = stored;
      near.first_equal = e.slot;
    }
    return true;
  }, keys);
  return near;
}

template <class Keys>
bool CExactRealIndex::AddIfAlone(double key, int32_t slot, const Keys& keys) {
  // Whole keys are never within the precision of each other.
  if (by_whole_ && SetWhole(key, slot, false, used_ + 1)) return true;
  if (Crowded(used_ + 1)) Grow();
  if (AddToQuietGroup(key, slot)) return true;
  bool present = false;
  const bool alone = ScanNeighbours(key, [&](const REntry&, double stored) {
    if (stored == key) {
      present = true;
      return true;
    }
    return !RealsEqual(stored, key);
  }, keys);
  if (!alone) return false;
  if (!present) {
    const uint32_t tag = TagOf(key);
    PlaceInRun(entries_, mask_, Home(tag), REntry{tag, slot});
    ++used_;
  }
  return true;
}

template <class Keys>
size_t CExactRealIndex::AddEachIfAlone(const int32_t* slots, size_t n, const Keys& keys) {
  // The keys still to come count towards the room the whole table may take.
  size_t first = 0;
  while (by_whole_ && first < n && SetWhole(keys.KeyOf(slots[first]), slots[first], false, used_ + n - first)) ++first;
  slots += first;
  n -= first;
  Reserve(n);
  // The tags of the next kAhead keys, whose homes are being fetched.
  constexpr size_t kAhead = 16;
  uint32_t ahead[kAhead];
  const auto fetch = [&](size_t i) {
    const uint32_t tag = BucketTag(Bucket(keys.KeyOf(slots[i])));
    ahead[i % kAhead] = tag;
    // The eight entries AddToQuietGroup reads, which mostly span two lines.
    const REntry* window = entries_.data() + Home(tag - 1);
    __builtin_prefetch(window);
  };
  for (size_t i = 0; i < n && i < kAhead; ++i) fetch(i);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t tag = ahead[i % kAhead];
    if (i + kAhead < n) fetch(i + kAhead);
    if (!AddToQuietGroup(tag, slots[i]) && !AddIfAlone(keys.KeyOf(slots[i]), slots[i], keys)) return first + i;
  }
  return first + n;
}

template <class Keys, class F>
bool CExactRealIndex::ScanNeighbours(double key, F&& visit, const Keys& keys) const {
  const int64_t bucket = Bucket(key);
  const uint32_t tags[3] = {BucketTag(bucket - 1), BucketTag(bucket), BucketTag(bucket + 1)};
  // Each bucket's run, from its home to the first empty entry; the three
  // homes are side by side when the buckets share a group, and one stretch
  // then covers them.
  const bool one_group = GroupHoldsNeighbours(bucket);
  for (int b = 0; b < 3; ++b) {
    if (one_group && b > 0) break;
    const size_t start = Home(tags[b]);
    const size_t span = one_group ? 3 : 1;
    for (size_t n = 0;; ++n) {
      const REntry& e = entries_[(start + n) & mask_];
      if (e.slot < 0) {
        if (n + 1 >= span) break;
        continue;
      }
      if (e.tag != tags[0] && e.tag != tags[1] && e.tag != tags[2]) continue;
      if (!visit(e, keys.KeyOf(e.slot))) return false;
    }
  }
  return true;
}
