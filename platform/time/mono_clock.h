// A monotonic clock in microseconds that tests can replace.
#pragma once

#include <cstdint>

namespace platform {

int64_t MonotonicMicros();
void SleepMicros(int64_t us);

// Replaces the clock (nullptr restores the real one). Sleeping through a
// replaced clock only advances it.
using TClockSource = int64_t (*)();
void SetClockSource(TClockSource source, void (*sleeper)(int64_t) = nullptr);

}  // namespace platform
