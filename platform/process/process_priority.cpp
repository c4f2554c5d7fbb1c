#include "platform/process/process_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace platform {

// The niceness a level gives.
struct RNiceLevels {
  int process = 0;  // every thread of the process
  int thread = 0;   // the calling thread, on top of that
};

// Levels -3 (idle) to 3 (highest); any other level is normal.
static RNiceLevels NiceLevelsFor(int32_t level) {
  switch (level) {
    case -3: return {19, 19};   // idle class, idle thread
    case -2: return {0, 10};    // normal class, lowest thread
    case -1: return {0, 5};     // below normal
    case 1: return {0, -5};     // above normal
    case 2: return {-10, -15};  // high class, highest thread
    case 3: return {-15, -20};  // the top of the nice range, not real-time
    default: return {0, 0};
  }
}

void SetProgramPriority(int32_t level) {
  const RNiceLevels nice = NiceLevelsFor(level);
  // On Linux niceness belongs to each thread: set it on all of them.
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    const std::string name = task.path().filename().string();
    char* end = nullptr;
    const unsigned long id = std::strtoul(name.c_str(), &end, 10);
    if (end != name.c_str() && *end == '\0') setpriority(PRIO_PROCESS, id_t(id), nice.process);
  }
  setpriority(PRIO_PROCESS, id_t(gettid()), nice.thread);
}

}  // namespace platform
