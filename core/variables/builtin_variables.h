// The built-in variables: the 51 instance variables (position, motion,
// alarms, sprite and image state, path and time-line state of one instance)
// and the 104 global ones (arguments, room, score, lives and health, the
// current room's backgrounds and views, input, clock, event context, errors).
// Their accessors go through the operations of the state they show, so that
// every side effect (bounding boxes, motion, room changes, events) happens.
#pragma once

#include <cstdint>

// Registers the instance variables (ids 0 to 50), then the global ones (ids
// 51 to 154), into the variable registry. Runs once at start-up, before any
// code is compiled; later calls do nothing.
void RegisterBuiltinVariables();

// The global half, which RegisterBuiltinVariables registers second.
void RegisterGlobalVariables();

constexpr int32_t kInstanceVariableCount = 51;
constexpr int32_t kGlobalVariableCount = 104;
