#include "core/resources/object_table.h"

#include "core/events/retired_code.h"

#include <memory>
#include <vector>

#include "core/events/dispatch_table.h"
#include "core/resources/object.h"
#include "core/events/event_context.h"

namespace {

struct RObjectTable {
  std::vector<std::unique_ptr<CObject>> objects;
  std::vector<std::string> names;
};

RObjectTable& Table() {
  static RObjectTable table;
  return table;
}

// Each entry is at least a compressed block's length field.
constexpr size_t kMinEntryBytes = 4;

bool ReadObjectEntry(CStream& s, size_t index) {
  auto block = s.ReadCompressedStream();
  if (!block->ReadBoolean()) return true;
  Table().names[index] = block->ReadString();
  auto object = std::make_unique<CObject>();
  bool ok = object->LoadFromStream(*block);
  Table().objects[index] = std::move(object);
  return ok;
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
  Table().objects.clear();
  Table().names.clear();
}

bool LoadObjects(CStream& s) {
  ClearObjects();
  if (s.ReadInteger() != kObjectSectionVersion) return false;
  int32_t count = s.ReadInteger();
  if (count < 0 || size_t(count) > s.Remaining() / kMinEntryBytes) return false;
  Table().objects.resize(size_t(count));
  Table().names.resize(size_t(count));
  for (size_t i = 0; i < size_t(count); ++i)
    if (!ReadObjectEntry(s, i)) return false;
  return ParentChainsAreSound();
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

int32_t GetObjectCount() { return int32_t(Table().objects.size()); }

bool ObjectExists(int32_t index) { return GetObject(index) != nullptr; }

CObject* GetObject(int32_t index) {
  if (index < 0 || index >= GetObjectCount()) return nullptr;
  return Table().objects[size_t(index)].get();
}

std::string GetObjectName(int32_t index) {
  if (!ObjectExists(index)) return "<undefined>";
  return Table().names[size_t(index)];
}

int32_t FindObjectByName(const std::string& name) {
  for (int32_t i = 0; i < GetObjectCount(); ++i)
    if (ObjectExists(i) && Table().names[size_t(i)] == name) return i;
  return -1;
}

int32_t AddObject() {
  int32_t index = GetObjectCount();
  Table().objects.push_back(std::make_unique<CObject>());
  Table().names.push_back("__newobject" + std::to_string(index));
  InvalidateDispatchTable();
  return index;
}

bool DeleteObject(int32_t index) {
  if (!ObjectExists(index)) return false;
  RetireObject(std::move(Table().objects[size_t(index)]));
  Table().names[size_t(index)].clear();
  InvalidateDispatchTable();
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
  InvalidateDispatchTable();
  return true;
}
