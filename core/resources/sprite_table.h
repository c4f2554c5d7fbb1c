// The sprite table.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"

class CSprite;
template <class T>
class CResourceTable;

bool LoadSprites(CStream& s);
bool SpriteExists(int32_t index);
// None outside 0 .. count - 1; a slot inside may be empty as well.
CSprite* GetSprite(int32_t index);
// "<undefined>" when the resource does not exist.
std::string GetSpriteName(int32_t index);
// The first existing resource with exactly this name (case-sensitive), else -1.
int32_t FindSpriteByName(const std::string& name);
// The table itself, for the operations that add, replace and delete at run time.
CResourceTable<CSprite>& SpriteTable();

// Textures for every existing sprite (when the graphics are prepared).
void MakeAllSpriteTextures();
// Run-time additions are named "__newsprite" + index; a failed load takes
// the new entry back and gives -1.
int32_t AddSpriteFromImageFile(const std::string& file, int32_t frame_count, bool remove_back, bool smooth,
                               int32_t xorigin, int32_t yorigin);
int32_t AddSpriteFromSpriteFile(const std::string& file);
int32_t AddEmptySprite();
// False for an index outside the table; an empty slot gets a new sprite; the
// name is kept; the result is the loader's.
bool ReplaceSpriteFromImageFile(int32_t index, const std::string& file, int32_t frame_count, bool remove_back,
                                bool smooth, int32_t xorigin, int32_t yorigin);
bool ReplaceSpriteFromSpriteFile(int32_t index, const std::string& file);
// Frees the sprite and leaves an empty slot with an empty name.
bool DeleteSprite(int32_t index);
// A deep copy appended as "__newsprite" + index; -1 unless the sprite exists.
int32_t DuplicateSprite(int32_t index);
// Sprite source copied into slot destination (name kept); false unless the
// source exists and the destination lies in the table.
bool AssignSprite(int32_t destination, int32_t source);
