/*
 * Implements the block-split sorted map and the priority queue, both saved as a count, then all
 * keys, then all values. The map keeps three parallel arrays in step: blocks_, starts_ and
 * fronts_. At turns a position into a block and an offset through BlockOf. While plain_order_
 * holds, the searches narrow by fronts_ and then inside one block; otherwise they fall back to
 * bisection over positions. InsertAt and EraseAt shift starts_, refresh fronts_, split or drop
 * blocks, and update plain_order_. The priority queue scans all its pairs on every request and
 * removes a pair by moving the last pair into its slot.
 */
#include "functions/data_structures_maps.h"

#include <algorithm>
#include <utility>

namespace {

// Reads n pairs written as the n first fields, then the n second fields.
std::vector<RDSPair> ReadPairs(CStringFormReader& r) {
  const int32_t n = r.ReadCount(2);
  std::vector<RDSPair> pairs(static_cast<size_t>(n));
  // Every key is read before any value, matching the order WritePairs writes.
  for (RDSPair& p : pairs) ReadValue(r.stream(), p.key);
  for (RDSPair& p : pairs) ReadValue(r.stream(), p.value);
  return pairs;
}

// pair_at gives the i-th pair, so the map (by position) and the queue (by slot) share one writer.
template <class F>
std::string WritePairs(int32_t tag, int32_t count, F&& pair_at) {
  CStream s = StartStringForm(tag);
  s.WriteInteger(count);
  for (int32_t i = 0; i < count; ++i) WriteValue(s, pair_at(i).key);
  for (int32_t i = 0; i < count; ++i) WriteValue(s, pair_at(i).value);
  return s.ToHexString();
}

}  // namespace

// Map.

void CDS_Map::Assign(const CDS_Map* source) {
  // A null source empties the map. Assigning the map to itself changes nothing.
  if (!source) return Clear();
  if (source == this) return;
  blocks_ = source->blocks_;
  starts_ = source->starts_;
  fronts_ = source->fronts_;
  count_ = source->count_;
  plain_order_ = source->plain_order_;
}

void CDS_Map::Clear() {
  // Swapping with empty vectors frees the storage, not just the contents.
  std::vector<std::vector<RDSPair>>().swap(blocks_);
  std::vector<int32_t>().swap(starts_);
  std::vector<RValue>().swap(fronts_);
  count_ = 0;
  plain_order_ = true;
}

std::string CDS_Map::WriteToString() const {
  return WritePairs(kTagMap, count_, [this](int32_t i) -> const RDSPair& { return At(i); });
}

EReadResult CDS_Map::ReadFromString(const std::string& text) {
  return ReadStringForm(text, kTagMap, [this](CStringFormReader& r) { Rebuild(ReadPairs(r)); });
}

void CDS_Map::Rebuild(std::vector<RDSPair> pairs) {
  Clear();
  // Cuts the pairs into blocks of kBlock. For example, 130 pairs give blocks of 64, 64 and 2, with
  // starts 0, 64 and 128.
  for (size_t first = 0; first < pairs.size(); first += kBlock) {
    const size_t last = std::min(pairs.size(), first + kBlock);
    starts_.push_back(static_cast<int32_t>(first));
    blocks_.emplace_back(std::make_move_iterator(pairs.begin() + static_cast<ptrdiff_t>(first)),
                         std::make_move_iterator(pairs.begin() + static_cast<ptrdiff_t>(last)));
    fronts_.push_back(blocks_.back().front().key);
  }
  count_ = static_cast<int32_t>(pairs.size());
  // Clear set plain_order_ to true; it turns false at the first neighbouring pair out of plain
  // order, and the loop stops there.
  for (int32_t i = 1; i < count_ && plain_order_; ++i) plain_order_ = InPlainOrder(At(i - 1).key, At(i).key);
}

bool CDS_Map::InPlainOrder(const RValue& a, const RValue& b) {
  // Reals come before strings. Reals compare by value, strings by std::string comparison.
  if (a.IsReal()) return !b.IsReal() || a.real <= b.real;
  return !b.IsReal() && a.Str() <= b.Str();
}

size_t CDS_Map::BlockOf(int32_t pos) const {
  // upper_bound finds the first start after pos, and the block before it holds pos. With starts 0,
  // 64, 128, pos 64 points at 128, so the answer is block 1.
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
  return static_cast<size_t>(it - starts_.begin()) - 1;
}

const RDSPair& CDS_Map::At(int32_t pos) const {
  const size_t b = BlockOf(pos);
  return blocks_[b][static_cast<size_t>(pos - starts_[b])];
}

// The non-const At reuses the const lookup.
RDSPair& CDS_Map::At(int32_t pos) { return const_cast<RDSPair&>(std::as_const(*this).At(pos)); }

void CDS_Map::InsertAt(int32_t pos, const RValue& key, const RValue& value) {
  // The first insert creates a block with room for 2 * kBlock pairs.
  if (blocks_.empty()) {
    blocks_.emplace_back().reserve(2 * kBlock);
    starts_.push_back(0);
    fronts_.push_back(key);
  }
  const size_t b = BlockOf(pos);
  std::vector<RDSPair>& block = blocks_[b];
  // Inserting at a block's first position gives the block a new front key.
  if (pos == starts_[b]) fronts_[b] = key;
  block.insert(block.begin() + (pos - starts_[b]), RDSPair{key, value});
  for (size_t i = b + 1; i < starts_.size(); ++i) ++starts_[i];
  ++count_;
  // Only the new key's two neighbours are checked. Once false, plain_order_ stays false until
  // Clear or Rebuild.
  if (plain_order_)
    plain_order_ = (pos == 0 || InPlainOrder(At(pos - 1).key, key)) && (pos + 1 == count_ || InPlainOrder(key, At(pos + 1).key));
  if (block.size() < 2 * kBlock) return;
  // Split a full block in two halves.
  // Each block holds room for its largest size, so it never moves as it grows.
  std::vector<RDSPair> upper;
  upper.reserve(2 * kBlock);
  // For example, a block starting at 200 that reaches 128 pairs keeps positions 200 to 263. The
  // new block after it starts at 264 with its upper 64 pairs, and fronts_, blocks_ and starts_
  // gain an entry at b + 1 together.
  upper.assign(std::make_move_iterator(block.begin() + kBlock), std::make_move_iterator(block.end()));
  block.resize(kBlock);
  fronts_.insert(fronts_.begin() + static_cast<ptrdiff_t>(b + 1), upper.front().key);
  blocks_.insert(blocks_.begin() + static_cast<ptrdiff_t>(b + 1), std::move(upper));
  starts_.insert(starts_.begin() + static_cast<ptrdiff_t>(b + 1), starts_[b] + static_cast<int32_t>(kBlock));
}

void CDS_Map::EraseAt(int32_t pos) {
  const size_t b = BlockOf(pos);
  std::vector<RDSPair>& block = blocks_[b];
  block.erase(block.begin() + (pos - starts_[b]));
  for (size_t i = b + 1; i < starts_.size(); ++i) --starts_[i];
  --count_;
  if (!block.empty()) {
    // starts_[b] did not move, so pos == starts_[b] means the block's first pair went.
    if (pos == starts_[b]) fronts_[b] = block.front().key;
    return;
  }
  // An emptied block leaves all three arrays, so every block in fronts_ has a first pair.
  blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(b));
  starts_.erase(starts_.begin() + static_cast<ptrdiff_t>(b));
  fronts_.erase(fronts_.begin() + static_cast<ptrdiff_t>(b));
}

int32_t CDS_Map::FindFirstAtLeast(const RValue& key, int32_t lo, int32_t hi) const {
  // The 64-bit sums keep hi - lo and lo + hi from overflowing. With an empty map hi is -1, so both
  // loops skip and the result is -1.
  while (int64_t{hi} - lo >= 8) {
    const int32_t mid = static_cast<int32_t>((int64_t{lo} + hi) / 2);
    if (CompareValues(At(mid).key, key) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  for (int32_t i = lo; i <= hi; ++i)
    if (CompareValues(At(i).key, key) >= 0) return i;
  return -1;
}

int32_t CDS_Map::FindLastAtMost(const RValue& key, int32_t lo, int32_t hi) const {
  while (int64_t{hi} - lo >= 8) {
    const int32_t mid = static_cast<int32_t>((int64_t{lo} + hi) / 2);
    if (CompareValues(At(mid).key, key) > 0) {
      // A mid whose key does not come after key stays a candidate (lo = mid). The loop still ends
      // because mid > lo while hi - lo >= 8.
      hi = mid - 1;
    } else {
      lo = mid;
    }
  }
  for (int32_t i = hi; i >= lo; --i)
    if (CompareValues(At(i).key, key) <= 0) return i;
  return -1;
}

int32_t CDS_Map::FirstAtLeast(const RValue& key) const {
  // Out of plain order, the fronts prove nothing, so the search probes positions one by one.
  if (!plain_order_) return FindFirstAtLeast(key, 0, count_ - 1);
  // The last block whose first key comes before key holds the answer, or
  // the answer is the first pair of the block after it.
  const auto after = std::partition_point(fronts_.begin(), fronts_.end(),
                                          [&](const RValue& front) { return CompareValues(front, key) < 0; });
  // Every front is at least key, so position 0 is the answer when there is any pair.
  if (after == fronts_.begin()) return count_ > 0 ? 0 : -1;
  const size_t b = static_cast<size_t>(after - fronts_.begin()) - 1;
  const std::vector<RDSPair>& block = blocks_[b];
  const auto pair =
      std::partition_point(block.begin(), block.end(), [&](const RDSPair& p) { return CompareValues(p.key, key) < 0; });
  if (pair != block.end()) return starts_[b] + static_cast<int32_t>(pair - block.begin());
  // Every key in block b comes before key, so the answer is the next block's first pair, or none.
  return b + 1 < blocks_.size() ? starts_[b + 1] : -1;
}

int32_t CDS_Map::LastAtMost(const RValue& key) const {
  if (!plain_order_) return FindLastAtMost(key, 0, count_ - 1);
  // The last block whose first key does not come after key, then the last
  // such pair in it.
  const auto after = std::partition_point(fronts_.begin(), fronts_.end(),
                                          [&](const RValue& front) { return CompareValues(front, key) <= 0; });
  if (after == fronts_.begin()) return -1;
  const size_t b = static_cast<size_t>(after - fronts_.begin()) - 1;
  const std::vector<RDSPair>& block = blocks_[b];
  const auto pair =
      std::partition_point(block.begin(), block.end(), [&](const RDSPair& p) { return CompareValues(p.key, key) <= 0; });
  // The front of block b is at most key, so the count is at least 1 and the result lies in block
  // b.
  return starts_[b] + static_cast<int32_t>(pair - block.begin()) - 1;
}

// One past the last key at most key puts the new pair after its equals. Under the smallest key, -1
// + 1 gives position 0.
void CDS_Map::Add(const RValue& key, const RValue& value) { InsertAt(LastAtMost(key) + 1, key, value); }

int32_t CDS_Map::Lookup(const RValue& key) const {
  const int32_t i = FirstAtLeast(key);
  // CompareValues decides equality, so a key equal within the precision is found.
  return i >= 0 && CompareValues(At(i).key, key) == 0 ? i : -1;
}

void CDS_Map::Replace(const RValue& key, const RValue& value) {
  const int32_t i = Lookup(key);
  if (i >= 0) At(i).value = value;
}

void CDS_Map::Delete(const RValue& key) {
  const int32_t i = Lookup(key);
  if (i >= 0) EraseAt(i);
}

void CDS_Map::FindValue(const RValue& key, RValue& value) const {
  const int32_t i = Lookup(key);
  if (i < 0) return value.SetReal(0);
  value = At(i).value;
}

void CDS_Map::FindPrevious(const RValue& key, RValue& out) const {
  const int32_t at_least = FirstAtLeast(key);
  // With keys 1, 3, 5: FindPrevious(4) gets FirstAtLeast 2 and returns 3. FindPrevious(9) gets -1
  // and returns the last key, 5. FindPrevious(1) gets 0 and gives real 0.
  const int32_t i = at_least < 0 ? count_ - 1 : at_least - 1;
  if (i < 0) return out.SetReal(0);
  out = At(i).key;
}

void CDS_Map::FindNext(const RValue& key, RValue& out) const {
  // With keys 1, 3, 5: FindNext(3) gets LastAtMost 1 and returns 5.
  const int32_t i = LastAtMost(key) + 1;
  if (i >= count_) return out.SetReal(0);
  out = At(i).key;
}

void CDS_Map::FindFirst(RValue& out) const {
  if (count_ == 0) return out.SetReal(0);
  out = At(0).key;
}

void CDS_Map::FindLast(RValue& out) const {
  if (count_ == 0) return out.SetReal(0);
  out = At(count_ - 1).key;
}

// Priority queue.

void CDS_Priority::Assign(const CDS_Priority* source) {
  if (!source) return Clear();
  if (source != this) pairs_ = source->pairs_;
}

void CDS_Priority::Clear() { std::vector<RDSPair>().swap(pairs_); }

std::string CDS_Priority::WriteToString() const {
  return WritePairs(kTagPriority, Size(), [this](int32_t i) -> const RDSPair& { return pairs_[size_t(i)]; });
}

EReadResult CDS_Priority::ReadFromString(const std::string& text) {
  return ReadStringForm(text, kTagPriority, [this](CStringFormReader& r) { pairs_ = ReadPairs(r); });
}

int32_t CDS_Priority::FindSlot(const RValue& value) const {
  // A linear scan by value, comparing with CompareValues.
  for (size_t i = 0; i < pairs_.size(); ++i)
    if (CompareValues(pairs_[i].value, value) == 0) return static_cast<int32_t>(i);
  return -1;
}

void CDS_Priority::ChangePriority(const RValue& value, const RValue& priority) {
  const int32_t i = FindSlot(value);
  if (i >= 0) pairs_[size_t(i)].key = priority;
}

void CDS_Priority::FindPriority(const RValue& value, RValue& priority) const {
  const int32_t i = FindSlot(value);
  if (i < 0) return priority.SetReal(0);
  priority = pairs_[size_t(i)].key;
}

void CDS_Priority::DeleteValue(const RValue& value) {
  const int32_t i = FindSlot(value);
  if (i >= 0) Remove(i);
}

int32_t CDS_Priority::Extreme(int32_t direction) const {
  if (pairs_.empty()) return -1;
  size_t m = 0;
  for (size_t j = 1; j < pairs_.size(); ++j)
    if (CompareValues(pairs_[j].key, pairs_[m].key) * direction > 0) m = j;
  return static_cast<int32_t>(m);
}

void CDS_Priority::Remove(int32_t slot) {
  // The last pair moves into the freed slot, which changes the storage order; removing the last
  // slot moves nothing.
  if (static_cast<size_t>(slot) + 1 < pairs_.size()) pairs_[size_t(slot)] = std::move(pairs_.back());
  pairs_.pop_back();
}

void CDS_Priority::DeleteMin(RValue& value) {
  const int32_t m = Extreme(-1);
  if (m < 0) return value.SetReal(0);
  // The value is moved out before Remove overwrites the slot.
  value = std::move(pairs_[size_t(m)].value);
  Remove(m);
}

void CDS_Priority::FindMin(RValue& value) const {
  const int32_t m = Extreme(-1);
  if (m < 0) return value.SetReal(0);
  value = pairs_[size_t(m)].value;
}

void CDS_Priority::DeleteMax(RValue& value) {
  const int32_t m = Extreme(1);
  if (m < 0) return value.SetReal(0);
  value = std::move(pairs_[size_t(m)].value);
  Remove(m);
}

void CDS_Priority::FindMax(RValue& value) const {
  const int32_t m = Extreme(1);
  if (m < 0) return value.SetReal(0);
  value = pairs_[size_t(m)].value;
}
