// The active instances of a room in creation order, as code sees them:
// iteration for `all`, look-up by id, and the per-object lists (an object and
// its descendants) for object targets and `with`. The list does not own the
// instances; the room does, and keeps the per-object lists that every other
// walk over an object's instances reads too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CInstance;
class CInstanceIndex;
class CRoom;

class CRoomInstances {
 public:
  int32_t Count() const { return static_cast<int32_t>(instances_.size()); }
  // None outside 0 <= i < Count().
  CInstance* Get(int32_t i) const {
    return (i >= 0 && i < Count()) ? instances_[static_cast<std::size_t>(i)] : nullptr;
  }
  void Add(CInstance* instance);
  // Takes out the instance at that position; the per-object lists are built
  // again on their next use.
  void Remove(int32_t position);
  void Clear();
  // Ids are looked up in the index of the list's instances when it has one
  // (a room's active list does), else by a walk of the list.
  void UseIndex(const CInstanceIndex* index) { index_ = index; }
  // The first instance with that id, or none; the first not destroyed.
  CInstance* FindById(int32_t id) const;
  CInstance* FindLiveById(int32_t id) const;
  // The instance that alone has that id, with its position; none when no
  // instance has it, and none with shared set when several do.
  CInstance* FindSoleById(int32_t id, int32_t& position, bool& shared) const;
  // Instances of the object and of its descendants, in list order (destroyed
  // ones included until they are removed): the room's own lists when the
  // list is a room's, so `with` and every other walk see one list.
  void UseRoomLists(const CRoom* room) { room_ = room; }
  int32_t CountObjectInstances(int32_t object);
  CInstance* GetObjectInstance(int32_t object, int32_t i);

 private:
  // A list of no room (tests, tools) makes its own per-object lists, made
  // anew once any parent chain changed since.
  const std::vector<CInstance*>& ObjectList(int32_t object);
  void DropStaleObjectLists();

  // Gives the instances from `stale_from_` on their positions again.
  void RestampPositions() const;

  std::vector<CInstance*> instances_;
  const CInstanceIndex* index_ = nullptr;
  // The instances from here on may hold positions from before a removal.
  mutable int32_t stale_from_ = INT32_MAX;
  const CRoom* room_ = nullptr;
  // Without a room: built on first use per object and kept in step by Add,
  // under the parent chains of this generation.
  std::unordered_map<int32_t, std::vector<CInstance*>> object_lists_;
  uint64_t families_ = 0;
};

// The list of the current room; never none (an empty list between rooms).
CRoomInstances& CurrentRoomInstances();
// Makes the list current (none: back to the empty one).
void SetCurrentRoomInstances(CRoomInstances* instances);
