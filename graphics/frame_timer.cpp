#include "graphics/frame_timer.h"

#include <algorithm>

#include "graphics/message_pump.h"
#include "platform/mono_clock.h"

namespace {
int64_t g_clock_base = 0;
}  // namespace

void InitFrameTimer() { g_clock_base = platform::MonotonicMicros(); }

int64_t GetTimeMicroseconds() {
  const int64_t diff = platform::MonotonicMicros() - g_clock_base;
  return int64_t(int32_t(uint32_t(uint64_t(diff))));
}

void WaitMicroseconds(int64_t duration) {
  if (duration < 1) return;
  const int64_t start = GetTimeMicroseconds();
  const int64_t end = start + duration;
  if (duration >= 2000) platform::SleepMicros((duration - 1000) / 1000 * 1000);
  for (;;) {
    ProcessMessages();
    const int64_t now = GetTimeMicroseconds();
    if (now < start || now >= end) break;
    // Short naps keep the processor free; they stay well under the
    // millisecond the loop is left with.
    platform::SleepMicros(std::min<int64_t>(end - now, 200));
  }
}
