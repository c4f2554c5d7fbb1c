/*
 * Keeps one background table, made on first use, and builds the run-time operations on it.
 * Additions append a new background under a generated name and take it back if the load fails.
 * Replacements and assignments fill an existing slot, creating a background when the slot is
 * empty. Deletion empties a slot rather than shifting later indices.
 */
#include "core/resources/background_table.h"

#include "core/resources/background.h"
#include "core/resources/resource_table.h"

#include <string>

CResourceTable<CBackground>& BackgroundTable() {
  static CResourceTable<CBackground> table;
  return table;
}

bool LoadBackgrounds(CStream& s) { return LoadResourceSection(s, BackgroundTable()); }
bool BackgroundExists(int32_t index) { return BackgroundTable().Exists(index); }
CBackground* GetBackground(int32_t index) { return BackgroundTable().Get(index); }
std::string GetBackgroundName(int32_t index) { return BackgroundTable().Name(index); }
int32_t FindBackgroundByName(const std::string& name) { return BackgroundTable().Find(name); }

namespace {

int32_t AppendNewBackground() {
  CResourceTable<CBackground>& t = BackgroundTable();
  // The name uses the count before appending, which is the new entry's index: with 3 entries, the
  // new one is __newbackground3.
  return t.Append(std::make_unique<CBackground>(), "__newbackground" + std::to_string(t.Count()));
}

// The background in a slot, made when the slot is empty (whose name is empty).
CBackground* SlotForReplace(int32_t index) {
  CResourceTable<CBackground>& t = BackgroundTable();
  if (index < 0 || index >= t.Count()) return nullptr;
  if (t.Get(index) == nullptr) t.Set(index, std::make_unique<CBackground>(), "");
  return t.Get(index);
}

template <class Load>
int32_t AddLoaded(Load load) {
  const int32_t index = AppendNewBackground();
  // The slot was just appended with a fresh background, so Get finds it.
  if (load(*BackgroundTable().Get(index))) return index;
  // RemoveLast drops the entry appended above, since no other append happens in between.
  BackgroundTable().RemoveLast();
  return -1;
}

}  // namespace

void MakeAllBackgroundTextures() {
  CResourceTable<CBackground>& t = BackgroundTable();
  for (int32_t i = 0; i < t.Count(); ++i)
    if (CBackground* b = t.Get(i)) b->MakeTexture();
}

int32_t AddBackgroundFromImageFile(const std::string& file, bool remove_back, bool smooth) {
  return AddLoaded([&](CBackground& b) { return b.LoadFromImageFile(file, remove_back, smooth); });
}

int32_t AddBackgroundFromBackgroundFile(const std::string& file) {
  return AddLoaded([&](CBackground& b) { return b.LoadFromBackgroundFile(file); });
}

int32_t AddEmptyBackground() { return AppendNewBackground(); }

bool ReplaceBackgroundFromImageFile(int32_t index, const std::string& file, bool remove_back, bool smooth) {
  CBackground* b = SlotForReplace(index);
  return b != nullptr && b->LoadFromImageFile(file, remove_back, smooth);
}

bool ReplaceBackgroundFromBackgroundFile(int32_t index, const std::string& file) {
  CBackground* b = SlotForReplace(index);
  return b != nullptr && b->LoadFromBackgroundFile(file);
}

bool DeleteBackground(int32_t index) {
  if (!BackgroundExists(index)) return false;
  // The slot keeps its place with a null background and an empty name, so later indices keep their
  // meaning.
  BackgroundTable().Set(index, nullptr, "");
  return true;
}

int32_t DuplicateBackground(int32_t index) {
  CBackground* source = GetBackground(index);
  if (source == nullptr) return -1;
  const int32_t copy = AppendNewBackground();
  // The table owns each background through a unique_ptr, so source still points at it after the
  // append grows the table; the copy gets its own texture.
  BackgroundTable().Get(copy)->Assign(*source);
  return copy;
}

bool AssignBackground(int32_t destination, int32_t source) {
  CBackground* from = GetBackground(source);
  if (from == nullptr) return false;
  // The source is looked up first, so a missing source never creates a background in an empty
  // destination slot.
  CBackground* to = SlotForReplace(destination);
  if (to == nullptr) return false;
  to->Assign(*from);
  return true;
}
