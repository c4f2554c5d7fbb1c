#include "functions/data_structures_exact_keys.h"

#include <utility>

size_t CExactRealIndex::Probe(uint64_t bits) const {
  size_t i = Home(bits);
  while (entries_[i].bits != bits && entries_[i].bits != kEmpty) i = (i + 1) & mask_;
  return i;
}

CExactRealIndex::REntry& CExactRealIndex::EntryFor(double key) {
  // At most four fifths full: linear probing stays short, and the table
  // doubles less often than at half full.
  if (5 * (used_ + 1) > 4 * entries_.size()) Grow();
  const uint64_t bits = Bits(key);
  REntry& e = entries_[Probe(bits)];
  if (e.bits == kEmpty) {
    ++used_;
    e = REntry{bits, -1};
  }
  return e;
}

void CExactRealIndex::Set(double key, int32_t slot) { EntryFor(key).slot = slot; }

void CExactRealIndex::SetIfAbsent(double key, int32_t slot) {
  REntry& e = EntryFor(key);
  if (e.slot < 0) e.slot = slot;
}

void CExactRealIndex::Erase(double key) {
  if (used_ == 0) return;
  size_t hole = Probe(Bits(key));
  if (entries_[hole].bits == kEmpty) return;
  --used_;
  // Shift later entries of the run back into the hole when the hole lies
  // between their home and where they sit, so every probe still reaches
  // them without tombstones.
  for (size_t j = (hole + 1) & mask_; entries_[j].bits != kEmpty; j = (j + 1) & mask_) {
    const size_t home = Home(entries_[j].bits);
    const bool home_after_hole = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (home_after_hole) continue;
    entries_[hole] = entries_[j];
    hole = j;
  }
  entries_[hole].bits = kEmpty;
}

void CExactRealIndex::Clear() {
  std::vector<REntry>().swap(entries_);
  mask_ = 0;
  shift_ = 64;
  used_ = 0;
}

void CExactRealIndex::Grow() {
  std::vector<REntry> old = std::move(entries_);
  const size_t size = old.empty() ? 16 : old.size() * 2;
  entries_.assign(size, REntry{kEmpty, -1});
  mask_ = size - 1;
  shift_ = 64 - __builtin_ctzll(size);
  for (const REntry& e : old)
    if (e.bits != kEmpty) entries_[Probe(e.bits)] = e;
}
