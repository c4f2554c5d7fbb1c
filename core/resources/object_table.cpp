#include "core/resources/object_table.h"

#include "core/events/retired_code.h"

#include <memory>
#include <vector>

#include "core/events/dispatch_table.h"
#include "core/resources/object.h"
#include "core/resources/resource_table.h"
#include "core/events/event_context.h"

namespace {

struct RObjectTable {
  CResourceTable<CObject> objects;
  // Counts the clears, so what was built from the table knows it is stale.
  uint64_t generation = 1;
  // Counts the changes of parent chains, for what was built from them.
  uint64_t families = 1;
};

RObjectTable& Table() {
  static RObjectTable table;
  return table;
}

// Parents must name a slot of the table, and no chain may come back on
// itself: every lookup walks these chains.
bool ParentChainsAreSound() {
  const int32_t count = GetObjectCount();
  for (int32_t i = 0; i < count; ++i) {
    const CObject* o = GetObject(i);
    if (!o) continue;
    if (o->parent >= count) return false;
    int32_t p = o->parent;
    for (int32_t steps = 0; p >= 0; ++steps) {
      if (p == i || steps > count) return false;
      const CObject* parent = GetObject(p);
      p = parent ? parent->parent : -1;
      if (p >= count) return false;
    }
  }
  return true;
}

}  // namespace

void ClearObjects() {
  InvalidateDispatchTable();
  ++Table().generation;
  ++Table().families;
  Table().objects.Clear();
}

bool LoadObjects(CStream& s) {
  ClearObjects();
  return LoadResourceSection(s, Table().objects) && ParentChainsAreSound();
}

bool CompileObjectActions() {
  // A failure keeps the place of its error; success leaves no stale event.
  REventContextKeeper keep;
  for (int32_t i = 0; i < GetObjectCount(); ++i) {
    CObject* o = GetObject(i);
    if (!o) continue;
    g_event.object = i;
    if (!o->CompileActions()) {
      keep.KeepCurrent();
      return false;
    }
  }
  return true;
}

uint64_t ObjectTableGeneration() { return Table().generation; }

uint64_t ObjectFamilyGeneration() { return Table().families; }

int32_t GetObjectCount() { return Table().objects.Count(); }

bool ObjectExists(int32_t index) { return GetObject(index) != nullptr; }

CObject* GetObject(int32_t index) { return Table().objects.Get(index); }

std::string GetObjectName(int32_t index) { return Table().objects.Name(index); }

int32_t FindObjectByName(const std::string& name) { return Table().objects.Find(name); }

int32_t AddObject() {
  const std::string name = "__newobject" + std::to_string(GetObjectCount());
  const int32_t index = Table().objects.Append(std::make_unique<CObject>(), name);
  // Instances may carry the new index already (from a saved game).
  ++Table().families;
  InvalidateDispatchTable();
  return index;
}

bool DeleteObject(int32_t index) {
  if (!ObjectExists(index)) return false;
  RetireObject(Table().objects.Take(index));
  ++Table().families;
  InvalidateDispatchTable();
  dispatch_table::ForgetRow(index);
  return true;
}

bool ObjectIsAncestor(int32_t ancestor, int32_t object) {
  if (object == ancestor) return true;
  const CObject* o = GetObject(object);
  return o && o->HasAncestor(ancestor);
}

bool SetObjectParent(int32_t index, int32_t parent) {
  CObject* o = GetObject(index);
  if (!o) return false;
  if (parent >= 0 && ObjectIsAncestor(index, parent)) return false;
  o->parent = parent;
  ++Table().families;
  InvalidateDispatchTable();
  return true;
}
