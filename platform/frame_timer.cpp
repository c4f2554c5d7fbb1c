#include "platform/frame_timer.h"

#include <algorithm>

#include "platform/message_pump.h"
#include "platform/mono_clock.h"

namespace {
// The clock's base: microseconds of the monotonic clock at InitFrameTimer.
struct FrameClockState {
  int64_t base = 0;
};
FrameClockState g_frame_clock;
}  // namespace

void InitFrameTimer() { g_frame_clock.base = platform::MonotonicMicros(); }

int64_t GetTimeMicroseconds() {
  const int64_t diff = platform::MonotonicMicros() - g_frame_clock.base;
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
