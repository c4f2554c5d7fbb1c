/*
 * Keeps time lines in a function-local static resource table reached only through these free
 * functions. Compiling walks each existing time line, storing its index in g_event.object so
 * compile errors can name it. Deletion passes the removed time line to RetireTimeLine.
 */
#include "core/resources/timeline_table.h"

#include "core/events/retired_code.h"

#include <memory>
#include <vector>

#include "core/events/event_context.h"
#include "core/resources/resource_table.h"
#include "core/resources/timeline.h"

namespace {

CResourceTable<CTimeLine>& Table() {
  static CResourceTable<CTimeLine> table;
  return table;
}

}  // namespace

void ClearTimeLines() { Table().Clear(); }

bool LoadTimeLines(CStream& s) { return LoadResourceSection(s, Table()); }

bool CompileTimeLineActions() {
  // A failure keeps the place of its error; success leaves no stale event.
  REventContextKeeper keep;
  for (int32_t i = 0; i < GetTimeLineCount(); ++i) {
    CTimeLine* t = GetTimeLine(i);
    // Empty slots hold no time line and are skipped.
    if (!t) continue;
    g_event.object = i;
    if (!t->CompileActions()) {
      keep.KeepCurrent();
      return false;
    }
  }
  return true;
}

int32_t GetTimeLineCount() { return Table().Count(); }

bool TimeLineExists(int32_t index) { return GetTimeLine(index) != nullptr; }

CTimeLine* GetTimeLine(int32_t index) { return Table().Get(index); }

std::string GetTimeLineName(int32_t index) { return Table().Name(index); }

int32_t FindTimeLineByName(const std::string& name) { return Table().Find(name); }

int32_t AddTimeLine() {
  // The count is taken before appending, so with 4 entries the new one is named "__newtimeline4".
  return Table().Append(std::make_unique<CTimeLine>(), "__newtimeline" + std::to_string(GetTimeLineCount()));
}

bool DeleteTimeLine(int32_t index) {
  if (!TimeLineExists(index)) return false;
  // The time line taken out of the table goes to RetireTimeLine rather than being freed here.
  RetireTimeLine(Table().Take(index));
  return true;
}
