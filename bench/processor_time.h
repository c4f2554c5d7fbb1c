// The processor time a piece of work takes: the best of a few runs, so that
// a moment of other work on the machine counts as little as it can.
#pragma once

#include <algorithm>
#include <ctime>
#include <functional>

inline double ProcessorMillis(const std::function<void()>& run, int repeats = 3) {
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    const std::clock_t start = std::clock();
    run();
    best = std::min(best, 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
  }
  return best;
}
