// The instances of one list of a room (its active or its deactivated
// instances) by id, found in constant time however many the room holds.
//
// Invariant: for every id, All(id) holds exactly the instances of the list
// that carry the id, in the list's order. The room keeps it: it tells the
// index of every instance entered at the end of the list (Add), taken out
// of it (Remove), of a list built anew or reordered (Rebuild, Reordered) and
// of an id changed by a copy (Renamed). Ids are any int32 values; an id is
// mostly held by one instance, and the few held by several keep them in
// order apart: until the step ends, a persistent instance entering a room
// and an instance changed into another object stand beside the destroyed
// instance they replace; game data may repeat an id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

class CInstance;

class CInstanceIndex {
 public:
  // The instances with the id in list order; empty when none. Good until the
  // index next changes.
  std::span<CInstance* const> All(int32_t id) const;
  // The first of them, or none.
  CInstance* First(int32_t id) const {
    const auto all = All(id);
    return all.empty() ? nullptr : all.front();
  }
  int32_t Count() const { return int32_t(count_); }

  // The instance was entered at the end of the list.
  void Add(CInstance* inst);
  // The instance left the list; the others keep their order.
  void Remove(CInstance* inst);
  // The instance, entered under old_id, now carries another id.
  void Renamed(CInstance* inst, int32_t old_id);
  // The list was built anew, or only its order changed.
  void Rebuild(const std::vector<CInstance*>& list);
  void Reordered(const std::vector<CInstance*>& list) {
    if (!shared_.empty()) Rebuild(list);
  }
  void Clear();

 private:
  // One id: its only instance, or the first of those in shared_.
  struct RSlot {
    CInstance* first = nullptr;  // none: the slot is free
    int32_t id = 0;
    bool shared = false;
  };

  size_t Home(int32_t id) const { return size_t((uint32_t(id) * 0x9E3779B9u) >> shift_); }
  // The slot of the id, or the free slot where it would go.
  size_t Find(int32_t id) const;
  void Resize(size_t capacity);
  void EraseSlot(size_t i);
  void RemoveFromSlot(size_t i, CInstance* inst);

  // Open addressing with linear probing; the capacity is a power of two,
  // at most three quarters full.
  std::vector<RSlot> slots_;
  uint32_t shift_ = 32;
  size_t ids_ = 0;    // slots in use
  size_t count_ = 0;  // instances entered
  std::unordered_map<int32_t, std::vector<CInstance*>> shared_;
};
