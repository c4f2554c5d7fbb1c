/*
 * Holds the active instances that code walks, in the order they were added, plus a process-wide
 * current list the interpreter reads. Each added instance records its own position in the list. A
 * removal shifts later entries without renumbering them; `stale_from_` marks where renumbering
 * must start, and RestampPositions does it when a look-up needs it. Id look-ups use the room's
 * index when one is set, else walk the list. Object counts and look-ups go to the room's lists
 * when a room is set; otherwise object lists are built on demand and dropped on any removal or
 * change of family generation.
 */
#include "core/world/room_instances.h"

#include <algorithm>

#include "core/world/instance.h"
#include "core/world/instance_index.h"
#include "core/world/room.h"
#include "core/resources/object_table.h"

namespace {
CRoomInstances* g_current_instances = nullptr;
}  // namespace

// Falls back to a function-local empty list, so callers between rooms get a list with no instances
// rather than a null.
CRoomInstances& CurrentRoomInstances() {
  static CRoomInstances empty;
  return g_current_instances != nullptr ? *g_current_instances : empty;
}

void SetCurrentRoomInstances(CRoomInstances* instances) { g_current_instances = instances; }

void CRoomInstances::Add(CInstance* instance) {
  // The position is the count before the push, which is the index the instance lands at: with 3
  // instances it gets 3.
  instance->script_list_position = Count();
  instances_.push_back(instance);
  // A room keeps its own object lists, so only a list with no room extends its cached lists here;
  // dropping stale lists first keeps an old family from being extended.
  if (room_ != nullptr) return;
  DropStaleObjectLists();
  for (auto& [object, list] : object_lists_) {
    if (ObjectIsAncestor(object, instance->object_index)) list.push_back(instance);
  }
}

void CRoomInstances::Remove(int32_t position) {
  if (position < 0 || position >= Count()) return;
  instances_.erase(instances_.begin() + position);
  // Erasing shifts every later entry down one, so all cached object lists are dropped and the
  // lowest shifted position is remembered for a later renumbering.
  object_lists_.clear();
  stale_from_ = std::min(stale_from_, position);
}

void CRoomInstances::RestampPositions() const {
  for (int32_t i = stale_from_; i < Count(); ++i) instances_[size_t(i)]->script_list_position = i;
  stale_from_ = INT32_MAX;
}

void CRoomInstances::Clear() {
  instances_.clear();
  object_lists_.clear();
  stale_from_ = INT32_MAX;
}

CInstance* CRoomInstances::FindById(int32_t id) const {
  if (index_ != nullptr) return index_->First(id);
  for (CInstance* instance : instances_) {
    if (instance->id == id) return instance;
  }
  return nullptr;
}

CInstance* CRoomInstances::FindLiveById(int32_t id) const {
  auto live = [id](const CInstance* i) { return i->id == id && !i->marked_destroyed; };
  if (index_ != nullptr) {
    const auto all = index_->All(id);
    auto at = std::find_if(all.begin(), all.end(), live);
    return at != all.end() ? *at : nullptr;
  }
  auto at = std::find_if(instances_.begin(), instances_.end(), live);
  return at != instances_.end() ? *at : nullptr;
}

CInstance* CRoomInstances::FindSoleById(int32_t id, int32_t& position, bool& shared) const {
  shared = false;
  position = -1;
  CInstance* found = nullptr;
  if (index_ != nullptr) {
    const auto all = index_->All(id);
    shared = all.size() > 1;
    if (all.size() != 1) return nullptr;
    found = all.front();
    // A position that no longer points back at the instance is renumbered only when a removal is
    // pending; the check after it still decides whether the walk is needed.
    if (Get(found->script_list_position) != found && stale_from_ < Count()) RestampPositions();
    position = found->script_list_position;
    if (Get(position) == found) return found;
  }
  // No index, or a position the list no longer bears out: the walk.
  found = nullptr;
  // The walk stops at a second match: that id is shared, so neither an instance nor a position is
  // returned.
  for (int32_t i = 0; i < Count(); ++i) {
    CInstance* instance = instances_[size_t(i)];
    if (instance->id != id) continue;
    if (found != nullptr) {
      shared = true;
      position = -1;
      return nullptr;
    }
    found = instance;
    position = i;
  }
  return found;
}

void CRoomInstances::DropStaleObjectLists() {
  // Lists built under an older family generation may sort instances under old parents, so all of
  // them are discarded together.
  if (families_ == ObjectFamilyGeneration()) return;
  object_lists_.clear();
  families_ = ObjectFamilyGeneration();
}

const std::vector<CInstance*>& CRoomInstances::ObjectList(int32_t object) {
  DropStaleObjectLists();
  auto it = object_lists_.find(object);
  if (it != object_lists_.end()) return it->second;
  std::vector<CInstance*>& list = object_lists_[object];
  for (CInstance* instance : instances_) {
    if (ObjectIsAncestor(object, instance->object_index)) list.push_back(instance);
  }
  return list;
}

int32_t CRoomInstances::CountObjectInstances(int32_t object) {
  if (room_ != nullptr) return room_->CountObjectInstances(object);
  if (object < 0) return 0;
  return static_cast<int32_t>(ObjectList(object).size());
}

CInstance* CRoomInstances::GetObjectInstance(int32_t object, int32_t i) {
  if (room_ != nullptr) return room_->GetObjectInstance(object, i);
  if (object < 0 || i < 0) return nullptr;
  const auto& list = ObjectList(object);
  return i < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(i)] : nullptr;
}
