/*
 * Converts a double to an integer by rounding in the current rounding mode (ties to even by
 * default), by floor or by ceiling, all done in long double. Any result outside the int64 range
 * becomes INT64_MIN. The 32-bit forms keep the low 32 bits of that int64.
 */
#include "functions/function_frame.h"

#include <cmath>
#include <limits>

namespace {

// 2^63: the first magnitude no int64 holds (its negative is INT64_MIN itself).
constexpr long double kTwoTo63 = 9223372036854775808.0L;

int64_t IntegralToInt64(long double integral) {
  // The range test is negated so that NaN also fails it, because every comparison with NaN is
  // false.
  if (!(integral >= -kTwoTo63 && integral < kTwoTo63)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(integral);
}

}  // namespace

int64_t RoundToInt64(double x) { return IntegralToInt64(std::nearbyintl(static_cast<long double>(x))); }

int32_t RoundToInt32(double x) { return static_cast<int32_t>(static_cast<uint32_t>(RoundToInt64(x))); }

int64_t FloorToInt64(double x) { return IntegralToInt64(std::floor(static_cast<long double>(x))); }

int32_t FloorToInt32(double x) { return static_cast<int32_t>(static_cast<uint32_t>(FloorToInt64(x))); }

int32_t CeilToInt32(double x) {
  return static_cast<int32_t>(static_cast<uint32_t>(IntegralToInt64(std::ceil(static_cast<long double>(x)))));
}
