#include "core/resources/object.h"

#include "core/events/dispatch_table.h"
#include "core/resources/object_table.h"
#include "core/events/event_context.h"
#include "base/stream.h"
#include "core/resources/trigger_table.h"

namespace {

// The event numbers each type can have: key codes for the keyboard types,
// the listed mouse and other events, any object of the table for collisions
// and any trigger for trigger events. Bounding them keeps bad data from
// growing an event array without limit.
int32_t EventNumberLimit(int32_t type) {
  static constexpr int32_t kLimits[kEventTypeCount] = {1, 1, 12, 3, -1, 256, 62, 58, 1, 256, 256, -1};
  if (type == kEventTypeCollision) return GetObjectCount();
  if (type == kEventTypeTrigger) return GetTriggerCount();
  return kLimits[type];
}

// The parent of an existing object, or -1 when the chain ends here.
int32_t ParentOf(int32_t index) {
  const CObject* o = GetObject(index);
  return o ? o->parent : -1;
}

// A chain longer than the table cannot be a real chain, so walks stop there.
int32_t WalkBound() { return GetObjectCount() + 1; }

}  // namespace

CObject::CObject() = default;
CObject::~CObject() { InvalidateDispatchTable(); }

void CObject::Clear() {
  InvalidateDispatchTable();
  sprite = -1;
  solid = false;
  visible = true;
  depth = 0;
  persistent = false;
  parent = -1;
  mask = -1;
  for (auto& list : events) list.clear();
}

bool CObject::LoadFromStream(CStream& s) {
  Clear();
  if (s.ReadInteger() != kObjectVersion) return false;
  sprite = s.ReadInteger();
  solid = s.ReadBoolean();
  visible = s.ReadBoolean();
  depth = s.ReadInteger();
  persistent = s.ReadBoolean();
  parent = s.ReadInteger();
  mask = s.ReadInteger();
  int32_t highest = s.ReadInteger();
  if (highest >= kEventTypeCount) return false;
  for (int32_t type = 0; type <= highest; ++type) {
    // Each entry reads at least its number, so the list ends with the data.
    for (int32_t number = s.ReadInteger(); number >= 0; number = s.ReadInteger()) {
      if (number >= EventNumberLimit(type)) return false;
      if (!GetOrAddEvent(type, number)->LoadFromStream(s)) return false;
    }
  }
  return true;
}

CEvent* CObject::GetOrAddEvent(int32_t type, int32_t number) {
  if (type < 0 || type >= kEventTypeCount || number < 0) return nullptr;
  // The caller is about to give the event actions.
  InvalidateDispatchTable();
  auto& list = events[size_t(type)];
  while (list.size() <= size_t(number)) list.push_back(std::make_unique<CEvent>());
  return list[size_t(number)].get();
}

CEvent* CObject::GetEvent(int32_t type, int32_t number) const {
  if (type < 0 || type >= kEventTypeCount || number < 0) return nullptr;
  const auto& list = events[size_t(type)];
  if (size_t(number) >= list.size()) return nullptr;
  CEvent* e = list[size_t(number)].get();
  return e->ActionCount() > 0 ? e : nullptr;
}

bool CObject::HasEventType(int32_t type) const {
  if (type < 0 || type >= kEventTypeCount) return false;
  for (const auto& e : events[size_t(type)])
    if (e->ActionCount() > 0) return true;
  return false;
}

bool CObject::HasEventTypeInherited(int32_t type) const {
  const CObject* o = this;
  for (int32_t steps = WalkBound(); o && steps > 0; --steps) {
    if (o->HasEventType(type)) return true;
    o = o->parent >= 0 ? GetObject(o->parent) : nullptr;
  }
  return false;
}

bool CObject::HasAncestor(int32_t index) const {
  int32_t p = parent;
  for (int32_t steps = WalkBound(); p >= 0 && ObjectExists(p) && steps > 0; --steps) {
    if (p == index) return true;
    p = ParentOf(p);
  }
  return false;
}

bool CObject::CompileActions() {
  for (int32_t type = 0; type < kEventTypeCount; ++type) {
    g_event.type = type;
    const auto& list = events[size_t(type)];
    for (size_t number = 0; number < list.size(); ++number) {
      g_event.number = int32_t(number);
      if (!list[number]->Compile()) return false;
    }
  }
  return true;
}
