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
#include <vector>

#include "tests/support/family_walks.h"
#include "tests/support/find_walks.h"

namespace {

// Enough steps for changes to pile up under a walk; longer inputs only cost time.
constexpr size_t kMostSteps = 200;

// By default the fuzzer starts inputs at a few bytes and lets them grow only
// after many runs that find nothing new; with a game's worth of code run at
// every step, a bounded run kept every input at a step or two. It reads its
// flags after LLVMFuzzerInitialize: inputs as long as the steps read are
// made from the first run, and flags given on the command line, placed
// after these, still win.
std::string g_max_len = "-max_len=" + std::to_string(kMostSteps * 4);
std::string g_len_control = "-len_control=0";
std::vector<char*> g_arguments;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  g_arguments.assign(*argv, *argv + *argc);
  g_arguments.insert(g_arguments.begin() + 1, {g_max_len.data(), g_len_control.data()});
  g_arguments.push_back(nullptr);
  *argc = int(g_arguments.size()) - 1;
  *argv = g_arguments.data();
  return 0;
}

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
