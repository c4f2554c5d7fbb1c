#include "core/world/instance_index.h"

#include <algorithm>
#include <bit>

#include "core/world/instance.h"

namespace {
constexpr size_t kMinCapacity = 16;
}  // namespace

std::span<CInstance* const> CInstanceIndex::All(int32_t id) const {
  if (ids_ == 0) return {};
  const RSlot& slot = slots_[Find(id)];
  if (slot.first == nullptr) return {};
  if (!slot.shared) return {&slot.first, 1};
  const std::vector<CInstance*>& list = shared_.find(id)->second;
  return {list.data(), list.size()};
}

size_t CInstanceIndex::Find(int32_t id) const {
  const size_t mask = slots_.size() - 1;
  size_t i = Home(id);
  while (slots_[i].first != nullptr && slots_[i].id != id) i = (i + 1) & mask;
  return i;
}

void CInstanceIndex::Resize(size_t capacity) {
  std::vector<RSlot> old = std::move(slots_);
  slots_.assign(capacity, RSlot{});
  shift_ = uint32_t(32 - std::countr_zero(capacity));
  for (const RSlot& slot : old)
    if (slot.first != nullptr) slots_[Find(slot.id)] = slot;
}

void CInstanceIndex::Add(CInstance* inst) {
  if ((ids_ + 1) * 4 > slots_.size() * 3) Resize(std::max(kMinCapacity, slots_.size() * 2));
  ++count_;
  RSlot& slot = slots_[Find(inst->id)];
  if (slot.first == nullptr) {
    slot = RSlot{inst, inst->id, false};
    ++ids_;
  } else if (slot.shared) {
    shared_[inst->id].push_back(inst);
  } else {
    shared_[inst->id] = {slot.first, inst};
    slot.shared = true;
  }
}

// Linear probing without tombstones: the entries after a freed slot that
// could not sit in their home slot move back into the gap.
void CInstanceIndex::EraseSlot(size_t i) {
  const size_t mask = slots_.size() - 1;
  slots_[i] = RSlot{};
  --ids_;
  for (size_t j = (i + 1) & mask; slots_[j].first != nullptr; j = (j + 1) & mask) {
    const size_t home = Home(slots_[j].id);
    // The entry at j may fill the gap at i when its home does not lie in (i, j].
    const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    slots_[i] = slots_[j];
    slots_[j] = RSlot{};
    i = j;
  }
}

void CInstanceIndex::RemoveFromSlot(size_t i, CInstance* inst) {
  RSlot& slot = slots_[i];
  if (slot.first == nullptr) return;
  if (!slot.shared) {
    if (slot.first != inst) return;
    --count_;
    EraseSlot(i);
    return;
  }
  auto it = shared_.find(slot.id);
  std::vector<CInstance*>& list = it->second;
  auto at = std::find(list.begin(), list.end(), inst);
  if (at == list.end()) return;
  --count_;
  list.erase(at);
  slot.first = list.front();
  if (list.size() == 1) {
    slot.shared = false;
    shared_.erase(it);
  }
}

void CInstanceIndex::Remove(CInstance* inst) {
  if (ids_ > 0) RemoveFromSlot(Find(inst->id), inst);
}

// The new id takes the instance at the end of its instances: copies are
// made at the end of the list, and only the room's own copies rename.
void CInstanceIndex::Renamed(CInstance* inst, int32_t old_id) {
  if (ids_ == 0 || old_id == inst->id) return;
  const size_t before = count_;
  RemoveFromSlot(Find(old_id), inst);
  if (count_ < before) Add(inst);
}

void CInstanceIndex::Rebuild(const std::vector<CInstance*>& list) {
  Clear();
  if (list.empty()) return;
  size_t capacity = kMinCapacity;
  while (list.size() * 4 > capacity * 3) capacity *= 2;
  Resize(capacity);
  for (CInstance* inst : list) Add(inst);
}

void CInstanceIndex::Clear() {
  slots_.clear();
  shift_ = 32;
  ids_ = 0;
  count_ = 0;
  shared_.clear();
}
