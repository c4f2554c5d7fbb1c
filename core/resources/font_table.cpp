/*
 * Keeps every font in one resource table, loaded from the game data and grown, replaced or emptied
 * at run time, and chooses the font that text drawing uses. Indices are stable: deleting empties a
 * slot instead of shifting later fonts, and new fonts are appended at the end.
 */
#include "core/resources/font_table.h"

#include "core/resources/font.h"
#include "core/resources/resource_table.h"
#include "graphics/text.h"

#include <memory>

CResourceTable<CFont>& FontTable() {
  static CResourceTable<CFont> table;
  return table;
}

bool LoadFonts(CStream& s) { return LoadResourceSection(s, FontTable()); }
int32_t GetFontCount() { return FontTable().Count(); }
bool FontExists(int32_t index) { return FontTable().Exists(index); }
CFont* GetFont(int32_t index) { return FontTable().Get(index); }
std::string GetFontName(int32_t index) { return FontTable().Name(index); }
int32_t FindFont(const std::string& name) { return FontTable().Find(name); }

// Empty slots are skipped.
void MakeAllFontTextures() {
  CResourceTable<CFont>& table = FontTable();
  for (int32_t i = 0; i < table.Count(); ++i)
    if (CFont* font = table.Get(i)) font->CreateTexture();
}

namespace {

int32_t AppendNewFont(std::unique_ptr<CFont> font) {
  CResourceTable<CFont>& table = FontTable();
  // The name uses the index the font is about to take; for example, a table of 5 fonts names the
  // new one "__newfont5".
  const int32_t index = table.Count();
  return table.Append(std::move(font), "__newfont" + std::to_string(index));
}

bool ReplaceFontAt(int32_t index, std::unique_ptr<CFont> font) {
  CResourceTable<CFont>& table = FontTable();
  if (index < 0 || index >= table.Count()) return false;
  // The name stays (an emptied slot has none left to keep).
  std::string name = table.Exists(index) ? table.Name(index) : std::string();
  table.Set(index, std::move(font), std::move(name));
  return true;
}

}  // namespace

int32_t AddFont(const std::string& face, int32_t size, bool bold, bool italic, int32_t first, int32_t last) {
  return AppendNewFont(CFont::CreateFromSystemFont(face, size, bold, italic, first, last));
}

int32_t AddSpriteFont(int32_t sprite, int32_t first, bool proportional, int32_t separation) {
  return AppendNewFont(CFont::CreateFromSprite(sprite, first, proportional, separation));
}

bool ReplaceFont(int32_t index, const std::string& face, int32_t size, bool bold, bool italic, int32_t first,
                 int32_t last) {
  // The index is checked before the font is created, so an invalid index does not build a font
  // only to drop it.
  if (index < 0 || index >= GetFontCount()) return false;
  return ReplaceFontAt(index, CFont::CreateFromSystemFont(face, size, bold, italic, first, last));
}

bool ReplaceSpriteFont(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation) {
  if (index < 0 || index >= GetFontCount()) return false;
  return ReplaceFontAt(index, CFont::CreateFromSprite(sprite, first, proportional, separation));
}

bool DeleteFont(int32_t index) {
  if (!FontExists(index)) return false;
  // The slot itself remains, so the indices of later fonts do not change.
  FontTable().Set(index, nullptr, std::string());
  return true;
}

// An index that names no font makes sure the default font exists and records -1.
void SetDrawFont(int32_t font_index) {
  if (FontExists(font_index)) {
    g_text.font = font_index;
  } else {
    CreateDefaultFont();
    g_text.font = -1;
  }
}

TextFont* SelectTextFont() {
  // A font deleted after it was selected falls back to the default font here.
  if (CFont* font = GetFont(g_text.font)) return font;
  return CreateDefaultFont();
}
