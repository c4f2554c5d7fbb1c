// The step passes of steps, triggers, time lines, alarms and the other
// events (outside the room, boundaries, views).
#pragma once

#include <cstdint>

// Moments of the step event and of triggers.
constexpr int32_t kStepNormal = 0;
constexpr int32_t kStepBegin = 1;
constexpr int32_t kStepEnd = 2;

void HandleStepEvents(int32_t moment);
void AdvanceTimeLines();
void HandleAlarmEvents();
void HandleOtherEvents();
