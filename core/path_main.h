// The path table.
#pragma once

#include <cstdint>
#include <string>

#include "core/support_stream.h"

class CPath;
template <class T>
class CResourceTable;

bool LoadPaths(CStream& s);
void ClearPaths();
int32_t GetPathCount();
bool PathExists(int32_t index);
// None outside 0 .. count - 1; a slot inside may be empty as well.
CPath* GetPath(int32_t index);
// "<undefined>" when the resource does not exist.
std::string GetPathName(int32_t index);
// The first existing resource with exactly this name (case-sensitive), else -1.
int32_t FindPathByName(const std::string& name);
// The table itself, for the operations that add, replace and delete at run time.
CResourceTable<CPath>& PathTable();
