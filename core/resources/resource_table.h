// The common shape of the resource tables (sprites, backgrounds, fonts, paths,
// sounds): a growable array indexed by resource index whose slots may be
// empty, with a parallel array of names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/stream.h"
#include "core/loading/read_once_input.h"

template <class T>
class CResourceTable {
 public:
  int32_t Count() const { return int32_t(items_.size()); }

  bool Exists(int32_t index) const { return Get(index) != nullptr; }

  // None outside the table; a slot inside it may be empty as well.
  T* Get(int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[size_t(index)].get();
  }

  std::string Name(int32_t index) const {
    if (!Exists(index)) return "<undefined>";
    return names_[size_t(index)];
  }

  // First existing resource whose name matches exactly (case-sensitive).
  int32_t Find(const std::string& name) const {
    for (int32_t i = 0; i < Count(); ++i)
      if (items_[size_t(i)] && names_[size_t(i)] == name) return i;
    return -1;
  }

  void Clear() {
    items_.clear();
    names_.clear();
  }

  void Resize(int32_t count) {
    items_.resize(size_t(count));
    names_.resize(size_t(count));
  }

  // Adds a slot at the end and gives its index (resources made at run time).
  int32_t Append(std::unique_ptr<T> item, std::string name) {
    items_.push_back(std::move(item));
    names_.push_back(std::move(name));
    return Count() - 1;
  }

  // Takes back the last slot (a run-time addition whose load failed).
  void RemoveLast() {
    if (items_.empty()) return;
    items_.pop_back();
    names_.pop_back();
  }

  void Set(int32_t index, std::unique_ptr<T> item, std::string name) {
    items_[size_t(index)] = std::move(item);
    names_[size_t(index)] = std::move(name);
  }

 private:
  std::vector<std::unique_ptr<T>> items_;
  std::vector<std::string> names_;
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
