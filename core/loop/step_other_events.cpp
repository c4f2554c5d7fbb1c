/*
 * Runs the step's triggers, step events, time lines, alarms and other events, and defines
 * FireListedEvent for the other step passes. Triggers evaluate their compiled condition once for
 * each live instance of the objects that list them. Time lines advance each instance's position by
 * its speed and run the moments crossed. The other events test each instance against the room's
 * bounds and each visible view's rectangle. Each pass stops once a room change is pending.
 */
#include "core/loop/step_other_events.h"

#include <string>

#include "core/world/instance.h"
#include "core/resources/object.h"
#include "core/events/object_lists.h"
#include "core/loop/step_iteration.h"
#include "core/resources/sprite_table.h"
#include "core/resources/timeline.h"
#include "core/resources/timeline_table.h"
#include "core/resources/trigger.h"
#include "core/resources/trigger_table.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "core/loop/loop_state.h"

namespace {

// A result fires the event only if it is a real of at least 0.5. A failed evaluation is reported
// with the trigger's name and the error text, and fires nothing.
void TestTrigger(int32_t index, const CTrigger& trigger, int32_t object, CInstance* inst) {
  RValue result;
  if (!TryExecuteCode(inst, inst, trigger.compiled_condition.get(), result)) {
    ReportError("ERROR in trigger " + trigger.name + "\r\n" + g_errors.code_error_text, false);
    g_errors.code_error_latched = false;
    return;
  }
  if (result.IsReal() && result.real >= 0.5) PerformEvent(inst, inst, object, kEventTypeTrigger, index);
}

void HandleTriggers(int32_t moment) {
  const int32_t count = GetTriggerCount();
  for (int32_t t = 0; t < count; ++t) {
    const auto& objects = EventObjectList(kEventTypeTrigger, t);
    if (objects.empty()) continue;
    const CTrigger* trigger = GetTrigger(t);
    // Only triggers of this moment that have a compiled condition are tested.
    if (!trigger || trigger->moment != moment || !trigger->compiled_condition) continue;
    for (int32_t object : objects)
      ForEachLiveInstanceOf(object, [&](CInstance* inst) { TestTrigger(t, *trigger, object, inst); });
  }
}

// Runs moment indices from `from` up to, or down to, `to`, excluding `to`. Forwards with from = 2
// and to = 5 runs indices 2, 3 and 4.
void RunMoments(CInstance* inst, int32_t timeline, int32_t from, int32_t to, bool forwards) {
  if (forwards) {
    for (int32_t m = from; m < to && NoRoomChangePending(); ++m) PerformMomentEvent(inst, inst, timeline, m);
  } else {
    for (int32_t m = from; m > to && NoRoomChangePending(); --m) PerformMomentEvent(inst, inst, timeline, m);
  }
}

// With moments at steps 0, 10 and 20, position 9 and speed 2, the index goes from 1 (step 10) to 2
// (step 20), so only the moment at step 10 runs. Backwards from 11 with speed -2, the index goes
// from 1 to 0, and again the moment at step 10 runs. Looping sends the position to 0 once it
// passes the last moment, or to the last moment's step once it drops below 0.
void AdvanceTimeLine(CInstance* inst) {
  const int32_t index = inst->timeline_index;
  CTimeLine* line = GetTimeLine(index);
  if (!line || line->MomentCount() == 0 || !inst->timeline_running || inst->timeline_speed == 0) return;
  const double speed = inst->timeline_speed;
  if (speed > 0) {
    const int32_t a = line->FirstMomentAtOrAfter(inst->timeline_position);
    inst->timeline_position += speed;
    const int32_t b = line->FirstMomentAtOrAfter(inst->timeline_position);
    RunMoments(inst, index, a, b, true);
    // The moments may have changed or freed the time line.
    line = GetTimeLine(index);
    if (line && line->MomentCount() > 0 && inst->timeline_loop &&
        inst->timeline_position > line->GetMomentStep(line->MomentCount() - 1))
      inst->timeline_position = 0;
  } else {
    const int32_t a = line->LastMomentAtOrBefore(inst->timeline_position);
    inst->timeline_position += speed;
    const int32_t b = line->LastMomentAtOrBefore(inst->timeline_position);
    RunMoments(inst, index, a, b, false);
    line = GetTimeLine(index);
    if (line && line->MomentCount() > 0 && inst->timeline_loop && inst->timeline_position < 0)
      inst->timeline_position = line->GetMomentStep(line->MomentCount() - 1);
  }
}

// An instance without a sprite or mask is tested by its position as a point.
bool HasShape(const CInstance& inst) { return SpriteExists(inst.sprite_index) || SpriteExists(inst.mask_index); }

// True only when the box lies wholly off the room. With w = 640, a box with left 650 is outside,
// but one with left 630 is not.
bool OutsideRoom(const CInstance& i, int32_t w, int32_t h) {
  const RBoundingBox& b = i.BoundingBox();
  if (HasShape(i)) return b.right < 0 || b.left > w || b.bottom < 0 || b.top > h;
  return i.x < 0 || i.x > w || i.y < 0 || i.y > h;
}

// True when the box crosses any room edge, or lies wholly outside. A box from left -3 to right 10
// counts.
bool MeetsBoundary(const CInstance& i, int32_t w, int32_t h) {
  const RBoundingBox& b = i.BoundingBox();
  if (HasShape(i)) return b.left < 0 || b.right > w || b.top < 0 || b.bottom > h;
  return OutsideRoom(i, w, h);
}

// The view's edges count as inside.
bool PointInView(const CInstance& i, const CView& v) {
  return v.xview <= i.x && i.x <= v.xview + v.wview && v.yview <= i.y && i.y <= v.yview + v.hview;
}

// True when the box does not overlap the view rectangle at all.
bool OutsideView(const CInstance& i, const CView& v) {
  if (!HasShape(i)) return !PointInView(i, v);
  const RBoundingBox& b = i.BoundingBox();
  return !(v.xview <= b.right && v.xview + v.wview >= b.left && v.yview <= b.bottom &&
           v.yview + v.hview >= b.top);
}

// True whenever the box is not wholly inside the view, so a box wholly outside counts too.
bool MeetsViewBoundary(const CInstance& i, const CView& v) {
  if (!HasShape(i)) return !PointInView(i, v);
  const RBoundingBox& b = i.BoundingBox();
  return !(v.xview <= b.left && v.xview + v.wview >= b.right && v.yview <= b.top &&
           v.yview + v.hview >= b.bottom);
}

template <class Test>
void FireOtherWhere(int32_t number, Test&& test) {
  for (int32_t object : EventObjectList(kEventTypeOther, number)) {
    ForEachLiveInstanceOf(object, [&](CInstance* inst) {
      if (test(*inst)) PerformEvent(inst, inst, object, kEventTypeOther, number);
    });
    if (!NoRoomChangePending()) return;
  }
}

}  // namespace

// Stops between objects once an event has caused a room change.
void FireListedEvent(int32_t type, int32_t number) {
  for (int32_t object : EventObjectList(type, number)) {
    PerformEventForInstancesOf(object, type, number);
    if (!NoRoomChangePending()) return;
  }
}

// Triggers of this moment run before its step event.
void HandleStepEvents(int32_t moment) {
  HandleTriggers(moment);
  if (NoRoomChangePending()) FireListedEvent(kEventTypeStep, moment);
}

void AdvanceTimeLines() {
  CRoom* room = g_loop.current_room;
  // Without time lines no instance has one to advance.
  if (!room || GetTimeLineCount() == 0) return;
  const size_t count = room->instances.size();
  // The count is taken first, and the size is checked again because events may shrink the list.
  // Instances added during the pass are not reached.
  for (size_t i = 0; i < count && i < room->instances.size() && NoRoomChangePending(); ++i) {
    if (i + kPrefetchAhead < room->instances.size()) __builtin_prefetch(&room->instances[i + kPrefetchAhead]->timeline_index);
    CInstance* inst = room->instances[i];
    // Only instances with a time line do any work here.
    if (inst->timeline_index >= 0 && !inst->marked_destroyed) AdvanceTimeLine(inst);
  }
}

// A negative alarm is off. Any other value is lowered by one and fires on reaching 0: 1 fires, and
// 0 becomes -1 without firing.
void HandleAlarmEvents() {
  for (int32_t n = 0; n < kAlarmCount; ++n) {
    for (int32_t object : EventObjectList(kEventTypeAlarm, n)) {
      ForEachLiveInstanceOf(object, [&](CInstance* inst) {
        const int32_t left = inst->GetAlarm(n);
        if (left < 0) return;
        inst->SetAlarm(n, left - 1);
        if (left - 1 == 0) PerformEvent(inst, inst, object, kEventTypeAlarm, n);
      });
      if (!NoRoomChangePending()) return;
    }
  }
}

void HandleOtherEvents() {
  CRoom* room = g_loop.current_room;
  if (!room) return;
  const int32_t w = room->width, h = room->height;
  // Outside room runs before boundary for all objects. Then every visible view fires its outside
  // event before any view fires its boundary event.
  FireOtherWhere(kOtherOutsideRoom, [&](const CInstance& i) { return OutsideRoom(i, w, h); });
  FireOtherWhere(kOtherBoundary, [&](const CInstance& i) { return MeetsBoundary(i, w, h); });
  if (!room->views_enabled) return;
  for (int32_t v = 0; v < kRoomViewCount; ++v) {
    const CView* view = room->GetView(v);
    if (!view || !view->visible) continue;
    FireOtherWhere(kOtherOutsideView + v, [&](const CInstance& i) { return OutsideView(i, *view); });
  }
  for (int32_t v = 0; v < kRoomViewCount; ++v) {
    const CView* view = room->GetView(v);
    if (!view || !view->visible) continue;
    FireOtherWhere(kOtherViewBoundary + v, [&](const CInstance& i) { return MeetsViewBoundary(i, *view); });
  }
}
