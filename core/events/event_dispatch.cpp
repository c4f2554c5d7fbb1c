#include "core/events/event_dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/rounding.h"
#include "core/events/event.h"
#include "core/world/instance.h"
#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "core/events/retired_code.h"
#include "core/world/room.h"
#include "core/loop/loop_state.h"
#include "core/events/event_context.h"
#include "core/loop/run_state.h"
#include "core/events/event_types.h"
#include "core/resources/timeline.h"
#include "core/resources/timeline_table.h"
#include "core/events/action.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "core/events/action_executor.h"
#include "core/events/dispatch_table.h"
#include "core/loop/step_iteration.h"

// The list interpreter; each gives the index of the next action to run.
static int32_t RunStatement(CInstance* self, CInstance* other, const CEvent& event, int32_t index);
static int32_t RunNormalAction(CInstance* self, CInstance* other, const CEvent& event, int32_t index);
static int32_t RunQuestionAction(CInstance* self, CInstance* other, const CEvent& event, int32_t index);
static int32_t RunRepeatAction(CInstance* self, CInstance* other, const CEvent& event, int32_t index);
static int32_t RunBlock(CInstance* self, CInstance* other, const CEvent& event, int32_t index);
static int32_t SkipStatement(const CEvent& event, int32_t index);
static int32_t SkipBlock(const CEvent& event, int32_t index);

namespace {

// Nothing here is reset with the game: the trace is a plug installed at
// start-up (or by a test), and the stack base is set and cleared by the
// outermost running event.
struct REventDispatchState {
  TEventTrace trace = nullptr;
  FILE* trace_file = nullptr;  // the environment's trace file, kept open
  // Where the outermost running event's stack began; events nest through
  // actions, so their depth is bounded by the stack they use.
  const char* stack_base = nullptr;
};

REventDispatchState g_event_dispatch;

void TraceToFile(const CInstance* self, int32_t owner, int32_t type, int32_t number) {
  if (!g_event_dispatch.trace_file) return;
  std::fprintf(g_event_dispatch.trace_file, "%d %d %d %d %d\n", type, number, self ? self->object_index : -1, owner,
               self ? self->id : 0);
  std::fflush(g_event_dispatch.trace_file);
}

// An ancestor walk may meet a cycle the game made at run time; a chain
// longer than the object table has one.
int32_t WalkBound() { return GetObjectCount() + 1; }

int32_t ParentOf(int32_t object) {
  const CObject* o = GetObject(object);
  return o ? o->parent : -1;
}

// The walk up from object looking for the event with that number.
CEvent* FindAlongChain(int32_t object, int32_t type, int32_t number, int32_t& owner) {
  // Most events are the object's own: no walk needed.
  const CObject* first = GetObject(object);
  if (!first) return nullptr;
  if (CEvent* e = first->GetEvent(type, number)) {
    owner = object;
    return e;
  }
  int32_t current = object;
  for (int32_t steps = WalkBound(); steps > 0; --steps) {
    const CObject* o = GetObject(current);
    if (!o) return nullptr;
    if (CEvent* e = o->GetEvent(type, number)) {
      owner = current;
      return e;
    }
    if (o->parent < 0 || !ObjectExists(o->parent)) return nullptr;
    current = o->parent;
  }
  return nullptr;
}

// Runs the event's actions with the event context set, restoring the outer
// context (event_action excepted) afterwards.
struct RContextSave : REventContextKeeper {
  RContextSave(int32_t o, int32_t t, int32_t n) {
    g_event.object = o;
    g_event.type = t;
    g_event.number = n;
  }
};

// Tracks the nesting of events on the stack: false when one more would
// pass the budget (reported as a fatal error).
bool StackExhausted() {
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  return g_event_dispatch.stack_base != nullptr && here < g_event_dispatch.stack_base &&
         size_t(g_event_dispatch.stack_base - here) > kEventStackBudget;
}

void ReportTooDeep() {
  ShowRuntimeError("Events and blocks nested too deeply (endless recursion).", true);
}

class CEventNesting {
 public:
  CEventNesting() {
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    outermost_ = g_event_dispatch.stack_base == nullptr;
    if (outermost_) g_event_dispatch.stack_base = here;
    ok_ = outermost_ || !StackExhausted();
  }
  ~CEventNesting() {
    if (!outermost_) return;
    g_event_dispatch.stack_base = nullptr;
    if (g_retired_code.held) FreeRetiredCode();
  }
  bool ok() const { return ok_; }

 private:
  bool outermost_ = false;
  bool ok_ = true;
};

// Runs the compiled code of an event that is one plain code action, as the
// list interpreter would (event_action set, the code action route). Inlined:
// most events take this route.
[[gnu::always_inline]] inline void RunSoleCode(CInstance* self, CInstance* other, const CCode* code, bool relative) {
  CEventNesting nesting;
  if (!nesting.ok()) {
    ReportTooDeep();
    return;
  }
  g_event.action = 0;
  RValue result;
  CRunningCode running(code);
  RunRelativeCode(self, other, code, relative, result);
}

void RunActionList(CInstance* self, CInstance* other, const CEvent& event) {
  if (const CAction* action = SolePlainCodeAction(event))
    return RunSoleCode(self, other, action->compiled_code.get(), action->RelativeApplies());
  CEventNesting nesting;
  if (!nesting.ok()) {
    ReportTooDeep();
    return;
  }
  CRunningCode running(&event);
  int32_t index = 0;
  while (index < event.ActionCount()) index = RunStatement(self, other, event, index);
}

// An event the table does not hold (a collision, or a number past it),
// found by walking the parent chains.
void PerformEventByWalk(CInstance* self, CInstance* other, int32_t object, int32_t type, int32_t number) {
  int32_t owner = object;
  CEvent* event = FindEvent(object, type, number, owner);
  if (!event) return;
  if (g_event_dispatch.trace) g_event_dispatch.trace(self, owner, type, number);
  RContextSave save(owner, type, number);
  RunActionList(self, other, *event);
}

// A table event that is not one plain code action, or any while a trace
// watches; kept out of PerformEvent, whose common route stays small.
[[gnu::noinline]] void PerformTableEvent(CInstance* self, CInstance* other, int32_t type, int32_t number,
                                         const RDispatchEntry& found) {
  // Copied: the event may change the objects, and the table with them.
  const RDispatchEntry entry = found;
  if (g_event_dispatch.trace) g_event_dispatch.trace(self, entry.owner, type, number);
  RContextSave save(entry.owner, type, number);
  if (entry.sole)
    RunSoleCode(self, other, entry.sole_code, entry.relative);
  else
    RunActionList(self, other, *entry.event);
}

bool IsTarget(int32_t target) { return target >= 0; }

static_assert(kRoomChangeNone == -1, "NoRoomChangePending tests for -1");

}  // namespace

// The commonest list: one code action, with no arguments, for self. The list
// interpreter would run it as RunNormalAction does, with nothing to step past
// after it, so it runs straight through the code action route.
const CAction* SolePlainCodeAction(const CEvent& event) {
  if (event.ActionCount() != 1) return nullptr;
  const CAction* action = event.actions.front().get();
  const bool plain = action->execution_type == kActionExecCode && !action->is_question &&
                     action->argument_count <= 0 && (!action->has_applies_to || action->applies_to == -1) &&
                     action->kind != kActionKindBeginBlock && action->kind != kActionKindEndBlock &&
                     action->kind != kActionKindElse && action->kind != kActionKindExit &&
                     action->kind != kActionKindRepeat;
  return plain ? action : nullptr;
}

void SetEventTrace(TEventTrace trace) { g_event_dispatch.trace = trace; }

void InstallEventTraceFromEnvironment() {
  const char* path = std::getenv("VANTREL_EVENT_TRACE");
  if (!path || !*path || g_event_dispatch.trace_file) return;
  g_event_dispatch.trace_file = std::fopen(path, "ab");
  if (g_event_dispatch.trace_file) SetEventTrace(TraceToFile);
}

CEvent* FindEvent(int32_t object, int32_t type, int32_t number, int32_t& owner) {
  owner = object;
  if (CEvent* e = FindAlongChain(object, type, number, owner)) return e;
  if (type != kEventTypeCollision || !ObjectExists(number)) return nullptr;
  int32_t ancestor = ParentOf(number);
  for (int32_t steps = WalkBound(); steps > 0 && ancestor >= 0 && ObjectExists(ancestor); --steps) {
    if (CEvent* e = FindAlongChain(object, type, ancestor, owner)) return e;
    ancestor = ParentOf(ancestor);
  }
  owner = object;
  return nullptr;
}

bool ObjectHasEvent(int32_t object, int32_t type, int32_t number) {
  if (InDispatchTable(type, number)) return LookupDispatch(object, type, number) != nullptr;
  int32_t owner = object;
  return FindEvent(object, type, number, owner) != nullptr;
}

void PerformEvent(CInstance* self, CInstance* other, int32_t object, int32_t type, int32_t number) {
  if (!NoRoomChangePending()) return;
  if (!InDispatchTable(type, number)) [[unlikely]] return PerformEventByWalk(self, other, object, type, number);
  const RDispatchEntry* found = LookupDispatch(object, type, number);
  if (!found) return;
  if (!found->sole || g_event_dispatch.trace) [[unlikely]] return PerformTableEvent(self, other, type, number, *found);
  // Taken out first: the event may change the objects, and the table with them.
  const CCode* code = found->sole_code;
  const bool relative = found->relative;
  RContextSave save(found->owner, type, number);
  RunSoleCode(self, other, code, relative);
}

void PerformInstanceEvent(CInstance* instance, CInstance* other, int32_t type, int32_t number) {
  if (!instance) return;
  PerformEvent(instance, other, instance->object_index, type, number);
}

void PerformEventForAll(int32_t type, int32_t number) {
  CRoom* room = g_loop.current_room;
  if (!room) return;
  const int32_t count = room->InstanceCount();
  for (int32_t i = 0; i < count && NoRoomChangePending(); ++i) {
    // The room the loop started in may have been left by a nested event.
    if (room != g_loop.current_room || i >= room->InstanceCount()) return;
    CInstance* inst = room->GetInstance(i);
    if (!inst || inst->marked_destroyed) continue;
    PerformEvent(inst, inst, inst->object_index, type, number);
  }
}

namespace {

// The event of one object that is one plain code action, for a walk over
// its instances; empty (code_ready false) when the event is anything else
// or a trace watches, so each instance goes through PerformEvent.
struct RSoleRoute {
  uint64_t generation = 0;
  const CCode* code = nullptr;
  int32_t owner = -1;
  bool relative = false;
  bool code_ready = false;
};

RSoleRoute FindSoleRoute(int32_t object, int32_t type, int32_t number) {
  RSoleRoute route;
  route.generation = dispatch_table::g_table.generation;
  const RDispatchEntry* found = LookupDispatch(object, type, number);
  if (found == nullptr || !found->sole || g_event_dispatch.trace != nullptr) return route;
  route.code = found->sole_code;
  route.owner = found->owner;
  route.relative = found->relative;
  route.code_ready = true;
  return route;
}

// The walk as the outermost event frame: what PerformEvent does per
// instance, with the outer context and relative choice kept once around the
// whole walk and the event context set again for each instance.
void RunSoleRouteForInstancesOf(int32_t object, int32_t type, int32_t number) {
  CEventNesting nesting;
  REventContextKeeper keep;
  const bool saved_relative = g_event.argument_relative;
  RSoleRoute route = FindSoleRoute(object, type, number);
  ForEachLiveInstanceOf(object, [&](CInstance* inst) {
    if (route.generation != dispatch_table::g_table.generation || g_event_dispatch.trace != nullptr) [[unlikely]]
      route = FindSoleRoute(object, type, number);
    if (route.code_ready) [[likely]] {
      g_event.object = route.owner;
      g_event.type = type;
      g_event.number = number;
      g_event.action = 0;
      g_event.argument_relative = route.relative;
      RValue result;
      if (route.code) {
        CRunningCode running(route.code);
        ExecuteCodeReportingErrors(inst, inst, route.code, result);
      }
    } else {
      PerformEvent(inst, inst, object, type, number);
    }
    // Each event ends as an outermost one would: code it retired is freed.
    if (g_retired_code.held) FreeRetiredCode();
  });
  g_event.argument_relative = saved_relative;
}

}  // namespace

void PerformEventForInstancesOf(int32_t object, int32_t type, int32_t number) {
  // Inside another event, or for events the table does not hold, each
  // instance takes the general route.
  if (g_event_dispatch.stack_base != nullptr || !InDispatchTable(type, number)) {
    ForEachLiveInstanceOf(object, [&](CInstance* inst) { PerformEvent(inst, inst, object, type, number); });
    return;
  }
  // No event for the object: nothing runs, so nothing can give it one.
  if (!NoRoomChangePending() || LookupDispatch(object, type, number) == nullptr) return;
  RunSoleRouteForInstancesOf(object, type, number);
}

void PerformMomentEvent(CInstance* self, CInstance* other, int32_t timeline, int32_t moment) {
  if (!NoRoomChangePending()) return;
  CTimeLine* line = GetTimeLine(timeline);
  if (!line) return;
  CEvent* event = line->GetMomentEvent(moment);
  if (!event) return;
  const int32_t step = line->GetMomentStep(moment);
  if (g_event_dispatch.trace) g_event_dispatch.trace(self, timeline, kEventTypeMoment, step);
  RContextSave save(timeline, kEventTypeMoment, step);
  RunActionList(self, other, *event);
}

static int32_t RunStatement(CInstance* self, CInstance* other, const CEvent& event, int32_t index) {
  if (index >= event.ActionCount() || index < 0 || !NoRoomChangePending()) return StopIndex;
  const CAction* action = event.GetAction(index);
  int32_t next;
  if (action->kind == kActionKindBeginBlock)
    next = RunBlock(self, other, event, index);
  else if (action->kind == kActionKindRepeat)
    next = RunRepeatAction(self, other, event, index);
  else if (action->is_question)
    next = RunQuestionAction(self, other, event, index);
  else
    next = RunNormalAction(self, other, event, index);
  return NoRoomChangePending() ? next : StopIndex;
}

static int32_t RunNormalAction(CInstance* self, CInstance* other, const CEvent& event, int32_t index) {
  if (index >= event.ActionCount() || !NoRoomChangePending()) return StopIndex;
  g_event.action = index;
  const CAction* action = event.GetAction(index);
  if (action->kind == kActionKindExit) return StopIndex;
  // An end block or else that no block or question consumed runs nothing.
  if (action->kind == kActionKindEndBlock || action->kind == kActionKindElse) return index + 1;
  const int32_t target = action->has_applies_to ? action->applies_to : -1;
  if (target == -1) {
    ExecuteAction(self, other, *action);
  } else if (target == -2) {
    ExecuteAction(other, self, *action);
  } else if (IsTarget(target) && ObjectExists(target) && g_loop.current_room) {
    CRoom* room = g_loop.current_room;
    const int32_t count = room->CountObjectInstances(target);
    for (int32_t i = 0; i < count; ++i) {
      if (room != g_loop.current_room) break;
      CInstance* inst = room->GetObjectInstance(target, i);
      if (inst && !inst->marked_destroyed) ExecuteAction(inst, other, *action);
      if (!NoRoomChangePending()) return StopIndex;
    }
  }
  return NoRoomChangePending() ? index + 1 : StopIndex;
}

// Blocks, questions and repeats run their statements nested; a list made of
// very many of them must not run the stack out.
static bool NestingTooDeep() {
  if (!StackExhausted()) return false;
  ReportTooDeep();
  return true;
}

static int32_t RunQuestionAction(CInstance* self, CInstance* other, const CEvent& event, int32_t index) {
  if (index >= event.ActionCount() || !NoRoomChangePending() || NestingTooDeep()) return StopIndex;
  g_event.action = index;
  const CAction* action = event.GetAction(index);
  const int32_t target = action->has_applies_to ? action->applies_to : -1;
  bool answer = true;
  if (target == -1) {
    answer = ExecuteQuestionAction(self, other, *action);
  } else if (target == -2) {
    answer = ExecuteQuestionAction(other, self, *action);
  } else if (IsTarget(target) && ObjectExists(target) && g_loop.current_room) {
    CRoom* room = g_loop.current_room;
    const int32_t count = room->CountObjectInstances(target);
    for (int32_t i = 0; i < count && answer; ++i) {
      if (room != g_loop.current_room) break;
      CInstance* inst = room->GetObjectInstance(target, i);
      if (inst && !inst->marked_destroyed) answer = ExecuteQuestionAction(inst, other, *action);
      if (!NoRoomChangePending()) return StopIndex;
    }
  }
  if (!NoRoomChangePending()) return StopIndex;
  int32_t next = answer ? RunStatement(self, other, event, index + 1) : SkipStatement(event, index + 1);
  if (next >= 0 && next < event.ActionCount() && event.GetAction(next)->kind == kActionKindElse)
    next = answer ? SkipStatement(event, next + 1) : RunStatement(self, other, event, next + 1);
  return NoRoomChangePending() ? next : StopIndex;
}

static int32_t RunRepeatAction(CInstance* self, CInstance* other, const CEvent& event, int32_t index) {
  if (index >= event.ActionCount() || !NoRoomChangePending() || NestingTooDeep()) return StopIndex;
  g_event.action = index;
  const CAction* action = event.GetAction(index);
  RValue value;
  if (action->argument_kinds[0] == kArgumentConstant) {
    value = action->argument_values[0];
  } else if (action->compiled_arguments[0]) {
    ExecuteCodeReportingErrors(self, other, action->compiled_arguments[0].get(), value);
  }
  if (!NoRoomChangePending()) return StopIndex;
  // Beyond the int range a count means "more than any list can use".
  const int64_t count = std::max(0, RoundToInt32Clamped(value.IsReal() ? value.real : 0.0));
  for (int64_t n = 0; n < count; ++n) {
    if (RunStatement(self, other, event, index + 1) == StopIndex || !NoRoomChangePending()) return StopIndex;
  }
  return SkipStatement(event, index + 1);
}

static int32_t RunBlock(CInstance* self, CInstance* other, const CEvent& event, int32_t index) {
  if (NestingTooDeep()) return StopIndex;
  int32_t i = index + 1;
  while (i < event.ActionCount() && event.GetAction(i)->kind != kActionKindEndBlock) {
    i = RunStatement(self, other, event, i);
    if (i == StopIndex || !NoRoomChangePending()) return StopIndex;
  }
  return i < event.ActionCount() ? i + 1 : i;
}

// A question or a repeat: skipping it skips the statement after it too.
static bool IsChainedStatement(const CAction& action) {
  return action.kind != kActionKindBeginBlock && (action.is_question || action.kind == kActionKindRepeat);
}

static int32_t SkipStatement(const CEvent& event, int32_t index) {
  // Questions and repeats chain: each skips itself and its statement. The
  // chain is walked in a loop so a long run of them costs no stack.
  while (true) {
    if (index >= event.ActionCount() || index < 0) return StopIndex;
    const CAction* action = event.GetAction(index);
    if (action->kind == kActionKindBeginBlock) return SkipBlock(event, index);
    if (IsChainedStatement(*action)) {
      ++index;
      continue;
    }
    return index + 1;
  }
}

static int32_t SkipBlock(const CEvent& event, int32_t index) {
  // Steps statement by statement, as running the block would: a question or
  // repeat takes the action after it as its statement even when that is an
  // end block, so such an end block does not close anything. Nested blocks
  // are counted instead of recursed into, so deep nesting costs no stack.
  const int32_t count = event.ActionCount();
  int32_t depth = 1;
  int32_t i = index + 1;
  while (i < count) {
    if (event.GetAction(i)->kind == kActionKindEndBlock) {
      if (--depth == 0) return i + 1;
      ++i;
      continue;
    }
    while (i < count && IsChainedStatement(*event.GetAction(i))) ++i;
    if (i >= count) break;
    if (event.GetAction(i)->kind == kActionKindBeginBlock) ++depth;
    ++i;
  }
  return count;
}
