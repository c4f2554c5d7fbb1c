// The step passes of steps, triggers, time lines, alarms and the other
// events (outside the room, boundaries, views).
#pragma once

#include <cstdint>

#include "core/events/event_types.h"

// The triggers of that moment, then the step events of that number
// (kStepBegin, kStepNormal or kStepEnd).
void HandleStepEvents(int32_t moment);
void AdvanceTimeLines();
void HandleAlarmEvents();
void HandleOtherEvents();
