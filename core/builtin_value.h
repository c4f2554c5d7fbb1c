// Value conversions shared by the built-in variable accessors: setters take
// the real part (or the string part) without looking at the kind, integers
// are rounded halves to even keeping the low 32 bits, and a Boolean is true
// only when the rounded value is 1 or more.
#pragma once

#include <cmath>
#include <cstdint>

#include "script/value.h"

namespace builtin_value {

// Nearest integer, halves to even; a value no 64-bit integer holds (or NaN)
// gives INT64_MIN, as the processor's conversion does.
inline int64_t Round64(double v) {
  const long double r = std::nearbyintl(static_cast<long double>(v));
  if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L)) return INT64_MIN;
  return static_cast<int64_t>(r);
}

inline int32_t RoundInt(double v) { return static_cast<int32_t>(static_cast<uint32_t>(Round64(v))); }

// 0.5 rounds to 0 and gives false; 0.51 and 1.5 give true; negatives and NaN
// false. Compared before any integer conversion, so huge values stay true.
inline bool RoundBool(double v) { return std::nearbyintl(static_cast<long double>(v)) >= 1; }

inline void PutReal(RValue& out, double v) { out.SetReal(v); }
inline void PutBool(RValue& out, bool b) { out.SetReal(b ? 1.0 : 0.0); }

// An index into a table of n entries; anything outside it is entry 0.
inline int32_t IndexOrZero(int32_t index, int32_t n) { return index >= 0 && index < n ? index : 0; }

}  // namespace builtin_value
