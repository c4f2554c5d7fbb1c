/*
 * Handles the storage side of the real-key index. Destruction and Clear hand both tables back to
 * CSpareStorage, and Reset sets the bucket width. GrowWhole and LeaveWhole manage the table keyed
 * by whole values. Grow rehashes the probing table from the stored tags alone. Clear decides
 * afresh whether the index starts as the whole table.
 */
#include "structures/exact_keys.h"

#include <algorithm>
#include <new>
#include <utility>

#include "structures/probing.h"
#include "structures/spare.h"

CExactRealIndex::~CExactRealIndex() {
  CSpareStorage<REntry>::Give(entries_);
  CSpareStorage<int32_t>::Give(whole_);
}

void CExactRealIndex::Reset(double precision) {
  inv_width_ = precision > 0 ? 1 / (2 * precision) : 0;
  Clear();
}

void CExactRealIndex::Clear() {
  CSpareStorage<REntry>::Give(entries_);
  CSpareStorage<int32_t>::Give(whole_);
  mask_ = 0;
  shift_ = kMaxBits;
  used_ = 0;
  // The whole form is used only at a precision of at most 0.25, where inv_width_ reaches 1 / 0.5 =
  // 2. Precision 0 gives inv_width_ 0, so the index starts hashed.
  by_whole_ = inv_width_ >= 1 / (2 * kWholePrecision);
}

bool CExactRealIndex::GrowWhole(size_t w, size_t keys) {
  size_t size = std::max(kWholeSmallest, whole_.size());
  while (size <= w) size *= 2;
  // This refuses a table of more than four entries a key. For example, 10 keys and w = 100 double
  // 64 to 128, which is over 40, so it gives false.
  if (size > kWholeSmallest && size > kWholeRoom * keys) return false;
  std::vector<int32_t> larger = CSpareStorage<int32_t>::Take(size);
  larger.assign(whole_.begin(), whole_.end());
  larger.resize(size, -1);
  CSpareStorage<int32_t>::Give(whole_);
  whole_.swap(larger);
  return true;
}

void CExactRealIndex::LeaveWhole() {
  by_whole_ = false;
  // by_whole_ is cleared first, or Reserve would return at once. used_ restarts at 0 and is
  // counted back up as each entry is placed.
  const size_t keys = used_;
  used_ = 0;
  Reserve(keys);
  // Whole keys are homed by their value alone, which the entry gives.
  for (size_t w = 0; w < whole_.size(); ++w) {
    if (whole_[w] < 0) continue;
    const uint32_t tag = TagOf(static_cast<double>(w));
    PlaceInRun(entries_, mask_, Home(tag), REntry{tag, whole_[w]});
    ++used_;
  }
  CSpareStorage<int32_t>::Give(whole_);
}

void CExactRealIndex::EraseAt(size_t hole) {
  if (entries_[hole].Empty()) return;
  --used_;
  EmptyInRun(entries_, mask_, hole, [this](const REntry& e) { return Home(e.tag); });
}

void CExactRealIndex::Grow(size_t size) {
  if (size == 0) size = entries_.empty() ? 16 : entries_.size() * 2;
  if (size > (size_t{1} << kMaxBits)) throw std::bad_alloc();
  std::vector<REntry> old = std::move(entries_);
  entries_ = CSpareStorage<REntry>::Take(size);
  entries_.assign(size, REntry{0, -1});
  mask_ = size - 1;
  shift_ = kMaxBits - __builtin_ctzll(size);
  // The tags give the homes: the keys are not read again.
  for (const REntry& e : old)
    if (!e.Empty()) PlaceInRun(entries_, mask_, Home(e.tag), e);
  CSpareStorage<REntry>::Give(old);
}
