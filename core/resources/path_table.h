// The path table.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"

class CPath;
template <class T>
class CResourceTable;

bool LoadPaths(CStream& s);
bool PathExists(int32_t index);
// None outside 0 .. count - 1; a slot inside may be empty as well.
CPath* GetPath(int32_t index);
// "<undefined>" when the resource does not exist.
std::string GetPathName(int32_t index);
// The first existing resource with exactly this name (case-sensitive), else -1.
int32_t FindPathByName(const std::string& name);
// A new empty path (straight, closed, precision 4) named "__newpath" + index.
int32_t AddPath();
// Frees the path and leaves its slot empty; false when it does not exist.
bool DeletePath(int32_t index);
// A new path "__newpath" + index copying the source; -1 when it does not exist.
int32_t DuplicatePath(int32_t index);
// False when the source does not exist or the destination lies outside the
// table; an empty destination slot gets a new path first.
bool AssignPath(int32_t destination, int32_t source);
// The table itself, for the operations that add, replace and delete at run time.
CResourceTable<CPath>& PathTable();
