#include "platform/time/mono_clock.h"

#include <time.h>

namespace platform {

namespace {
// The clock plugged in place of the system's, with what sleeping does under
// it (null: the system's clock and real sleeps). Plugs that tests and
// benchmarks set, not run-time state: a game never changes them, and a
// fixture that plugs a clock keeps it across resets of the game's state and
// takes it out itself.
struct MonoClockState {
  TClockSource source = nullptr;
  void (*sleeper)(int64_t) = nullptr;
};
MonoClockState g_mono_clock;
}  // namespace

int64_t MonotonicMicros() {
  if (g_mono_clock.source) return g_mono_clock.source();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void SleepMicros(int64_t us) {
  if (g_mono_clock.source) {
    if (g_mono_clock.sleeper) g_mono_clock.sleeper(us);
    return;
  }
  if (us <= 0) return;
  timespec ts{time_t(us / 1000000), long(us % 1000000) * 1000};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void SetClockSource(TClockSource source, void (*sleeper)(int64_t)) {
  g_mono_clock.source = source;
  g_mono_clock.sleeper = sleeper;
}

}  // namespace platform
