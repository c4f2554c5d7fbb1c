// Script, time line and object resource built-ins: scripts read and run by
// index, time lines and their moments, objects with their properties,
// parents and the code of their events.
#include <algorithm>

#include "core/events/action.h"
#include "core/events/event.h"
#include "core/events/event_types.h"
#include "core/resources/object.h"
#include "core/events/object_lists.h"
#include "core/resources/object_table.h"
#include "core/events/retired_code.h"
#include "core/world/room.h"
#include "core/resources/timeline.h"
#include "core/resources/timeline_table.h"
#include "functions/function_resource.h"
#include "script/error_report.h"
#include "script/function_registry.h"
#include "script/script.h"
#include "script/script_table.h"

using namespace resfn;

namespace {

// Event numbers name keys, objects (below 100000), alarms and the like; a
// larger number names no event and would only make the event list grow.
constexpr int32_t kMaxEventNumber = 99999;

// ---- scripts ----

bool F_script_get_text(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const CScript* s = GetScript(ArgInt(args, 0));
  SetResultString(result, s ? s->source : std::string());
  return true;
}

bool F_script_execute(CInstance* self, CInstance* other, int argc, RValue* args, RValue& result) {
  const int32_t index = argc > 0 ? ArgInt(args, 0) : -1;
  if (!FoundOrReport(ScriptExists(index), "Trying to execute non-existing script.")) return true;
  const int32_t passed = std::clamp(argc, 1, int(kMaxCallArguments)) - 1;
  RValue values[kMaxCallArguments];
  for (int32_t i = 0; i < passed; ++i) values[i] = args[i + 1];
  if (!RunScript(index, self, other, passed, values, result) && g_errors.code_error_latched) {
    ShowRuntimeError(g_errors.code_error_text, false);
    g_errors.code_error_latched = false;
  }
  return true;
}

// ---- code added at run time ----

// Appends a code action and compiles it at once; a compile error has been
// reported as fatal, and the action that failed is taken out again so that
// nothing uncompiled is ever run.
void AddCompiledCode(CEvent& event, const std::string& code) {
  event.AddCodeAction(code);
  if (event.actions.back()->Compile()) return;
  std::unique_ptr<CAction> failed = std::move(event.actions.back());
  event.actions.pop_back();
}

// The rooms' per-object lists hold descendants too: a new parent changes
// them at once, like the event lists.
void InheritanceChanged(int32_t object) { FamilyChangedInLiveRooms(ObjectChanged(object)); }

// ---- time lines ----

bool F_timeline_delete(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  OneOrReport(DeleteTimeLine(ArgInt(args, 0)), result, "Trying to delete non-existing timeline.");
  return true;
}

bool F_timeline_clear(CInstance*, CInstance*, int, RValue* args, RValue&) {
  CTimeLine* t = GetTimeLine(ArgInt(args, 0));
  if (!t) return true;
  for (auto& m : t->moments) RetireEvent(std::move(m));
  t->Clear();
  return true;
}

bool F_timeline_moment_clear(CInstance*, CInstance*, int, RValue* args, RValue&) {
  CTimeLine* t = GetTimeLine(ArgInt(args, 0));
  if (!t) return true;
  const int32_t step = ArgInt(args, 1);
  const int32_t i = t->FindMoment(step);
  if (i < 0) return true;
  RetireEvent(std::move(t->moments[size_t(i)]));
  t->DeleteMoment(step);
  return true;
}

bool F_timeline_moment_add(CInstance*, CInstance*, int, RValue* args, RValue&) {
  CTimeLine* t = GetTimeLine(ArgInt(args, 0));
  if (!t) return true;
  const int32_t step = ArgInt(args, 1);
  t->AddMoment(step);
  AddCompiledCode(*t->GetMomentEvent(t->FindMoment(step)), ArgString(args, 2));
  return true;
}

// ---- objects ----

// -1 for a missing ind1; else 1 when ind2 lies on ind1's parent chain. The
// comparison comes before the existence test, so -1 (no parent) is found at
// the end of every chain. The walk is bounded, so a cycle never loops.
bool F_object_is_ancestor(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const CObject* o = GetObject(ArgInt(args, 0));
  SetResultReal(result, -1);
  if (!o) return true;
  const int32_t wanted = ArgInt(args, 1);
  int32_t p = o->parent;
  for (int32_t steps = GetObjectCount() + 1; steps >= 0; --steps) {
    if (p == wanted) {
      SetResultReal(result, 1);
      return true;
    }
    const CObject* parent = GetObject(p);
    if (!parent) break;
    p = parent->parent;
  }
  SetResultReal(result, 0);
  return true;
}

bool F_object_set_parent(CInstance*, CInstance*, int, RValue* args, RValue&) {
  const int32_t index = ArgInt(args, 0), parent = ArgInt(args, 1);
  if (!ObjectExists(index)) return true;
  if (parent >= 0 && !ObjectExists(parent)) {
    Report("Setting a non-existing parent.");
    return true;
  }
  if (!SetObjectParent(index, parent < 0 ? -1 : parent)) {
    Report("Creating a cycle in the parent relation.");
    return true;
  }
  InheritanceChanged(index);
  return true;
}

// A collision event may name an object before it is made, and instances
// from a saved game may carry its index already.
bool F_object_add(CInstance*, CInstance*, int, RValue*, RValue& result) {
  const int32_t index = AddObject();
  InheritanceChanged(index);
  SetResultReal(result, index);
  return true;
}

bool F_object_delete(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const int32_t index = ArgInt(args, 0);
  const bool deleted = DeleteObject(index);
  OneOrReport(deleted, result, "Trying to delete non-existing object.");
  if (deleted) InheritanceChanged(index);
  return true;
}

bool ValidEvent(int32_t type, int32_t number) {
  return type >= 0 && type < kEventTypeCount && number >= 0 && number <= kMaxEventNumber;
}

bool F_object_event_clear(CInstance*, CInstance*, int, RValue* args, RValue&) {
  const CObject* o = GetObject(ArgInt(args, 0));
  const int32_t type = ArgInt(args, 1), number = ArgInt(args, 2);
  CEvent* e = o && ValidEvent(type, number) ? o->GetEvent(type, number) : nullptr;
  if (!e) return true;
  RetireActions(*e);
  ObjectChanged(ArgInt(args, 0));
  return true;
}

bool F_object_event_add(CInstance*, CInstance*, int, RValue* args, RValue&) {
  CObject* o = GetObject(ArgInt(args, 0));
  const int32_t type = ArgInt(args, 1), number = ArgInt(args, 2);
  if (!o || !ValidEvent(type, number)) return true;
  AddCompiledCode(*o->GetOrAddEvent(type, number), ArgString(args, 3));
  ObjectChanged(ArgInt(args, 0));
  return true;
}

const RFunctionRow kScriptRows[] = {
    {"script_name", Name<GetScriptName>, 1, "ind"},
    {"script_exists", Exists<ScriptExists>, 1, "ind"},
    {"script_get_name", Name<GetScriptName>, 1, "ind"},
    {"script_get_text", F_script_get_text, 1, "ind"},
    {"script_execute", F_script_execute, -1, "ind, ..."},
};

const RFunctionRow kTimeLineRows[] = {
    {"timeline_name", Name<GetTimeLineName>, 1, "ind"},
    {"timeline_exists", Exists<TimeLineExists>, 1, "ind"},
    {"timeline_get_name", Name<GetTimeLineName>, 1, "ind"},
    {"timeline_add", Append<AddTimeLine>, 0, ""},
    {"timeline_delete", F_timeline_delete, 1, "ind"},
    {"timeline_clear", F_timeline_clear, 1, "ind"},
    {"timeline_moment_clear", F_timeline_moment_clear, 2, "ind, step"},
    {"timeline_moment_add", F_timeline_moment_add, 3, "ind, step, codestr"},
};

const RFunctionRow kObjectRows[] = {
    {"object_name", Name<GetObjectName>, 1, "ind"},
    {"object_exists", Exists<ObjectExists>, 1, "ind"},
    {"object_get_name", Name<GetObjectName>, 1, "ind"},
    {"object_get_sprite", Property<GetObject, [](const CObject& o) { return o.sprite; }>, 1, "ind"},
    {"object_get_solid", Property<GetObject, [](const CObject& o) { return o.solid ? 1 : 0; }>, 1, "ind"},
    {"object_get_visible", Property<GetObject, [](const CObject& o) { return o.visible ? 1 : 0; }>, 1, "ind"},
    {"object_get_depth", Property<GetObject, [](const CObject& o) { return o.depth; }>, 1, "ind"},
    {"object_get_persistent", Property<GetObject, [](const CObject& o) { return o.persistent ? 1 : 0; }>, 1, "ind"},
    {"object_get_mask", Property<GetObject, [](const CObject& o) { return o.mask; }>, 1, "ind"},
    {"object_get_parent", Property<GetObject, [](const CObject& o) { return o.parent; }>, 1, "ind"},
    {"object_is_ancestor", F_object_is_ancestor, 2, "ind1, ind2"},
    {"object_set_sprite", Setter<GetObject, [](CObject& o, const RValue* a) { o.sprite = ArgInt(a, 0); }>, 2, "ind, spr"},
    {"object_set_solid", Setter<GetObject, [](CObject& o, const RValue* a) { o.solid = ArgBool(a, 0); }>, 2, "ind, solid"},
    {"object_set_visible", Setter<GetObject, [](CObject& o, const RValue* a) { o.visible = ArgBool(a, 0); }>, 2, "ind, vis"},
    {"object_set_depth", Setter<GetObject, [](CObject& o, const RValue* a) { o.depth = ArgInt(a, 0); }>, 2, "ind, depth"},
    {"object_set_persistent",
     Setter<GetObject, [](CObject& o, const RValue* a) { o.persistent = ArgBool(a, 0); }>, 2, "ind, pers"},
    {"object_set_mask", Setter<GetObject, [](CObject& o, const RValue* a) { o.mask = ArgInt(a, 0); }>, 2, "ind, spr"},
    {"object_set_parent", F_object_set_parent, 2, "ind, obj"},
    {"object_add", F_object_add, 0, ""},
    {"object_delete", F_object_delete, 1, "ind"},
    {"object_event_clear", F_object_event_clear, 3, "ind, evtype, evnumb"},
    {"object_event_add", F_object_event_add, 4, "ind, evtype, evnumb, codestr"},
};

}  // namespace

void RegisterScriptResourceFunctions() { RegisterFunctions(kScriptRows); }
void RegisterTimeLineResourceFunctions() { RegisterFunctions(kTimeLineRows); }
void RegisterObjectResourceFunctions() { RegisterFunctions(kObjectRows); }
