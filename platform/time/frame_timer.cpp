#include "platform/time/frame_timer.h"

#include "platform/time/mono_clock.h"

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
