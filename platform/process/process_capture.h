// Runs a program to its end and captures what it wrote: for tests and tools
// that drive a packed runner as a child process.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct RChildResult {
  bool started = false;
  int exit_status = -1;   // exit code, or 128 + signal number
  std::string out, err;   // standard output and standard error
};

// argv[0] is the program's path. env entries are "NAME=value" added to (or
// replacing in) the current environment; unset lists names to remove. The
// child is killed after timeout_ms.
RChildResult RunAndCapture(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const std::vector<std::string>& unset, const std::string& folder, int timeout_ms);

// The peak resident set size of this process so far, in KiB.
long PeakResidentKiB();

}  // namespace platform
