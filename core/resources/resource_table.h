// The common shape of the resource tables (sprites, backgrounds, fonts, paths,
// sounds, time lines, objects): a growable array indexed by resource index
// whose slots may be empty, each holding a resource with its name. Names
// are also kept in an index, so a lookup by name (which the compiler makes
// for identifiers) costs the same however many resources a game has added
// and deleted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/stream.h"
#include "core/loading/read_once_input.h"

template <class T>
class CResourceTable {
 public:
  int32_t Count() const { return int32_t(slots_.size()); }

  bool Exists(int32_t index) const { return Get(index) != nullptr; }

  // None outside the table; a slot inside it may be empty as well.
  T* Get(int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    const RSlot* slot = slots_[size_t(index)].get();
    return slot ? slot->item.get() : nullptr;
  }

  std::string Name(int32_t index) const {
    if (!Exists(index)) return "<undefined>";
    return slots_[size_t(index)]->name;
  }

  // First existing resource whose name matches exactly (case-sensitive).
  int32_t Find(const std::string& name) const {
    auto found = by_name_.find(name);
    return found == by_name_.end() ? -1 : found->second.front();
  }

  // Gives the memory back too.
  void Clear() {
    slots_ = std::vector<std::unique_ptr<RSlot>>();
    by_name_ = {};
  }

  void Resize(int32_t count) {
    for (int32_t i = count; i < Count(); ++i) RemoveFromIndex(i);
    slots_.resize(size_t(count));
  }

  // Adds a slot at the end and gives its index (resources made at run time).
  int32_t Append(std::unique_ptr<T> item, std::string name) {
    slots_.emplace_back();
    Set(Count() - 1, std::move(item), std::move(name));
    return Count() - 1;
  }

  // Takes back the last slot (a run-time addition whose load failed).
  void RemoveLast() {
    if (slots_.empty()) return;
    RemoveFromIndex(Count() - 1);
    slots_.pop_back();
  }

  // A null item empties the slot.
  void Set(int32_t index, std::unique_ptr<T> item, std::string name) {
    RemoveFromIndex(index);
    slots_[size_t(index)] = MakeSlot(std::move(item), std::move(name));
    if (const RSlot* slot = slots_[size_t(index)].get()) AddToIndex(slot->name, index);
  }

  // Empties the slot, handing over its resource (null for an empty slot).
  std::unique_ptr<T> Take(int32_t index) {
    if (!Exists(index)) return nullptr;
    RemoveFromIndex(index);
    std::unique_ptr<T> item = std::move(slots_[size_t(index)]->item);
    slots_[size_t(index)].reset();
    return item;
  }

 private:
  // A resource with its name. The ids of deleted resources are never given
  // again, so an empty slot stays for good: it is a null pointer.
  struct RSlot {
    std::unique_ptr<T> item;
    std::string name;
  };
  static std::unique_ptr<RSlot> MakeSlot(std::unique_ptr<T> item, std::string name) {
    if (!item) return nullptr;
    return std::make_unique<RSlot>(RSlot{std::move(item), std::move(name)});
  }

  // Files the slot under its name, its indexes kept in ascending order.
  void AddToIndex(const std::string& name, int32_t index) {
    std::vector<int32_t>& indexes = by_name_[name];
    auto at = indexes.end();
    while (at != indexes.begin() && *(at - 1) > index) --at;
    indexes.insert(at, index);
  }

  // Takes the slot out of the index (nothing for an empty slot).
  void RemoveFromIndex(int32_t index) {
    if (!Exists(index)) return;
    auto found = by_name_.find(slots_[size_t(index)]->name);
    if (found == by_name_.end()) return;
    std::erase(found->second, index);
    if (found->second.empty()) by_name_.erase(found);
  }

  std::vector<std::unique_ptr<RSlot>> slots_;
  // Each name with the indexes of the existing slots that hold it.
  std::unordered_map<std::string, std::vector<int32_t>> by_name_;
};

// Reads a resource-table section: int32 version 800, int32 count, then per
// entry a compressed block holding the exists flag and, for an existing entry,
// its name and the resource's own record (T::LoadFromStream). The table is
// emptied first; the first record that fails stops the section with false, and
// so does data that ends early or announces more entries than it holds.
template <class T>
bool LoadResourceSection(CStream& s, CResourceTable<T>& table) {
  table.Clear();
  try {
    if (s.ReadInteger() != 800) return false;
    int32_t count = s.ReadInteger();
    // Every entry holds at least the length of its compressed block.
    if (count < 0 || uint64_t(count) * 4 > s.Remaining()) return false;
    table.Resize(count);
    for (int32_t i = 0; i < count; ++i) {
      std::unique_ptr<CStream> block = s.ReadCompressedStream();
      if (!block->ReadBoolean()) continue;
      std::string name = block->ReadString();
      auto item = std::make_unique<T>();
      if (!item->LoadFromStream(*block)) return false;
      table.Set(i, std::move(item), std::move(name));
      ReleaseReadPart(s);
    }
  } catch (const EStreamError&) {
    return false;
  }
  return true;
}
