// Drives a game of objects in parent families with operations read from the
// input, three bytes each (instances made, destroyed, copied and changed,
// deactivated and activated, parents set and cleared, objects added and
// deleted, room changes, saved and loaded games), and checks after each that
// every walk over an object's instances sees the object's family as it
// stands. A difference aborts with what differed and the operations so far.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/family_walks.h"

namespace {

// Enough operations for changes to pile up; longer inputs only cost time.
constexpr size_t kMostOperations = 120;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Stopped after every input, so at exit it only removes its folder.
  static CFamilyWalks game;
  CFamilyWalks* walks = &game;
  std::string problem;
  if (!walks->Start(problem)) {
    std::fprintf(stderr, "family walks: the game did not start: %s\n", problem.c_str());
    std::abort();
  }
  std::string done;
  for (size_t at = 0, n = 0; at + 3 <= size && n < kMostOperations; at += 3, ++n) {
    done += walks->Apply(data[at], data[at + 1], data[at + 2]) + "\n";
    const std::string difference = walks->Check();
    if (!difference.empty()) {
      std::fprintf(stderr, "family walks: %s\nafter:\n%s", difference.c_str(), done.c_str());
      std::abort();
    }
  }
  walks->Stop();
  return 0;
}
