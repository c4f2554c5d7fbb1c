/*
 * Holds the game's paths by index in one table built on first use, with every function forwarding
 * to it. Deleting empties a slot rather than shifting later paths, so indexes stay valid.
 */
#include "core/resources/path_table.h"

#include "core/resources/path.h"
#include "core/resources/resource_table.h"

CResourceTable<CPath>& PathTable() {
  static CResourceTable<CPath> table;
  return table;
}

bool LoadPaths(CStream& s) { return LoadResourceSection(s, PathTable()); }
static int32_t GetPathCount() { return PathTable().Count(); }
bool PathExists(int32_t index) { return PathTable().Exists(index); }
CPath* GetPath(int32_t index) { return PathTable().Get(index); }
std::string GetPathName(int32_t index) { return PathTable().Name(index); }
int32_t FindPathByName(const std::string& name) { return PathTable().Find(name); }

int32_t AddPath() {
  // The count taken before appending is the new index, so the name matches it: with 5 slots the
  // path is "__newpath5".
  int32_t index = PathTable().Count();
  return PathTable().Append(std::make_unique<CPath>(), "__newpath" + std::to_string(index));
}

bool DeletePath(int32_t index) {
  if (!PathExists(index)) return false;
  PathTable().Set(index, nullptr, "");
  return true;
}

int32_t DuplicatePath(int32_t index) {
  const CPath* source = GetPath(index);
  if (!source) return -1;
  auto copy = std::make_unique<CPath>();
  copy->Assign(*source);
  int32_t n = PathTable().Count();
  return PathTable().Append(std::move(copy), "__newpath" + std::to_string(n));
}

bool AssignPath(int32_t destination, int32_t source) {
  const CPath* from = GetPath(source);
  if (!from || destination < 0 || destination >= GetPathCount()) return false;
  // Copying a path onto itself is skipped and still counts as success.
  if (destination == source) return true;
  // An empty slot has no name, so it is named after its index, slot 3 becoming "__newpath3",
  // before the copy.
  if (!PathExists(destination)) PathTable().Set(destination, std::make_unique<CPath>(), PathTable().Name(destination) == "<undefined>" ? "__newpath" + std::to_string(destination) : PathTable().Name(destination));
  GetPath(destination)->Assign(*from);
  return true;
}
