// The times a session's players give each other. Tests shorten them to play
// long stalls quickly; the reset restores the usual ones.
#pragma once

namespace platform {

struct RSessionTimes {
  // A player unheard this long, in milliseconds, is lost: its host drops
  // it, and members that lose their host this long pass the session on.
  int lost_millis = 5000;
};

const RSessionTimes& SessionTimes();
void SetSessionTimes(const RSessionTimes& times);
void ResetSessionTimes();

}  // namespace platform
