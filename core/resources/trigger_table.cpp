/*
 * Holds triggers in a function-local static vector of owned pointers, where a null entry is a slot
 * with no trigger. LoadTriggers sizes the vector to the stored count, then reads each entry from
 * its own compressed block whose leading boolean says whether a trigger follows. Compiling and the
 * lookups skip null entries.
 */
#include "core/resources/trigger_table.h"

#include <memory>
#include <vector>

#include "core/resources/trigger.h"

namespace {

std::vector<std::unique_ptr<CTrigger>>& Table() {
  static std::vector<std::unique_ptr<CTrigger>> triggers;
  return triggers;
}

constexpr size_t kMinEntryBytes = 4;

}  // namespace

void ClearTriggers() { Table().clear(); }

bool LoadTriggers(CStream& s) {
  ClearTriggers();
  if (s.ReadInteger() != kTriggerSectionVersion) return false;
  int32_t count = s.ReadInteger();
  // At least 4 bytes per entry: with 40 bytes left, a count above 10 is refused before the resize.
  if (count < 0 || size_t(count) > s.Remaining() / kMinEntryBytes) return false;
  Table().resize(size_t(count));
  for (size_t i = 0; i < size_t(count); ++i) {
    // Each entry lives in its own compressed block, so an empty entry's bytes are passed over as a
    // whole.
    auto block = s.ReadCompressedStream();
    if (!block->ReadBoolean()) continue;
    auto trigger = std::make_unique<CTrigger>();
    bool ok = trigger->LoadFromStream(*block);
    // A trigger that fails to load is still stored before the whole load fails.
    Table()[i] = std::move(trigger);
    if (!ok) return false;
  }
  return true;
}

bool CompileTriggers() {
  // Stops at the first trigger that fails to compile.
  for (auto& t : Table())
    if (t && !t->Compile()) return false;
  return true;
}

int32_t GetTriggerCount() { return int32_t(Table().size()); }

bool TriggerExists(int32_t index) { return GetTrigger(index) != nullptr; }

CTrigger* GetTrigger(int32_t index) {
  if (index < 0 || index >= GetTriggerCount()) return nullptr;
  return Table()[size_t(index)].get();
}

std::string GetTriggerName(int32_t index) {
  const CTrigger* t = GetTrigger(index);
  return t ? t->name : "<Deleted>";
}

// An exact, case-sensitive match against constant_name; the lowest index wins.
int32_t FindTriggerByConstant(const std::string& name) {
  for (int32_t i = 0; i < GetTriggerCount(); ++i)
    if (TriggerExists(i) && GetTrigger(i)->constant_name == name) return i;
  return -1;
}
