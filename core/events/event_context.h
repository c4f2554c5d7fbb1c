// The event context: the object, event type, event number and action index
// of the event running now (the error reporter names them, and the built-in
// variables of the same names read them), and the relative choice of the
// action running now. Event dispatch and the passes of the game loop set it.
#pragma once

#include <cstdint>

struct EventContext {
  int32_t object = -1;
  int32_t type = -1;
  int32_t number = -1;
  int32_t action = -1;
  // The relative choice of the action running now, read by the action
  // handlers and the built-in variable argument_relative. Function actions
  // set it and leave it; code actions set it and restore it.
  bool argument_relative = false;
};

// A plain global: the passes over the instances write it per instance.
extern EventContext g_event;

// No event running, nothing relative.
void ResetEventContext();

// Keeps the event context (object, type, number) of its creation and puts it
// back when it goes, so that work which sets the context for its own errors
// (a pass, a compile) leaves no stale event for errors raised after it.
// KeepCurrent leaves the context as it then is (a failed compile keeps the
// place of its error).
struct REventContextKeeper {
  int32_t object = g_event.object, type = g_event.type, number = g_event.number;
  bool restore = true;
  REventContextKeeper() = default;
  REventContextKeeper(const REventContextKeeper&) = delete;
  REventContextKeeper& operator=(const REventContextKeeper&) = delete;
  void KeepCurrent() { restore = false; }
  ~REventContextKeeper() {
    if (!restore) return;
    g_event.object = object;
    g_event.type = type;
    g_event.number = number;
  }
};
