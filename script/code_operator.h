// The operators of the language on script values.
#pragma once

#include <cstdint>

#include "script/code_main.h"


// Operator codes (shared with the tokenizer and the tree).
enum : int32_t {
  kOpEqualSign = 101,
  kOpAnd = 201,
  kOpOr = 202,
  kOpNot = 203,
  kOpLess = 204,
  kOpLessEqual = 205,
  kOpEqual = 206,
  kOpNotEqual = 207,
  kOpGreaterEqual = 208,
  kOpGreater = 209,
  kOpPlus = 210,
  kOpMinus = 211,
  kOpTimes = 212,
  kOpDivide = 213,
  kOpDiv = 214,
  kOpMod = 215,
  kOpXor = 216,
  kOpBitOr = 217,
  kOpBitAnd = 218,
  kOpBitXor = 219,
  kOpBitNot = 220,
  kOpShiftLeft = 221,
  kOpShiftRight = 222,
};

// Replaces value by the result; false after recording an error at position.
bool ApplyUnaryOperator(const CCode* code, int32_t position, int32_t op, RValue& value);
// Replaces left by the result; right is only read.
bool ApplyBinaryOperator(const CCode* code, int32_t position, int32_t op, RValue& left, const RValue& right);

// Comparisons treat reals closer than this as equal.
constexpr long double kCompareEpsilon = 1e-13L;

// ApplyBinaryOperator with the common real cases inline; the same results.
inline bool ApplyBinaryOperatorFast(const CCode* code, int32_t position, int32_t op, RValue& left,
                                    const RValue& right) {
  if (left.kind == 0 && right.kind == 0) {
    const long double l = left.real, r = right.real;
    switch (op) {
      case kOpPlus: left.real = static_cast<double>(l + r); return true;
      case kOpMinus: left.real = static_cast<double>(l - r); return true;
      case kOpTimes: left.real = static_cast<double>(l * r); return true;
      case kOpLess: left.real = (l - r) < -kCompareEpsilon ? 1.0 : 0.0; return true;
      case kOpGreater: left.real = (l - r) > kCompareEpsilon ? 1.0 : 0.0; return true;
      case kOpLessEqual: left.real = (l - r) <= kCompareEpsilon ? 1.0 : 0.0; return true;
      case kOpGreaterEqual: left.real = (l - r) >= -kCompareEpsilon ? 1.0 : 0.0; return true;
      default: break;
    }
  }
  return ApplyBinaryOperator(code, position, op, left, right);
}

// Longest string the + and * operators make; a longer result is an error
// ("String too long.") instead of an unbounded allocation.
extern int64_t MaxScriptStringLength;
