#include "core/world/room_instances.h"

#include "core/world/instance.h"
#include "core/resources/object_table.h"

namespace {
CRoomInstances* g_current_instances = nullptr;
}  // namespace

CRoomInstances& CurrentRoomInstances() {
  static CRoomInstances empty;
  return g_current_instances != nullptr ? *g_current_instances : empty;
}

void SetCurrentRoomInstances(CRoomInstances* instances) { g_current_instances = instances; }

void CRoomInstances::Add(CInstance* instance) {
  instances_.push_back(instance);
  for (auto& [object, list] : object_lists_) {
    if (ObjectIsAncestor(object, instance->object_index)) list.push_back(instance);
  }
}

void CRoomInstances::Clear() {
  instances_.clear();
  object_lists_.clear();
}

CInstance* CRoomInstances::FindById(int32_t id) const {
  for (CInstance* instance : instances_) {
    if (instance->id == id) return instance;
  }
  return nullptr;
}

const std::vector<CInstance*>& CRoomInstances::ObjectList(int32_t object) {
  auto it = object_lists_.find(object);
  if (it != object_lists_.end()) return it->second;
  std::vector<CInstance*>& list = object_lists_[object];
  for (CInstance* instance : instances_) {
    if (ObjectIsAncestor(object, instance->object_index)) list.push_back(instance);
  }
  return list;
}

int32_t CRoomInstances::CountObjectInstances(int32_t object) {
  if (object < 0) return 0;
  return static_cast<int32_t>(ObjectList(object).size());
}

CInstance* CRoomInstances::GetObjectInstance(int32_t object, int32_t i) {
  if (object < 0 || i < 0) return nullptr;
  const auto& list = ObjectList(object);
  return i < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(i)] : nullptr;
}
