#include "core/events/retired_code.h"

#include <vector>

#include "core/events/action.h"
#include "core/events/dispatch_table.h"
#include "core/events/event.h"
#include "core/resources/object.h"
#include "core/resources/timeline.h"

RetiredCodeState g_retired_code;

namespace {

struct RRetired {
  std::vector<std::unique_ptr<CAction>> actions;
  std::vector<std::unique_ptr<CEvent>> events;
  std::vector<std::unique_ptr<CObject>> objects;
  std::vector<std::unique_ptr<CTimeLine>> timelines;
};

RRetired& Retired() {
  static RRetired retired;
  return retired;
}

template <class T>
void Keep(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> item) {
  if (!item) return;
  list.push_back(std::move(item));
  g_retired_code.held = true;
}

}  // namespace

void RetireActions(CEvent& event) {
  for (auto& a : event.actions) Keep(Retired().actions, std::move(a));
  event.actions.clear();
  InvalidateDispatchTable();
}

void RetireEvent(std::unique_ptr<CEvent> event) { Keep(Retired().events, std::move(event)); }
void RetireObject(std::unique_ptr<CObject> object) { Keep(Retired().objects, std::move(object)); }
void RetireTimeLine(std::unique_ptr<CTimeLine> timeline) { Keep(Retired().timelines, std::move(timeline)); }

void FreeRetiredCode() {
  g_retired_code.held = false;
  RRetired& r = Retired();
  if (r.actions.empty() && r.events.empty() && r.objects.empty() && r.timelines.empty()) return;
  // Moved out first: freeing code never runs code, but the lists stay
  // consistent whatever the destructors do.
  RRetired gone = std::move(r);
  r = RRetired{};
}
