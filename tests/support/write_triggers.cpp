/*
 * Writes the triggers section: a leading integer and count, then one compressed block per entry.
 * Each block holds an exists flag and, when set, kTriggerVersion and the trigger's fields. The
 * name comes from the trigger itself and follows the version, not the entry.
 */
#include "core/resources/trigger.h"
#include "tests/support/section_writers.h"

void WriteTriggersSection(CStream& s, const std::vector<WEntry<CTrigger>>& triggers) {
  s.WriteInteger(800);
  s.WriteInteger(int32_t(triggers.size()));
  for (const auto& e : triggers) {
    CStream block;
    const bool exists = e.exists && e.res;
    block.WriteBoolean(exists);
    if (exists) {
      const CTrigger& t = *e.res;
      block.WriteInteger(kTriggerVersion);
      block.WriteString(t.name);
      block.WriteString(t.condition);
      block.WriteInteger(t.moment);
      block.WriteString(t.constant_name);
    }
    s.WriteCompressedStream(block);
  }
}
