// The times a session's players give each other, in milliseconds. Tests
// shorten them to play long stalls quickly; the reset restores the usual
// ones.
#pragma once

namespace platform {

struct RSessionTimes {
  // A player unheard this long is lost: its host drops it, and members that
  // lose their host this long pass the session on.
  int link_lost_min_millis = 5000;
  // Not used by the UDP service: kept so that settings written for earlier
  // versions of the rigs still read.
  int link_lost_max_millis = 30000;
  int come_back_millis = 45000;
};

const RSessionTimes& SessionTimes();
void SetSessionTimes(const RSessionTimes& times);
void ResetSessionTimes();

}  // namespace platform
