/*
 * Writes the time lines section: a leading integer and count, then one compressed block per entry.
 * Each block holds an exists flag and, when set, the name, kTimeLineVersion and the moment count.
 * Each moment follows as its step and then its event record.
 */
#include "core/resources/timeline.h"
#include "tests/support/section_writers.h"
#include "tests/support/write_actions.h"

void WriteTimeLinesSection(CStream& s, const std::vector<WEntry<CTimeLine>>& timelines) {
  s.WriteInteger(800);
  s.WriteInteger(int32_t(timelines.size()));
  for (const auto& e : timelines) {
    CStream block;
    const bool exists = e.exists && e.res;
    block.WriteBoolean(exists);
    if (exists) {
      const CTimeLine& t = *e.res;
      block.WriteString(e.name);
      block.WriteInteger(kTimeLineVersion);
      block.WriteInteger(t.MomentCount());
      for (int32_t i = 0; i < t.MomentCount(); ++i) {
        block.WriteInteger(t.GetMomentStep(i));
        WriteEventRecord(block, *t.GetMomentEvent(i));
      }
    }
    s.WriteCompressedStream(block);
  }
}
