/*
 * Holds the single font table in a function-local static and forwards each font operation to it;
 * loading goes through the shared resource-section reader.
 */
#include "core/font_main.h"

#include "core/font_class.h"
#include "core/resource_table.h"

CResourceTable<CFont>& FontTable() {
  static CResourceTable<CFont> table;
  return table;
}

bool LoadFonts(CStream& s) { return LoadResourceSection(s, FontTable()); }
void FreeAllFonts() { FontTable().Clear(); }
int32_t GetFontCount() { return FontTable().Count(); }
bool FontExists(int32_t index) { return FontTable().Exists(index); }
CFont* GetFont(int32_t index) { return FontTable().Get(index); }
std::string GetFontName(int32_t index) { return FontTable().Name(index); }
int32_t FindFont(const std::string& name) { return FontTable().Find(name); }
