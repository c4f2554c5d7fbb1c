/*
 * Evaluates the language's unary and binary operators on script values on the general path, for
 * reals and strings alike. ApplyBinaryOperator picks a helper by operator code, and
 * ApplyUnaryOperator handles the unary codes itself. Each helper overwrites left (or value) with
 * the result, or records a compile error at the given position through Fail and returns false.
 * Real arithmetic runs in long double and is rounded back to double; logical and comparison
 * results are 1.0 or 0.0.
 */
#include "script/operators.h"

#include <cmath>
#include <cstring>

#include "script/error_report.h"
#include "script/value.h"

namespace {

// Records the message and returns false, so each helper can end with return Fail(...).
bool Fail(const CCode* code, int32_t position, const char* message) {
  BuildCompileErrorText(code, position, message);
  return false;
}

// The language's truth threshold: 0.5 is true, 0.49 is false.
bool IsTrue(double r) { return r >= 0.5; }

double Truth(bool b) { return b ? 1.0 : 0.0; }

// Three-way comparison of two values of the same kind, as an extended real.
long double CompareValues(const RValue& l, const RValue& r) {
  // Callers check first that both sides are strings. The string order becomes -1, 0 or 1, so the
  // epsilon tests below treat string comparison as exact.
  if (l.IsString()) {
    int c = l.Str().compare(r.Str());
    return c < 0 ? -1.0L : (c > 0 ? 1.0L : 0.0L);
  }
  // The difference is taken in extended precision before it is compared with the epsilon.
  return static_cast<long double>(l.real) - static_cast<long double>(r.real);
}

bool ApplyComparison(const CCode* code, int32_t position, int32_t op, RValue& left, const RValue& right) {
  // A string and a real cannot be compared; two strings compare by string order.
  if (left.IsString() != right.IsString()) return Fail(code, position, "Cannot compare arguments.");
  long double d = CompareValues(left, right);
  bool result = false;
  switch (op) {
    // Differences within the epsilon count as equal: for d = 5e-14, < is false while <= and = are
    // true.
    case kOpLess: result = d < -kCompareEpsilon; break;
    case kOpLessEqual: result = d <= kCompareEpsilon; break;
    case kOpEqual:
    case kOpEqualSign: result = d > -kCompareEpsilon && d < kCompareEpsilon; break;
    case kOpNotEqual: result = d < -kCompareEpsilon || d > kCompareEpsilon; break;
    case kOpGreaterEqual: result = d >= -kCompareEpsilon; break;
    // Reached for kOpGreater.
    default: result = d > kCompareEpsilon; break;
  }
  // The result replaces left as a real even when both operands were strings.
  left.SetReal(Truth(result));
  return true;
}

bool ApplyPlus(const CCode* code, int32_t position, RValue& left, const RValue& right) {
  if (left.IsReal() && right.IsReal()) {
    left.real = static_cast<double>(static_cast<long double>(left.real) + right.real);
    return true;
  }
  if (left.IsString() && right.IsString()) {
    // The length is checked before appending, so an overlong join leaves left unchanged.
    if (!FitsStringLength(left.Str().size(), right.Str().size())) return Fail(code, position, "String too long.");
    left.Append(right.Str());
    return true;
  }
  return Fail(code, position, "Wrong type of arguments to +.");
}

bool ApplyTimes(const CCode* code, int32_t position, RValue& left, const RValue& right) {
  if (left.IsReal() && right.IsReal()) {
    left.real = static_cast<double>(static_cast<long double>(left.real) * right.real);
    return true;
  }
  if (left.IsReal() && right.IsString()) {
    // Only real * string repeats; the count is the rounded real (2.5 gives 2). A count of 0 or
    // less, or an empty string, gives the empty string.
    int64_t n = IntegerView(left.real);
    const std::string& text = right.Str();
    std::string repeated;
    if (n > 0 && !text.empty()) {
      // Dividing avoids overflowing n * size: with a limit of 100 and a text of 30 characters, n =
      // 4 fails because 4 > 100 / 30 = 3.
      if (n > g_script.max_string_length / static_cast<int64_t>(text.size()))
        return Fail(code, position, "String too long.");
      repeated.reserve(static_cast<size_t>(n) * text.size());
      for (int64_t i = 0; i < n; ++i) repeated += text;
    }
    left.SetString(std::move(repeated));
    return true;
  }
  return Fail(code, position, "Wrong type of arguments to *.");
}

bool ApplyArithmetic(const CCode* code, int32_t position, int32_t op, RValue& left, const RValue& right) {
  // Indexed by op - kOpMinus for the codes 211 to 215; entry 1 (kOpTimes) is empty because * goes
  // to ApplyTimes.
  static const char* const kWrongType[] = {"Wrong type of arguments to -.", "",
                                           "Wrong type of arguments to /.", "Wrong type of arguments to div.",
                                           "Wrong type of arguments to mod."};
  if (!left.IsReal() || !right.IsReal()) return Fail(code, position, kWrongType[op - kOpMinus]);
  const double l = left.real, r = right.real;
  switch (op) {
    case kOpMinus:
      left.real = static_cast<double>(static_cast<long double>(l) - r);
      return true;
    case kOpDivide:
      // Each zero divisor, -0 included, fails before dividing.
      if (r == 0) return Fail(code, position, "Division by 0.");
      left.real = static_cast<double>(static_cast<long double>(l) / r);
      return true;
    case kOpDiv:
      if (r == 0) return Fail(code, position, "Division by 0.");
      // The quotient is truncated toward zero: 7 div -2 is -3, and so 7 mod -2 is 7 - (-3)(-2) =
      // 1.
      left.real = RealQuotient(l, r);
      return true;
    default:  // mod
      if (r == 0) return Fail(code, position, "Modulo by 0.");
      left.real = RealModulo(l, r);
      return true;
  }
}

bool ApplyLogical(const CCode* code, int32_t position, int32_t op, RValue& left, const RValue& right) {
  if (!left.IsReal() || !right.IsReal()) {
    return Fail(code, position,
                op == kOpAnd  ? "Wrong type of arguments for &&."
                : op == kOpOr ? "Wrong type of arguments for ||."
                              : "Wrong type of arguments for ^^.");
  }
  // Both operands are tested against 0.5, and xor is true when exactly one side is true.
  bool l = IsTrue(left.real), r = IsTrue(right.real);
  left.real = Truth(op == kOpAnd ? (l && r) : op == kOpOr ? (l || r) : (l != r));
  return true;
}

bool ApplyBitwise(const CCode* code, int32_t position, int32_t op, RValue& left, const RValue& right) {
  if (!left.IsReal() || !right.IsReal()) {
    const char* message = op == kOpBitOr      ? "Wrong type of arguments for |."
                          : op == kOpBitAnd   ? "Wrong type of arguments for &."
                          : op == kOpBitXor   ? "Wrong type of arguments for ^."
                          : op == kOpShiftLeft ? "Wrong type of arguments for <<."
                                               : "Wrong type of arguments for >>.";
    return Fail(code, position, message);
  }
  // Operands are rounded to int64 and worked on as 64 unsigned bits, so -1 is all ones.
  uint64_t l = static_cast<uint64_t>(IntegerView(left.real));
  uint64_t r = static_cast<uint64_t>(IntegerView(right.real));
  uint64_t result = 0;
  switch (op) {
    case kOpBitOr: result = l | r; break;
    case kOpBitAnd: result = l & r; break;
    case kOpBitXor: result = l ^ r; break;
    case kOpShiftLeft: result = r < 64 ? l << r : 0; break;  // counts 64 and up (and negative) give 0
    default: result = r < 64 ? l >> r : 0; break;             // logical: zeros shifted in
  }
  // The bits are read back as signed, so a result with the top bit set becomes a negative real,
  // for example -1 | 0 = -1.
  left.real = static_cast<double>(static_cast<int64_t>(result));
  return true;
}

}  // namespace

bool ApplyUnaryOperator(const CCode* code, int32_t position, int32_t op, RValue& value) {
  // Each unary operator needs a real. Not gives 1 below 0.5; bit-not works on the rounded integer,
  // so ~3 is -4.
  if (!value.IsReal()) return Fail(code, position, "Wrong type of arguments to unary operator.");
  switch (op) {
    case kOpNot: value.real = Truth(value.real < 0.5); return true;
    case kOpPlus: return true;
    case kOpMinus: value.real = -value.real; return true;
    case kOpBitNot: value.real = static_cast<double>(~IntegerView(value.real)); return true;
    default: return Fail(code, position, "Internal error: unknown unary operator.");
  }
}

// Codes missing from this switch record an internal error and leave left unchanged.
bool ApplyBinaryOperator(const CCode* code, int32_t position, int32_t op, RValue& left, const RValue& right) {
  switch (op) {
    case kOpPlus: return ApplyPlus(code, position, left, right);
    case kOpTimes: return ApplyTimes(code, position, left, right);
    case kOpMinus:
    case kOpDivide:
    case kOpDiv:
    case kOpMod: return ApplyArithmetic(code, position, op, left, right);
    case kOpAnd:
    case kOpOr:
    case kOpXor: return ApplyLogical(code, position, op, left, right);
    case kOpBitOr:
    case kOpBitAnd:
    case kOpBitXor:
    case kOpShiftLeft:
    case kOpShiftRight: return ApplyBitwise(code, position, op, left, right);
    case kOpEqualSign:
    case kOpLess:
    case kOpLessEqual:
    case kOpEqual:
    case kOpNotEqual:
    case kOpGreaterEqual:
    case kOpGreater: return ApplyComparison(code, position, op, left, right);
    default: return Fail(code, position, "Internal error: unknown binary operator.");
  }
}
