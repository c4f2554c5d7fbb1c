#include "platform/desktop/vertical_blank.h"

#include "platform/desktop/display_modes.h"
#include "platform/gl/gl_device.h"
#include "platform/time/mono_clock.h"

void WaitVerticalBlank() {
  // The device's swap waits for the real blank.
  if (platform::GlWaitVerticalBlank()) return;
  // Without a device, refresh periods are counted from the monotonic
  // clock's origin at the display's frequency.
  int32_t hz = GetDisplayFrequency();
  if (hz < 1 || hz > 1000) hz = 60;
  const int64_t period = 1000000 / hz;
  const int64_t now = platform::MonotonicMicros();
  const int64_t next = (now / period + 1) * period;
  platform::SleepMicros(next - now);
}
