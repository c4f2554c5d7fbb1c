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

// Whether a frame runs this action list or code.
bool InFrame(const void* what) {
  for (const RRunningFrame* f = g_retired_code.running; f != nullptr; f = f->below)
    if (f->what == what) return true;
  return false;
}

// Whether the event's action list, or the code of one of its actions, runs.
bool Running(const CEvent* event) {
  if (event == nullptr || g_retired_code.running == nullptr) return false;
  if (InFrame(event)) return true;
  for (const auto& action : event->actions)
    if (action && action->compiled_code && InFrame(action->compiled_code.get())) return true;
  return false;
}

bool Running(const CObject* object) {
  if (object == nullptr || g_retired_code.running == nullptr) return false;
  for (const auto& events : object->events)
    for (const auto& event : events)
      if (Running(event.get())) return true;
  return false;
}

bool Running(const CTimeLine* timeline) {
  if (timeline == nullptr || g_retired_code.running == nullptr) return false;
  for (const auto& moment : timeline->moments)
    if (Running(moment.get())) return true;
  return false;
}

// Keeps what may still run; anything else is freed as it goes out of scope.
template <class T>
void Keep(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> item) {
  if (!item || !Running(item.get())) return;
  list.push_back(std::move(item));
  g_retired_code.held = true;
}

}  // namespace

void RetireActions(CEvent& event) {
  if (Running(&event)) {
    for (auto& a : event.actions) Retired().actions.push_back(std::move(a));
    g_retired_code.held = g_retired_code.held || !event.actions.empty();
  }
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
