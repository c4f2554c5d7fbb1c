/*
 * Writes the objects section: a leading integer and count, then one compressed block per entry.
 * Each block holds an exists flag and, when set, the name and the object record. WriteEventRecord
 * writes the events inside that record.
 */
#include "core/resources/object.h"
#include "tests/support/section_writers.h"
#include "tests/support/write_actions.h"

namespace {

// Every event slot is written, empty ones included, so the record reads
// back into the same arrays.
void WriteObjectRecord(CStream& s, const CObject& o) {
  s.WriteInteger(kObjectVersion);
  s.WriteInteger(o.sprite);
  s.WriteBoolean(o.solid);
  s.WriteBoolean(o.visible);
  s.WriteInteger(o.depth);
  s.WriteBoolean(o.persistent);
  s.WriteInteger(o.parent);
  s.WriteInteger(o.mask);
  // The value written is one less than kEventTypeCount, while the loop writes every list in
  // o.events.
  s.WriteInteger(kEventTypeCount - 1);
  for (const auto& list : o.events) {
    for (size_t n = 0; n < list.size(); ++n) {
      // Each event is tagged with its index in the list, and -1 closes the list, so an empty list
      // writes only -1.
      s.WriteInteger(int32_t(n));
      WriteEventRecord(s, *list[n]);
    }
    s.WriteInteger(-1);
  }
}

}  // namespace

void WriteObjectsSection(CStream& s, const std::vector<WEntry<CObject>>& objects) {
  s.WriteInteger(800);
  s.WriteInteger(int32_t(objects.size()));
  for (const auto& e : objects) {
    CStream block;
    // An entry with a null res is written like one marked absent: only a false flag.
    const bool exists = e.exists && e.res;
    block.WriteBoolean(exists);
    if (exists) {
      block.WriteString(e.name);
      WriteObjectRecord(block, *e.res);
    }
    s.WriteCompressedStream(block);
  }
}
