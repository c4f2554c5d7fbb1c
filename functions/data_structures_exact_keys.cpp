#include "functions/data_structures_exact_keys.h"

#include <new>
#include <utility>

#include "functions/data_structures_spare.h"

CExactRealIndex::~CExactRealIndex() { CSpareStorage<REntry>::Give(entries_); }

void CExactRealIndex::Reset(double precision) {
  Clear();
  inv_width_ = precision > 0 ? 1 / (2 * precision) : 0;
}

void CExactRealIndex::Clear() {
  CSpareStorage<REntry>::Give(entries_);
  mask_ = 0;
  shift_ = kMaxBits;
  used_ = 0;
}

void CExactRealIndex::EraseAt(size_t hole) {
  if (entries_[hole].slot < 0) return;
  --used_;
  // Shift later entries of the run back into the hole when the hole lies
  // between their home and where they sit, so every probe still reaches
  // them without tombstones.
  for (size_t j = (hole + 1) & mask_; entries_[j].slot >= 0; j = (j + 1) & mask_) {
    const size_t home = Home(entries_[j].tag);
    const bool home_after_hole = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (home_after_hole) continue;
    entries_[hole] = entries_[j];
    hole = j;
  }
  entries_[hole].slot = -1;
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
  for (const REntry& e : old) {
    if (e.slot < 0) continue;
    size_t i = Home(e.tag);
    while (entries_[i].slot >= 0) i = (i + 1) & mask_;
    entries_[i] = e;
  }
  CSpareStorage<REntry>::Give(old);
}
