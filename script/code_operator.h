// The operators of the language on script values.
#pragma once

#include <cstdint>

class CCode;
struct RValue;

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

// Longest string the + and * operators make; a longer result is an error
// ("String too long.") instead of an unbounded allocation.
extern int64_t MaxScriptStringLength;
