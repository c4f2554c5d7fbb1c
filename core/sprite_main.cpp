/*
 * Puts one CResourceTable of sprites behind free functions, so loading, lookups by index or name,
 * and clearing all act on the same table.
 */
#include "core/sprite_main.h"

#include "core/sprite_class.h"
#include "core/resource_table.h"

CResourceTable<CSprite>& SpriteTable() {
  // Built on first use, so no start-up order between files matters.
  static CResourceTable<CSprite> table;
  return table;
}

bool LoadSprites(CStream& s) { return LoadResourceSection(s, SpriteTable()); }
void FreeAllSprites() { SpriteTable().Clear(); }
int32_t GetSpriteCount() { return SpriteTable().Count(); }
bool SpriteExists(int32_t index) { return SpriteTable().Exists(index); }
CSprite* GetSprite(int32_t index) { return SpriteTable().Get(index); }
std::string GetSpriteName(int32_t index) { return SpriteTable().Name(index); }
int32_t FindSpriteByName(const std::string& name) { return SpriteTable().Find(name); }
