#include "platform/time/local_clock.h"

#include <time.h>

namespace platform {

RLocalTime CurrentLocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // localtime_r need not look at TZ again; tzset makes it.
  tzset();
  tm local{};
  RLocalTime result;
  if (localtime_r(&now.tv_sec, &local) == nullptr) return result;
  result.year = local.tm_year + 1900;
  result.month = local.tm_mon + 1;
  result.day = local.tm_mday;
  result.hour = local.tm_hour;
  result.minute = local.tm_min;
  result.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  result.millisecond = int32_t(now.tv_nsec / 1000000);
  return result;
}

}  // namespace platform
