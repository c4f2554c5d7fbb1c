// The background table.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"

class CBackground;
template <class T>
class CResourceTable;

bool LoadBackgrounds(CStream& s);
bool BackgroundExists(int32_t index);
// None outside 0 .. count - 1; a slot inside may be empty as well.
CBackground* GetBackground(int32_t index);
// "<undefined>" when the resource does not exist.
std::string GetBackgroundName(int32_t index);
// The first existing resource with exactly this name (case-sensitive), else -1.
int32_t FindBackgroundByName(const std::string& name);
// The table itself, for the operations that add, replace and delete at run time.
CResourceTable<CBackground>& BackgroundTable();

// Textures for every existing background (when the graphics are prepared).
void MakeAllBackgroundTextures();
// Run-time additions are named "__newbackground" + index; a failed load takes
// the new entry back and gives -1.
int32_t AddBackgroundFromImageFile(const std::string& file, bool remove_back, bool smooth);
int32_t AddBackgroundFromBackgroundFile(const std::string& file);
int32_t AddEmptyBackground();
// False for an index outside the table; an empty slot gets a new background;
// the name is kept; the result is the loader's.
bool ReplaceBackgroundFromImageFile(int32_t index, const std::string& file, bool remove_back, bool smooth);
bool ReplaceBackgroundFromBackgroundFile(int32_t index, const std::string& file);
bool DeleteBackground(int32_t index);
int32_t DuplicateBackground(int32_t index);
bool AssignBackground(int32_t destination, int32_t source);
