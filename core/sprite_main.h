// The sprite table.
#pragma once

#include <cstdint>
#include <string>

#include "core/support_stream.h"

class CSprite;
template <class T>
class CResourceTable;

bool LoadSprites(CStream& s);
void FreeAllSprites();
int32_t GetSpriteCount();
bool SpriteExists(int32_t index);
// None outside 0 .. count - 1; a slot inside may be empty as well.
CSprite* GetSprite(int32_t index);
// "<undefined>" when the resource does not exist.
std::string GetSpriteName(int32_t index);
// The first existing resource with exactly this name (case-sensitive), else -1.
int32_t FindSpriteByName(const std::string& name);
// The table itself, for the operations that add, replace and delete at run time.
CResourceTable<CSprite>& SpriteTable();
