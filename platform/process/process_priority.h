// The runner's scheduling priority, best effort: niceness values stand in
// for the priority classes of the process and the priority of its game
// thread. Real-time scheduling is never asked for; a level the user may not
// set (lowering niceness needs privileges) is quietly left as it is.
#pragma once

#include <cstdint>

namespace platform {

// Levels -3 (idle) to 3 (highest), any other level normal, applied to the
// process's threads first, then to the calling thread.
void SetProgramPriority(int32_t level);

}  // namespace platform
