// Turning reals into integers. Every rule rounds to the nearest integer with
// halves to even (the processor's default rounding), in extended precision so
// that a long double argument is rounded once; the rules differ only in what a
// result beyond the integer type (or NaN) gives. Each function is named for its
// rule, and a caller picks the rule its value follows:
//   - integer arguments of built-ins and actions, int32 built-in variables:
//     the 64-bit conversion, kept in 32 bits as its low 32 bits (ToLow32);
//   - the language's variable targets: the 32-bit conversion, where out of
//     range names nothing (OrMin);
//   - pixel geometry, sizes, counts and levels of the engine's own state:
//     held to the int32 range (Clamped).
#pragma once

#include <cmath>
#include <cstdint>

namespace rounding_detail {

// 2^63 and 2^31: the first magnitudes an int64 / int32 does not hold (their
// negatives are the types' minimums).
constexpr long double kTwoTo63 = 9223372036854775808.0L;
constexpr long double kTwoTo31 = 2147483648.0L;

// An integral value (or NaN) to int64; beyond the type gives INT64_MIN, the
// processor's "integer indefinite".
inline int64_t IntegralToInt64(long double integral) {
  if (!(integral >= -kTwoTo63 && integral < kTwoTo63)) return INT64_MIN;
  return static_cast<int64_t>(integral);
}

inline int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// An integral value to int32, beyond the type held to its ends, NaN to 0.
inline int32_t IntegralToInt32Clamped(long double integral) {
  if (integral != integral) return 0;
  if (integral < -kTwoTo31) return INT32_MIN;
  if (integral >= kTwoTo31) return INT32_MAX;
  return static_cast<int32_t>(integral);
}

}  // namespace rounding_detail

// Nearest 64-bit integer; beyond +-2^63 or NaN gives INT64_MIN (the
// processor's conversion).
inline int64_t RoundToInt64(long double v) { return rounding_detail::IntegralToInt64(std::nearbyintl(v)); }
inline int64_t FloorToInt64(long double v) { return rounding_detail::IntegralToInt64(std::floor(v)); }
inline int64_t CeilToInt64(long double v) { return rounding_detail::IntegralToInt64(std::ceil(v)); }

// The low 32 bits of the 64-bit conversion: 2^32 + 5 gives 5, 2^31 gives
// INT32_MIN, and beyond +-2^63 or NaN gives 0 (the low bits of INT64_MIN).
inline int32_t RoundToLow32(long double v) { return rounding_detail::Low32(RoundToInt64(v)); }
inline int32_t FloorToLow32(long double v) { return rounding_detail::Low32(FloorToInt64(v)); }
inline int32_t CeilToLow32(long double v) { return rounding_detail::Low32(CeilToInt64(v)); }

// Nearest int32; beyond the int32 range or NaN gives INT32_MIN (the
// processor's 32-bit conversion), a value that names nothing.
inline int32_t RoundToInt32OrMin(long double v) {
  const long double r = std::nearbyintl(v);
  if (!(r >= INT32_MIN && r <= INT32_MAX)) return INT32_MIN;
  return static_cast<int32_t>(r);
}

// Nearest int32 held to the int32 range: below it INT32_MIN, above it
// INT32_MAX; NaN gives 0.
inline int32_t RoundToInt32Clamped(long double v) {
  return rounding_detail::IntegralToInt32Clamped(std::nearbyintl(v));
}
inline int32_t FloorToInt32Clamped(long double v) { return rounding_detail::IntegralToInt32Clamped(std::floor(v)); }
