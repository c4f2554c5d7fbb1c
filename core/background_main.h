// The background table.
#pragma once

#include <cstdint>
#include <string>

#include "core/support_stream.h"

class CBackground;
template <class T>
class CResourceTable;

bool LoadBackgrounds(CStream& s);
void FreeAllBackgrounds();
int32_t GetBackgroundCount();
bool BackgroundExists(int32_t index);
// None outside 0 .. count - 1; a slot inside may be empty as well.
CBackground* GetBackground(int32_t index);
// "<undefined>" when the resource does not exist.
std::string GetBackgroundName(int32_t index);
// The first existing resource with exactly this name (case-sensitive), else -1.
int32_t FindBackgroundByName(const std::string& name);
// The table itself, for the operations that add, replace and delete at run time.
CResourceTable<CBackground>& BackgroundTable();
