/*
 * Gives monotonic microseconds and a sleep, both redirected by SetClockSource: with a source set,
 * time comes from it and sleeping only calls the given sleeper, if any.
 */
#include "platform/mono_clock.h"

#include <time.h>

namespace platform {

namespace {
TClockSource g_source = nullptr;
void (*g_sleeper)(int64_t) = nullptr;
}  // namespace

int64_t MonotonicMicros() {
  if (g_source) return g_source();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void SleepMicros(int64_t us) {
  if (g_source) {
    if (g_sleeper) g_sleeper(us);
    return;
  }
  if (us <= 0) return;
  timespec ts{time_t(us / 1000000), long(us % 1000000) * 1000};
  // An interrupted sleep resumes with the remaining time that nanosleep wrote back into ts.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void SetClockSource(TClockSource source, void (*sleeper)(int64_t)) {
  g_source = source;
  g_sleeper = sleeper;
}

}  // namespace platform
