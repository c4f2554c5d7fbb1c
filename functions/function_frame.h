// What every family of built-in functions shares: reading arguments by kind,
// rounding integers halves to even, truth values, and writing results.
#pragma once

#include <cstdint>
#include <string>

#include "base/rounding.h"
#include "script/value.h"

// Argument readers: a real parameter reads the real part, a text parameter
// the string part (empty for a real), an integer the rounded real part, a
// truth value is true at 0.5 or more.
inline double ArgReal(const RValue* args, int i) { return args[i].real; }
inline const std::string& ArgString(const RValue* args, int i) { return args[i].Str(); }
inline int64_t ArgInt64(const RValue* args, int i) { return RoundToInt64(args[i].real); }
inline int32_t ArgInt(const RValue* args, int i) { return RoundToLow32(args[i].real); }
inline bool ArgBool(const RValue* args, int i) { return args[i].real >= 0.5; }

// Result writers: the kind first, then the value.
inline void SetResultReal(RValue& result, double value) { result.SetReal(value); }
inline void SetResultBool(RValue& result, bool value) { result.SetReal(value ? 1.0 : 0.0); }
inline void SetResultString(RValue& result, std::string value) { result.SetString(std::move(value)); }

// Longest text a built-in builds on request (repeats, padding), so a game
// cannot ask for unbounded memory.
constexpr size_t kMaxBuiltTextLength = size_t(256) << 20;
