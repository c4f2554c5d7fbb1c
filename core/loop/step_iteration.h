// The walk every step pass makes: the live instances of one object in the
// current room, through the room's exact per-object list. The count is
// taken at the start; destroyed instances are skipped; the walk stops once
// a room change is pending.
#pragma once

#include <cstdint>

#include "core/events/event_dispatch.h"
#include "core/world/instance.h"
#include "core/world/room.h"
#include "core/loop/loop_state.h"

template <class F>
void ForEachLiveInstanceOf(int32_t object, F&& visit) {
  CRoom* room = g_loop.current_room;
  if (!room) return;
  const int32_t count = room->CountExactObjectInstances(object);
  for (int32_t i = 0; i < count; ++i) {
    if (!NoRoomChangePending()) return;
    if (i + int32_t(kPrefetchAhead) < count)
      if (const CInstance* ahead = room->GetExactObjectInstance(object, i + int32_t(kPrefetchAhead)))
        PrefetchStepFields(ahead);
    // Events run code on the instance's variables, which live apart from it.
    if (i + int32_t(kPrefetchAhead / 2) < count)
      if (const CInstance* near = room->GetExactObjectInstance(object, i + int32_t(kPrefetchAhead / 2)))
        PrefetchVariables(near);
    CInstance* inst = room->GetExactObjectInstance(object, i);
    if (inst && !inst->marked_destroyed) visit(inst);
  }
}

// The event (type, number) for each live instance of each object of its list.
void FireListedEvent(int32_t type, int32_t number);
