// The font table.
#pragma once

#include <cstdint>
#include <string>

#include "core/support_stream.h"

class CFont;
template <class T>
class CResourceTable;

bool LoadFonts(CStream& s);
void FreeAllFonts();
int32_t GetFontCount();
bool FontExists(int32_t index);
// None outside 0 .. count - 1; a slot inside may be empty as well.
CFont* GetFont(int32_t index);
// "<undefined>" when the resource does not exist.
std::string GetFontName(int32_t index);
// The first existing resource with exactly this name (case-sensitive), else -1.
int32_t FindFont(const std::string& name);
// The table itself, for the operations that add, replace and delete at run time.
CResourceTable<CFont>& FontTable();
