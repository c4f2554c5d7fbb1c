#include "platform/net/session_times.h"

namespace platform {

namespace {

// A setting of the process, not run-time state: the reset restores it.
RSessionTimes& Times() {
  static RSessionTimes times;
  return times;
}

}  // namespace

const RSessionTimes& SessionTimes() { return Times(); }

void SetSessionTimes(const RSessionTimes& times) { Times() = times; }

void ResetSessionTimes() { Times() = {}; }

}  // namespace platform
