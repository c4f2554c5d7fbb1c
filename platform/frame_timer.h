// The microsecond clock of the game's frames and the wait that keeps the
// window responsive.
#pragma once

#include <cstdint>

void InitFrameTimer();
// Microseconds since the base, wrapping as a signed 32-bit count.
int64_t GetTimeMicroseconds();
// Waits while processing window messages: sleeps first when the wait is
// 2000 microseconds or more, then pumps until the time is up or the clock
// jumped back.
void WaitMicroseconds(int64_t duration);
