#include "core/resources/timeline_table.h"

#include "core/events/retired_code.h"

#include <memory>
#include <vector>

#include "core/events/event_context.h"
#include "core/resources/timeline.h"

namespace {

struct RTimeLineTable {
  std::vector<std::unique_ptr<CTimeLine>> timelines;
  std::vector<std::string> names;
};

RTimeLineTable& Table() {
  static RTimeLineTable table;
  return table;
}

constexpr size_t kMinEntryBytes = 4;

}  // namespace

void ClearTimeLines() {
  Table().timelines.clear();
  Table().names.clear();
}

bool LoadTimeLines(CStream& s) {
  ClearTimeLines();
  if (s.ReadInteger() != kTimeLineSectionVersion) return false;
  int32_t count = s.ReadInteger();
  if (count < 0 || size_t(count) > s.Remaining() / kMinEntryBytes) return false;
  Table().timelines.resize(size_t(count));
  Table().names.resize(size_t(count));
  for (size_t i = 0; i < size_t(count); ++i) {
    auto block = s.ReadCompressedStream();
    if (!block->ReadBoolean()) continue;
    Table().names[i] = block->ReadString();
    auto timeline = std::make_unique<CTimeLine>();
    bool ok = timeline->LoadFromStream(*block);
    Table().timelines[i] = std::move(timeline);
    if (!ok) return false;
  }
  return true;
}

bool CompileTimeLineActions() {
  // A failure keeps the place of its error; success leaves no stale event.
  REventContextKeeper keep;
  for (int32_t i = 0; i < GetTimeLineCount(); ++i) {
    CTimeLine* t = GetTimeLine(i);
    if (!t) continue;
    g_event.object = i;
    if (!t->CompileActions()) {
      keep.KeepCurrent();
      return false;
    }
  }
  return true;
}

int32_t GetTimeLineCount() { return int32_t(Table().timelines.size()); }

bool TimeLineExists(int32_t index) { return GetTimeLine(index) != nullptr; }

CTimeLine* GetTimeLine(int32_t index) {
  if (index < 0 || index >= GetTimeLineCount()) return nullptr;
  return Table().timelines[size_t(index)].get();
}

std::string GetTimeLineName(int32_t index) {
  if (!TimeLineExists(index)) return "<undefined>";
  return Table().names[size_t(index)];
}

int32_t FindTimeLineByName(const std::string& name) {
  for (int32_t i = 0; i < GetTimeLineCount(); ++i)
    if (TimeLineExists(i) && Table().names[size_t(i)] == name) return i;
  return -1;
}

int32_t AddTimeLine() {
  int32_t index = GetTimeLineCount();
  Table().timelines.push_back(std::make_unique<CTimeLine>());
  Table().names.push_back("__newtimeline" + std::to_string(index));
  return index;
}

bool DeleteTimeLine(int32_t index) {
  if (!TimeLineExists(index)) return false;
  RetireTimeLine(std::move(Table().timelines[size_t(index)]));
  Table().names[size_t(index)].clear();
  return true;
}
