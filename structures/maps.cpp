#include "structures/maps.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "structures/spare.h"

namespace {

// Reads n pairs written as the n first fields, then the n second fields.
std::vector<RDSPair> ReadPairs(CStringFormReader& r) {
  const int32_t n = r.ReadCount(2);
  std::vector<RDSPair> pairs(static_cast<size_t>(n));
  for (RDSPair& p : pairs) ReadValue(r.stream(), p.key);
  for (RDSPair& p : pairs) ReadValue(r.stream(), p.value);
  return pairs;
}

// Writes count pairs: the n first fields, then the n second fields.
template <class Keys, class Values>
std::string WritePairs(int32_t tag, int32_t count, Keys&& write_keys, Values&& write_values) {
  CStream s = StartStringForm(tag);
  s.WriteInteger(count);
  write_keys(s);
  write_values(s);
  return s.ToHexString();
}

}  // namespace

// Map.

CDS_Map::~CDS_Map() { CSpareStorage<int32_t>::Give(noted_); }

void CDS_Map::Assign(const CDS_Map* source) {
  if (!source) return Clear();
  if (source != this) *this = *source;
}

void CDS_Map::Clear() {
  // The old content leaves with the empty map, whose end gives its storage
  // to the spares.
  CDS_Map empty;
  std::swap(*this, empty);
}

std::string CDS_Map::WriteToString() const {
  PlaceNoted();
  return WritePairs(
      kTagMap, count_,
      [this](CStream& s) {
        for (const RBlock& block : blocks_)
          for (const RValue& key : block.keys) WriteValue(s, key);
      },
      [this](CStream& s) {
        for (const RBlock& block : blocks_)
          for (int32_t slot : block.slots) WriteValue(s, values_[slot]);
      });
}

EReadResult CDS_Map::ReadFromString(const std::string& text) {
  return ReadStringForm(text, kTagMap, [this](CStringFormReader& r) { Rebuild(ReadPairs(r)); });
}

void CDS_Map::LayOut(std::vector<RKeySlot> pairs) const {
  blocks_.clear();
  fronts_.clear();
  for (size_t first = 0; first < pairs.size(); first += kBlock) {
    const size_t last = std::min(pairs.size(), first + kBlock);
    RBlock& block = blocks_.emplace_back();
    block.keys.reserve(last - first);
    block.slots.reserve(last - first);
    for (size_t i = first; i < last; ++i) {
      block.keys.push_back(std::move(pairs[i].key));
      block.slots.push_back(pairs[i].slot);
    }
    fronts_.push_back(block.keys.front());
  }
  count_ = static_cast<int32_t>(pairs.size());
  starts_counted_ = false;
}

void CDS_Map::Rebuild(std::vector<RDSPair> pairs) {
  Clear();
  std::vector<RKeySlot> keys;
  keys.reserve(pairs.size());
  for (RDSPair& pair : pairs) {
    const int32_t slot = values_.Take(pair.key, pair.value);
    keys.push_back({std::move(pair.key), slot});
  }
  for (size_t i = 1; i < keys.size() && plain_order_; ++i) plain_order_ = InPlainOrder(keys[i - 1].key, keys[i].key);
  LayOut(std::move(keys));
  close_precision_ = std::nan("");
}

bool CDS_Map::InPlainOrder(const RValue& a, const RValue& b) {
  if (a.IsReal()) return !b.IsReal() || a.real <= b.real;
  return !b.IsReal() && a.Str() <= b.Str();
}

bool CDS_Map::CloseButDifferent(const RValue& a, const RValue& b) {
  return a.IsReal() && b.IsReal() && a.real != b.real && RealsEqual(a.real, b.real);
}

// Places and positions.

CDS_Map::RPlace CDS_Map::Normal(RPlace place) const {
  while (place.block < blocks_.size() && place.index >= blocks_[place.block].keys.size()) place = {place.block + 1, 0};
  return place;
}

CDS_Map::RPlace CDS_Map::Previous(RPlace place) const {
  if (place.index > 0) return {place.block, place.index - 1};
  return {place.block - 1, blocks_[place.block - 1].keys.size() - 1};
}

void CDS_Map::CountStarts() const {
  if (starts_counted_) return;
  starts_.resize(blocks_.size());
  int32_t start = 0;
  for (size_t b = 0; b < blocks_.size(); ++b) {
    starts_[b] = start;
    start += static_cast<int32_t>(blocks_[b].keys.size());
  }
  starts_counted_ = true;
}

CDS_Map::RPlace CDS_Map::PlaceOf(int32_t pos) const {
  if (pos >= count_) return {blocks_.size(), 0};
  CountStarts();
  const size_t b = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin()) - 1;
  return {b, static_cast<size_t>(pos - starts_[b])};
}

// Searches.

int32_t CDS_Map::FindFirstAtLeast(const RValue& key, int32_t lo, int32_t hi) const {
  PlaceNoted();
  while (int64_t{hi} - lo >= 8) {
    const int32_t mid = static_cast<int32_t>((int64_t{lo} + hi) / 2);
    if (CompareValues(KeyAtPosition(mid), key) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  for (int32_t i = lo; i <= hi; ++i)
    if (CompareValues(KeyAtPosition(i), key) >= 0) return i;
  return -1;
}

int32_t CDS_Map::FindLastAtMost(const RValue& key, int32_t lo, int32_t hi) const {
  PlaceNoted();
  while (int64_t{hi} - lo >= 8) {
    const int32_t mid = static_cast<int32_t>((int64_t{lo} + hi) / 2);
    if (CompareValues(KeyAtPosition(mid), key) > 0) {
      hi = mid - 1;
    } else {
      lo = mid;
    }
  }
  for (int32_t i = hi; i >= lo; --i)
    if (CompareValues(KeyAtPosition(i), key) <= 0) return i;
  return -1;
}

template <class F>
CDS_Map::RPlace CDS_Map::PlainPartition(F&& before) const {
  // The last block whose first key is before holds the end of the prefix,
  // or the prefix is empty.
  const auto after = std::partition_point(fronts_.begin(), fronts_.end(), before);
  if (after == fronts_.begin()) return {};
  const size_t b = static_cast<size_t>(after - fronts_.begin()) - 1;
  const std::vector<RValue>& keys = blocks_[b].keys;
  return {b, static_cast<size_t>(std::partition_point(keys.begin(), keys.end(), before) - keys.begin())};
}

CDS_Map::RPlace CDS_Map::FirstAtLeast(const RValue& key) const {
  if (plain_order_) return Normal(PlainPartition([&](const RValue& k) { return CompareValues(k, key) < 0; }));
  const int32_t i = FindFirstAtLeast(key, 0, count_ - 1);
  return i < 0 ? RPlace{blocks_.size(), 0} : PlaceOf(i);
}

CDS_Map::RPlace CDS_Map::AfterLastAtMost(const RValue& key) const {
  if (plain_order_) return PlainPartition([&](const RValue& k) { return CompareValues(k, key) <= 0; });
  return PlaceOf(FindLastAtMost(key, 0, count_ - 1) + 1);
}

bool CDS_Map::Lookup(const RValue& key, RPlace& place) const {
  place = FirstAtLeast(key);
  return !AtEnd(place) && CompareValues(KeyAt(place), key) == 0;
}

// The index and the noted adds.

void CDS_Map::CountClosePairs() const {
  close_pairs_ = 0;
  const RValue* prev = nullptr;
  for (const RBlock& block : blocks_) {
    for (const RValue& key : block.keys) {
      if (prev) close_pairs_ += CloseButDifferent(*prev, key);
      prev = &key;
    }
  }
  close_precision_ = DataStructurePrecision();
}

void CDS_Map::BuildIndex() const {
  // In position order, so each key keeps its first pair.
  index_.Reset(DataStructurePrecision());
  strings_.Clear();
  for (const RBlock& block : blocks_)
    for (size_t i = 0; i < block.keys.size(); ++i) IndexKey(block.keys[i], block.slots[i]);
  index_precision_ = DataStructurePrecision();
}

void CDS_Map::IndexKey(const RValue& key, int32_t slot) const {
  // An equal key already there keeps its first pair: the new one goes after.
  if (key.IsString()) {
    strings_.Set(&key.Str(), slot, true);
  } else if (std::isfinite(key.real)) {
    index_.SetIfAbsent(key.real, slot, values_);
  }
}

void CDS_Map::DropIndex() const {
  index_.Clear();
  strings_.Clear();
  index_precision_ = std::nan("");
}

bool CDS_Map::IndexServes() const {
  CheckQueued();
  return IndexCurrent();
}

bool CDS_Map::IndexCurrent() const {
  if (!plain_order_) return false;
  const double precision = g_structures.precision;
  if (close_precision_ != precision) {
    PlaceNoted();
    CountClosePairs();
  }
  if (close_pairs_ > 0) return false;
  if (index_precision_ != precision) {
    PlaceNoted();
    BuildIndex();
  }
  return true;
}

void CDS_Map::Note(int32_t slot) const {
  if (noted_.size() == noted_.capacity()) {
    std::vector<int32_t> larger = CSpareStorage<int32_t>::Take(std::max<size_t>(1024, 2 * noted_.size()));
    larger.assign(noted_.begin(), noted_.end());
    CSpareStorage<int32_t>::Give(noted_);
    noted_.swap(larger);
  }
  noted_.push_back(slot);
}

namespace {

// Sets the precision for a scope and puts the one before back at its end.
class CPrecisionScope {
 public:
  explicit CPrecisionScope(double precision) : saved_(DataStructurePrecision()) {
    SetDataStructurePrecision(precision);
  }
  ~CPrecisionScope() { SetDataStructurePrecision(saved_); }
  CPrecisionScope(const CPrecisionScope&) = delete;
  CPrecisionScope& operator=(const CPrecisionScope&) = delete;

 private:
  double saved_;
};

}  // namespace

void CDS_Map::CheckQueuedNow() const {
  // The adds were made at the precision the index was built for; a change
  // since then does not reach back to them.
  const CPrecisionScope at_their_time(index_precision_);
  const size_t queued = noted_.size() - checked_;
  const size_t i = checked_ + index_.AddEachIfAlone(noted_.data() + checked_, queued, values_);
  if (i == noted_.size()) {
    checked_ = i;
    return;
  }
  // A neighbour within the precision: this add and the ones after it are
  // made again in their order, each as the map then stands.
  const std::vector<int32_t> again(noted_.begin() + static_cast<ptrdiff_t>(i), noted_.end());
  noted_.resize(i);
  checked_ = i;
  for (int32_t slot : again) AddToSlot(RValue(values_.KeyOf(slot)), slot, true);
}

void CDS_Map::PlaceNoted() const {
  CheckQueued();
  if (noted_.empty()) return;
  // A few keys go in one by one; many are sorted and merged in one pass.
  if (noted_.size() * 8 < size_t(count_)) {
    PlaceNotedOneByOne();
  } else {
    PlaceNotedAllAtOnce();
  }
  CSpareStorage<int32_t>::Give(noted_);
  checked_ = 0;
}

// The noted keys were proven free of neighbours within the precision of
// their time, in plain order: each one's place is after every key whose
// real is not above its own, compared by value alone, so that a later change
// of the precision does not move them.

void CDS_Map::PlaceNotedOneByOne() const {
  for (int32_t slot : noted_) {
    const double key = values_.KeyOf(slot);
    PutAt(PlainPartition([key](const RValue& k) { return k.IsReal() && k.real <= key; }), RValue(key), slot);
  }
}

void CDS_Map::PlaceNotedAllAtOnce() const {
  std::stable_sort(noted_.begin(), noted_.end(),
                   [this](int32_t a, int32_t b) { return values_.KeyOf(a) < values_.KeyOf(b); });
  std::vector<RKeySlot> all;
  all.reserve(size_t(count_) + noted_.size());
  auto next = noted_.begin();
  for (RBlock& block : blocks_) {
    for (size_t i = 0; i < block.keys.size(); ++i) {
      const RValue& key = block.keys[i];
      for (; next != noted_.end() && (!key.IsReal() || values_.KeyOf(*next) < key.real); ++next)
        all.push_back({RValue(values_.KeyOf(*next)), *next});
      all.push_back({std::move(block.keys[i]), block.slots[i]});
    }
  }
  for (; next != noted_.end(); ++next) all.push_back({RValue(values_.KeyOf(*next)), *next});
  LayOut(std::move(all));
}

int32_t CDS_Map::LookupSlot(const RValue& key) const {
  if (key.IsReal()) {
    const double k = key.real;
    if (IndexServes()) {
      // An exact key found is the only key equal to it; otherwise its
      // neighbours decide, when the index has them all.
      const int32_t slot = std::isfinite(k) ? index_.Find(k, values_) : -1;
      if (slot >= 0 || index_.Scannable(k)) return slot >= 0 ? slot : index_.Near(k, values_).first_equal;
    }
    PlaceNoted();
  } else if (IndexServes()) {
    return strings_.Find(key.Str());
  }
  // Strings come after every real: the noted reals do not move them.
  RPlace place;
  return Lookup(key, place) ? blocks_[place.block].slots[place.index] : -1;
}

// Changes.

CDS_Map::CValueSlots::~CValueSlots() {
  // Only whole pages serve a later map; a copied map's pages are cut to size.
  for (std::vector<RSlot>& page : pages_)
    if (page.capacity() == kPageMask + 1) CSpareStorage<RSlot>::Give(page);
}

int32_t CDS_Map::CValueSlots::Take(const RValue& key, const RValue& value) {
  const double real = key.IsReal() ? key.real : 0;
  if (!free_.empty()) {
    const int32_t slot = free_.back();
    free_.pop_back();
    At(slot).key = real;
    At(slot).value = value;
    return slot;
  }
  if (pages_.empty() || pages_.back().size() > kPageMask) pages_.push_back(CSpareStorage<RSlot>::Take(kPageMask + 1));
  // Field by field: a whole slot built first and copied in is read back
  // across two stores, which stalls.
  RSlot& taken = pages_.back().emplace_back();
  taken.key = real;
  taken.value = value;
  return static_cast<int32_t>(((pages_.size() - 1) << kPageBits) + pages_.back().size() - 1);
}

void CDS_Map::CValueSlots::Free(int32_t slot) {
  (*this)[slot].SetReal(0);
  free_.push_back(slot);
}

void CDS_Map::NoteInsert(const RValue* prev, const RValue& key, const RValue* next, int32_t slot) const {
  if (!plain_order_) return;
  if ((prev && !InPlainOrder(*prev, key)) || (next && !InPlainOrder(key, *next))) {
    plain_order_ = false;
    DropIndex();
    return;
  }
  if (close_precision_ == DataStructurePrecision()) {
    if (prev && next) close_pairs_ -= CloseButDifferent(*prev, *next);
    if (prev) close_pairs_ += CloseButDifferent(*prev, key);
    if (next) close_pairs_ += CloseButDifferent(key, *next);
  } else {
    close_precision_ = std::nan("");  // counted at another precision: count again when needed
  }
  // The index is kept only while it serves: keys crowded within the
  // precision would crowd its homes too.
  if (close_precision_ != index_precision_ || close_pairs_ > 0) return DropIndex();
  IndexKey(key, slot);
}

void CDS_Map::NoteErase(const RValue* prev, const RValue& key, const RValue* next, int32_t slot,
                        int32_t next_slot) {
  if (!plain_order_) return;
  if (close_precision_ == DataStructurePrecision()) {
    if (prev) close_pairs_ -= CloseButDifferent(*prev, key);
    if (next) close_pairs_ -= CloseButDifferent(key, *next);
    if (prev && next) close_pairs_ += CloseButDifferent(*prev, *next);
  } else {
    close_precision_ = std::nan("");
  }
  if (close_precision_ != index_precision_ || close_pairs_ > 0) return DropIndex();
  // Equal keys lie side by side, so the next pair is the key's first now,
  // if it has the key.
  if (key.IsString()) {
    if (strings_.Find(key.Str()) != slot) return;
    if (next && next->IsString() && next->Str() == key.Str()) return strings_.Set(&next->Str(), next_slot, false);
    return strings_.Erase(key.Str());
  }
  if (!std::isfinite(key.real) || index_.Find(key.real, values_) != slot) return;
  if (next && next->IsReal() && next->real == key.real) {
    index_.Set(key.real, next_slot, values_);
  } else {
    index_.Erase(key.real, values_);
  }
}

void CDS_Map::InsertAt(RPlace place, const RValue& key, int32_t slot) const {
  const RPlace next = Normal(place);
  NoteInsert(place.block == 0 && place.index == 0 ? nullptr : &KeyAt(Previous(place)), key,
             AtEnd(next) ? nullptr : &KeyAt(next), slot);
  PutAt(place, key, slot);
}

void CDS_Map::PutAt(RPlace place, const RValue& key, int32_t slot) const {
  if (blocks_.empty()) {
    blocks_.emplace_back();
    fronts_.push_back(key);
  } else if (AtEnd(place)) {
    place = {blocks_.size() - 1, blocks_.back().keys.size()};
  }
  RBlock& block = blocks_[place.block];
  block.keys.insert(block.keys.begin() + static_cast<ptrdiff_t>(place.index), key);
  block.slots.insert(block.slots.begin() + static_cast<ptrdiff_t>(place.index), slot);
  if (place.index == 0) fronts_[place.block] = key;
  ++count_;
  starts_counted_ = false;
  if (block.keys.size() >= 2 * kBlock) SplitBlock(place.block);
}

void CDS_Map::SplitBlock(size_t b) const {
  RBlock upper;
  std::vector<RValue>& keys = blocks_[b].keys;
  std::vector<int32_t>& slots = blocks_[b].slots;
  upper.keys.assign(std::make_move_iterator(keys.begin() + kBlock), std::make_move_iterator(keys.end()));
  upper.slots.assign(slots.begin() + kBlock, slots.end());
  keys.resize(kBlock);
  slots.resize(kBlock);
  fronts_.insert(fronts_.begin() + static_cast<ptrdiff_t>(b + 1), upper.keys.front());
  blocks_.insert(blocks_.begin() + static_cast<ptrdiff_t>(b + 1), std::move(upper));
}

void CDS_Map::EraseAt(RPlace place) {
  RBlock& block = blocks_[place.block];
  const int32_t slot = block.slots[place.index];
  const RPlace next = Next(place);
  NoteErase(place.block == 0 && place.index == 0 ? nullptr : &KeyAt(Previous(place)), KeyAt(place),
            AtEnd(next) ? nullptr : &KeyAt(next), slot, AtEnd(next) ? -1 : blocks_[next.block].slots[next.index]);
  block.keys.erase(block.keys.begin() + static_cast<ptrdiff_t>(place.index));
  block.slots.erase(block.slots.begin() + static_cast<ptrdiff_t>(place.index));
  values_.Free(slot);
  --count_;
  starts_counted_ = false;
  if (!block.keys.empty() && place.index == 0) fronts_[place.block] = block.keys.front();
  MergeOrDropBlock(place.block);
}

void CDS_Map::MergeOrDropBlock(size_t b) {
  const size_t size = blocks_[b].keys.size();
  if (size >= kBlock / 2) return;
  // Merge a small block into a neighbour while the two fit in one block of
  // kBlock keys, so a few adds cannot split it again at once.
  size_t into = b, from = b;
  if (b + 1 < blocks_.size() && size + blocks_[b + 1].keys.size() <= kBlock) {
    from = b + 1;
  } else if (b > 0 && blocks_[b - 1].keys.size() + size <= kBlock) {
    into = b - 1;
  } else if (size > 0) {
    return;
  }
  if (into != from) {
    RBlock& target = blocks_[into];
    RBlock& source = blocks_[from];
    target.keys.insert(target.keys.end(), std::make_move_iterator(source.keys.begin()),
                       std::make_move_iterator(source.keys.end()));
    target.slots.insert(target.slots.end(), source.slots.begin(), source.slots.end());
    fronts_[into] = target.keys.front();
  }
  blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(from));
  fronts_.erase(fronts_.begin() + static_cast<ptrdiff_t>(from));
}

void CDS_Map::Add(const RValue& key, const RValue& value) {
  // Adds noted at another precision are checked and placed at theirs first.
  if (!noted_.empty() && index_precision_ != g_structures.precision) PlaceNoted();
  AddToSlot(key, values_.Take(key, value), false);
}

void CDS_Map::AddToSlot(const RValue& key, int32_t slot, bool check_now) const {
  if (key.IsReal()) {
    // A key with text keeps it in the blocks only.
    if (key.Str().empty() && IndexCurrent() && index_.Scannable(key.real)) {
      if (!check_now) return Note(slot);
      if (index_.AddIfAlone(key.real, slot, values_)) {
        Note(slot);
        checked_ = noted_.size();
        return;
      }
    }
    PlaceNoted();
  }
  InsertAt(AfterLastAtMost(key), key, slot);
}

void CDS_Map::Replace(const RValue& key, const RValue& value) {
  const int32_t slot = LookupSlot(key);
  if (slot >= 0) values_[slot] = value;
}

void CDS_Map::Delete(const RValue& key) {
  if (LookupSlot(key) < 0) return;
  PlaceNoted();
  RPlace place;
  if (Lookup(key, place)) EraseAt(place);
}

void CDS_Map::FindValue(const RValue& key, RValue& value) const {
  const int32_t slot = LookupSlot(key);
  if (slot < 0) return value.SetReal(0);
  value = values_[slot];
}

void CDS_Map::FindPrevious(const RValue& key, RValue& out) const {
  // The pair before the first that does not come before key; the last pair
  // when every key comes before it.
  PlaceNoted();
  const RPlace at_least = FirstAtLeast(key);
  if (at_least.block == 0 && at_least.index == 0) return out.SetReal(0);
  out = KeyAt(Previous(at_least));
}

void CDS_Map::FindNext(const RValue& key, RValue& out) const {
  PlaceNoted();
  const RPlace next = Normal(AfterLastAtMost(key));
  if (AtEnd(next)) return out.SetReal(0);
  out = KeyAt(next);
}

void CDS_Map::FindFirst(RValue& out) const {
  PlaceNoted();
  if (count_ == 0) return out.SetReal(0);
  out = blocks_.front().keys.front();
}

void CDS_Map::FindLast(RValue& out) const {
  PlaceNoted();
  if (count_ == 0) return out.SetReal(0);
  out = blocks_.back().keys.back();
}

// Priority queue.

void CDS_Priority::Assign(const CDS_Priority* source) {
  if (!source) return Clear();
  if (source != this) pairs_ = source->pairs_;
}

void CDS_Priority::Clear() { std::vector<RDSPair>().swap(pairs_); }

std::string CDS_Priority::WriteToString() const {
  return WritePairs(
      kTagPriority, Size(),
      [this](CStream& s) {
        for (const RDSPair& p : pairs_) WriteValue(s, p.key);
      },
      [this](CStream& s) {
        for (const RDSPair& p : pairs_) WriteValue(s, p.value);
      });
}

EReadResult CDS_Priority::ReadFromString(const std::string& text) {
  return ReadStringForm(text, kTagPriority, [this](CStringFormReader& r) { pairs_ = ReadPairs(r); });
}

int32_t CDS_Priority::FindSlot(const RValue& value) const {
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
  if (static_cast<size_t>(slot) + 1 < pairs_.size()) pairs_[size_t(slot)] = std::move(pairs_.back());
  pairs_.pop_back();
}

void CDS_Priority::DeleteMin(RValue& value) {
  const int32_t m = Extreme(-1);
  if (m < 0) return value.SetReal(0);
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
