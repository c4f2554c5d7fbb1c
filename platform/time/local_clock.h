// The wall clock in the user's time zone (the TZ variable, else the
// system's zone), read afresh on each call so a change of zone is seen.
#pragma once

#include <cstdint>

namespace platform {

struct RLocalTime {
  int32_t year = 1970, month = 1, day = 1;
  int32_t hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Now, local. A leap second reads as second 59.
RLocalTime CurrentLocalTime();

}  // namespace platform
