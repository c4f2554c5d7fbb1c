// The microsecond clock of the game's frames (the game's wait between them,
// which keeps its windows responsive, is core/loop/desktop_events.h).
#pragma once

#include <cstdint>

void InitFrameTimer();
// Microseconds since the base, wrapping as a signed 32-bit count.
int64_t GetTimeMicroseconds();
