// Event dispatch: finding an event on an object or its ancestors and
// interpreting its list of drag-and-drop actions (blocks, questions with
// else, repeats, exit and applies-to targets).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/loop/run_state.h"

class CAction;
class CInstance;
class CEvent;

// The index the list routines give when the list stops here.
constexpr int32_t StopIndex = 10000000;

// Action kinds the list interpreter acts on.
constexpr int32_t kActionKindBeginBlock = 1;
constexpr int32_t kActionKindEndBlock = 2;
constexpr int32_t kActionKindElse = 3;
constexpr int32_t kActionKindExit = 4;
constexpr int32_t kActionKindRepeat = 5;

// The event of that type and number on the object, or inherited from its
// nearest ancestor; for collisions also through the other object's
// ancestors. owner receives the object whose event it is.
CEvent* FindEvent(int32_t object, int32_t type, int32_t number, int32_t& owner);

// Whether an event of that type and number runs for the object (its own or
// inherited): what PerformEvent would find.
bool ObjectHasEvent(int32_t object, int32_t type, int32_t number);

// The event's action when it is its only one: a code action without
// arguments, for self, that is no question or list control; else nullptr.
const CAction* SolePlainCodeAction(const CEvent& event);

// Runs the event of the object (or inherited) with self and other; nothing
// while a room change is pending.
void PerformEvent(CInstance* self, CInstance* other, int32_t object, int32_t type, int32_t number);
// PerformEvent for the instance's own object.
void PerformInstanceEvent(CInstance* instance, CInstance* other, int32_t type, int32_t number);
// The event for every instance of the current room that is not destroyed,
// each as its own other; instances added meanwhile are not visited.
void PerformEventForAll(int32_t type, int32_t number);
// PerformEvent(inst, inst, object, type, number) for each live instance of
// the object in the current room, walked as ForEachLiveInstanceOf walks.
// The lookup and the outermost event frame are made once for the walk, not
// per instance, and the lookup is made again whenever an event changed
// the objects.
void PerformEventForInstancesOf(int32_t object, int32_t type, int32_t number);
// Runs the moment (index into the time line's moments).
void PerformMomentEvent(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);

// True while no room change is pending (the run state of core/loop/run_state.h,
// read inline: every list step asks).
inline bool NoRoomChangePending() { return g_run.pending_room_change == -1; }

// A debug observer told of every event run (the object of self, the owner
// of the event, its type and number); none by default. The variable
// VANTREL_EVENT_TRACE names a file to which InstallEventTraceFromEnvironment
// makes every event append one line "type number object owner id".
using TEventTrace = void (*)(const CInstance* self, int32_t owner, int32_t type, int32_t number);
void SetEventTrace(TEventTrace trace);
void InstallEventTraceFromEnvironment();

// Events nest (an action fires another event); past this much stack a
// further event is refused with a fatal error instead of overflowing.
constexpr size_t kEventStackBudget = size_t{2} << 20;
