/*
 * Hashes key texts into a power-of-two table kept at most half full, probing linearly from hash &
 * mask. Erasing shifts later entries of the run back through EmptyInRun. Table storage is taken
 * from CSpareStorage and given back to it when the table grows, is cleared or is destroyed.
 */
#include "structures/string_keys.h"

#include <functional>
#include <new>
#include <string_view>
#include <utility>

#include "structures/probing.h"
#include "structures/spare.h"

CStringKeyIndex::~CStringKeyIndex() { CSpareStorage<REntry>::Give(entries_); }

void CStringKeyIndex::Clear() {
  CSpareStorage<REntry>::Give(entries_);
  mask_ = 0;
  used_ = 0;
}

uint32_t CStringKeyIndex::HashOf(const std::string& text) {
  const uint64_t h = std::hash<std::string_view>()(text);
  // Folds the high half into the low so both halves of the 64-bit hash reach the 32 stored bits.
  return static_cast<uint32_t>(h ^ (h >> 32));
}

size_t CStringKeyIndex::Probe(uint32_t hash, const std::string& text) const {
  size_t i = Home(hash);
  while (entries_[i].slot >= 0 && !(entries_[i].hash == hash && *entries_[i].text == text)) i = (i + 1) & mask_;
  return i;
}

int32_t CStringKeyIndex::Find(const std::string& text) const {
  if (used_ == 0) return -1;
  return entries_[Probe(HashOf(text), text)].slot;
}

void CStringKeyIndex::Set(const std::string* text, int32_t slot, bool only_if_absent) {
  // At most half full, so that runs stay short.
  if (2 * (used_ + 1) > entries_.size()) Grow();
  const uint32_t hash = HashOf(*text);
  REntry& e = entries_[Probe(hash, *text)];
  if (e.slot >= 0 && only_if_absent) return;
  if (e.slot < 0) ++used_;
  // The text of the key now indexed: an equal text of another key may go
  // with that key.
  e = REntry{hash, slot, text};
}

void CStringKeyIndex::Erase(const std::string& text) {
  if (used_ == 0) return;
  size_t hole = Probe(HashOf(text), text);
  if (entries_[hole].slot < 0) return;
  --used_;
  EmptyInRun(entries_, mask_, hole, [this](const REntry& e) { return Home(e.hash); });
}

void CStringKeyIndex::Grow() {
  const size_t size = entries_.empty() ? 16 : entries_.size() * 2;
  if (size > (size_t{1} << 31)) throw std::bad_alloc();
  std::vector<REntry> old = std::move(entries_);
  entries_ = CSpareStorage<REntry>::Take(size);
  // The taken vector is empty, so assign sets both size and empty marks.
  entries_.assign(size, REntry{0, -1, nullptr});
  mask_ = size - 1;
  // Entries are rehashed by their stored hash, without reading any text.
  for (const REntry& e : old)
    if (!e.Empty()) PlaceInRun(entries_, mask_, Home(e.hash), e);
  CSpareStorage<REntry>::Give(old);
}
