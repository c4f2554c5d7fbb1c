// Value conversions shared by the built-in variable accessors: setters take
// the real part (or the string part) without looking at the kind, integers
// are rounded halves to even keeping the low 32 bits, and a Boolean is true
// only when the rounded value is 1 or more.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/rounding.h"
#include "script/value.h"

namespace builtin_value {

// 0.5 rounds to 0 and gives false; 0.51 and 1.5 give true; negatives and NaN
// false. Compared before any integer conversion, so huge values stay true.
inline bool RoundBool(double v) { return std::nearbyintl(static_cast<long double>(v)) >= 1; }

inline void PutReal(RValue& out, double v) { out.SetReal(v); }
inline void PutBool(RValue& out, bool b) { out.SetReal(b ? 1.0 : 0.0); }

// An index into a table of n entries; anything outside it is entry 0.
inline int32_t IndexOrZero(int32_t index, int32_t n) { return index >= 0 && index < n ? index : 0; }

}  // namespace builtin_value
