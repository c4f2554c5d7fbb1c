// Rounding doubles into int32 state: pixel geometry, window sizes and
// positions are int32, while the scales and coordinates a game passes reach
// far beyond that range.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Nearest integer, halves to even, held to the int32 range; NaN gives 0.
inline int32_t RoundToInt32InRange(double v) {
  if (!(v == v)) return 0;
  return int32_t(std::clamp(std::nearbyint(v), double(INT32_MIN), double(INT32_MAX)));
}
