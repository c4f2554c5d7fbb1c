/*
 * Keeps one path table, made on the first call of PathTable, and forwards loading, clearing,
 * counting, lookup by index and search by name to it as plain functions.
 */
#include "core/path_main.h"

#include "core/path_class.h"
#include "core/resource_table.h"

CResourceTable<CPath>& PathTable() {
  static CResourceTable<CPath> table;
  return table;
}

bool LoadPaths(CStream& s) { return LoadResourceSection(s, PathTable()); }
void ClearPaths() { PathTable().Clear(); }
int32_t GetPathCount() { return PathTable().Count(); }
bool PathExists(int32_t index) { return PathTable().Exists(index); }
CPath* GetPath(int32_t index) { return PathTable().Get(index); }
std::string GetPathName(int32_t index) { return PathTable().Name(index); }
int32_t FindPathByName(const std::string& name) { return PathTable().Find(name); }
