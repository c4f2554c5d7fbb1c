/*
 * Reads the /proc/self/exe link to get the running executable's full path.
 */
#include "platform/files/self_exe.h"

#include <unistd.h>

#include <vector>

namespace platform {

std::string SelfExePath() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  // Failure, an empty result or a result filling the whole buffer (which may be cut short) all
  // give an empty path.
  if (n <= 0 || size_t(n) >= buf.size()) return std::string();
  return std::string(buf.data(), size_t(n));
}

}  // namespace platform
