// The font table.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"

class CFont;
class TextFont;
template <class T>
class CResourceTable;

bool LoadFonts(CStream& s);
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

// Makes the atlas texture of every font (when the graphics are prepared).
void MakeAllFontTextures();
// Fonts made at run time, named "__newfont" + index; the new index.
int32_t AddFont(const std::string& face, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
int32_t AddSpriteFont(int32_t sprite, int32_t first, bool proportional, int32_t separation);
// A new font in place of the one at index (freed); the name is kept. False
// outside 0 .. count - 1.
bool ReplaceFont(int32_t index, const std::string& face, int32_t size, bool bold, bool italic, int32_t first,
                 int32_t last);
bool ReplaceSpriteFont(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
// Frees the font and empties its slot and name; false unless it exists.
bool DeleteFont(int32_t index);

// The font text is drawn in: draw_set_font's choice while it exists, else
// the default font of text drawing. An index that names no font chooses the
// default (-1).
void SetDrawFont(int32_t font_index);
TextFont* SelectTextFont();
