/*
 * Keeps one process-wide background table and forwards every background operation to it; loading a
 * stream section fills the table, and the lookups by index or name read from it.
 */
#include "core/background_main.h"

#include "core/background_class.h"
#include "core/resource_table.h"

CResourceTable<CBackground>& BackgroundTable() {
  // Built on the first call, so the table exists before any caller uses it, whatever the order of
  // static initialization.
  static CResourceTable<CBackground> table;
  return table;
}

bool LoadBackgrounds(CStream& s) { return LoadResourceSection(s, BackgroundTable()); }
void FreeAllBackgrounds() { BackgroundTable().Clear(); }
int32_t GetBackgroundCount() { return BackgroundTable().Count(); }
bool BackgroundExists(int32_t index) { return BackgroundTable().Exists(index); }
CBackground* GetBackground(int32_t index) { return BackgroundTable().Get(index); }
std::string GetBackgroundName(int32_t index) { return BackgroundTable().Name(index); }
int32_t FindBackgroundByName(const std::string& name) { return BackgroundTable().Find(name); }
