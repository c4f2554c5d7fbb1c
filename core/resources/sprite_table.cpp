/*
 * Wraps one function-local static table of sprites behind free functions: loading a section from
 * the stream, lookups by index or name, and run-time additions, replacements, deletions and
 * copies. Every addition goes through AppendNewSprite, which appends an empty sprite under a
 * generated name; AddLoaded takes the entry back when its loader fails, so the table ends the size
 * it began. Replacement and assignment reuse an existing slot through SlotForReplace, which can
 * fill an empty slot but never grows the table. Deletion empties a slot in place, so later sprites
 * keep their indices.
 */
#include "core/resources/sprite_table.h"

#include "core/resources/sprite.h"
#include "core/resources/resource_table.h"

#include <string>

// Built on first use, so callers running during static initialization still find a constructed
// table.
CResourceTable<CSprite>& SpriteTable() {
  static CResourceTable<CSprite> table;
  return table;
}

bool LoadSprites(CStream& s) { return LoadResourceSection(s, SpriteTable()); }
bool SpriteExists(int32_t index) { return SpriteTable().Exists(index); }
CSprite* GetSprite(int32_t index) { return SpriteTable().Get(index); }
std::string GetSpriteName(int32_t index) { return SpriteTable().Name(index); }
int32_t FindSpriteByName(const std::string& name) { return SpriteTable().Find(name); }

namespace {

// The name uses the count taken before appending; with 3 entries the new sprite is named
// "__newsprite3".
int32_t AppendNewSprite() {
  CResourceTable<CSprite>& t = SpriteTable();
  return t.Append(std::make_unique<CSprite>(), "__newsprite" + std::to_string(t.Count()));
}

// The sprite in a slot of the table, made when the slot is empty (an empty
// slot's name is always empty, so keeping the name keeps it empty).
CSprite* SlotForReplace(int32_t index) {
  CResourceTable<CSprite>& t = SpriteTable();
  // Replacement never grows the table: an index past the end is refused rather than appended.
  if (index < 0 || index >= t.Count()) return nullptr;
  if (t.Get(index) == nullptr) t.Set(index, std::make_unique<CSprite>(), "");
  return t.Get(index);
}

// Runs the loader on a freshly appended sprite and returns its index, or -1 after taking the entry
// back.
template <class Load>
int32_t AddLoaded(Load load) {
  const int32_t index = AppendNewSprite();
  if (load(*SpriteTable().Get(index))) return index;
  // RemoveLast only undoes the right entry because nothing appends between AppendNewSprite and
  // here.
  SpriteTable().RemoveLast();
  return -1;
}

}  // namespace

// Deleted slots are skipped.
void MakeAllSpriteTextures() {
  CResourceTable<CSprite>& t = SpriteTable();
  for (int32_t i = 0; i < t.Count(); ++i)
    if (CSprite* s = t.Get(i)) s->MakeTextures();
}

int32_t AddSpriteFromImageFile(const std::string& file, int32_t frame_count, bool remove_back, bool smooth,
                               int32_t xorigin, int32_t yorigin) {
  return AddLoaded([&](CSprite& s) {
    return s.LoadFromImageFile(file, frame_count, remove_back, smooth, xorigin, yorigin);
  });
}

int32_t AddSpriteFromSpriteFile(const std::string& file) {
  return AddLoaded([&](CSprite& s) { return s.LoadFromSpriteFile(file); });
}

int32_t AddEmptySprite() { return AppendNewSprite(); }

bool ReplaceSpriteFromImageFile(int32_t index, const std::string& file, int32_t frame_count, bool remove_back,
                                bool smooth, int32_t xorigin, int32_t yorigin) {
  CSprite* s = SlotForReplace(index);
  // The && keeps the loader from running when the index lies outside the table.
  return s != nullptr && s->LoadFromImageFile(file, frame_count, remove_back, smooth, xorigin, yorigin);
}

bool ReplaceSpriteFromSpriteFile(int32_t index, const std::string& file) {
  CSprite* s = SlotForReplace(index);
  return s != nullptr && s->LoadFromSpriteFile(file);
}

bool DeleteSprite(int32_t index) {
  if (!SpriteExists(index)) return false;
  // The slot is emptied, not removed, so the indices of the sprites after it do not shift.
  SpriteTable().Set(index, nullptr, "");
  return true;
}

int32_t DuplicateSprite(int32_t index) {
  CSprite* source = GetSprite(index);
  if (source == nullptr) return -1;
  const int32_t copy = AppendNewSprite();
  // The copy keeps its generated name, not the source's.
  SpriteTable().Get(copy)->Assign(*source);
  return copy;
}

bool AssignSprite(int32_t destination, int32_t source) {
  CSprite* from = GetSprite(source);
  if (from == nullptr) return false;
  // The source is checked first, so a missing source leaves an empty destination slot empty.
  CSprite* to = SlotForReplace(destination);
  if (to == nullptr) return false;
  to->Assign(*from);
  return true;
}
