// Drives loops over instance_find in the game of the family walks with steps
// read from the input, four bytes each (the loop's next find, or a change of
// the game between finds: instances made, destroyed near the one found,
// changed and copied, deactivated and activated, parents set, objects added
// and deleted, depth order, rooms, saved and loaded games), and checks every
// answer against the plain walk. A difference aborts with what differed and
// the steps so far.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/family_walks.h"
#include "tests/support/find_walks.h"

namespace {

// Enough steps for changes to pile up under a walk; longer inputs only cost time.
constexpr size_t kMostSteps = 200;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Stopped after every input, so at exit it only removes its folder.
  static CFamilyWalks game;
  std::string problem;
  if (!game.Start(problem)) {
    std::fprintf(stderr, "instance_find walks: the game did not start: %s\n", problem.c_str());
    std::abort();
  }
  CFindWalks walks(game);
  walks.Begin();
  for (size_t at = 0, n = 0; at + 4 <= size && n < kMostSteps; at += 4, ++n) {
    const std::string difference = walks.Step(data[at], data[at + 1], data[at + 2], data[at + 3]);
    if (!difference.empty()) {
      std::fprintf(stderr, "instance_find walks: %s\nafter:\n%s", difference.c_str(), walks.Done().c_str());
      std::abort();
    }
  }
  game.Stop();
  return 0;
}
