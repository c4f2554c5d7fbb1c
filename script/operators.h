// The operators of the language on script values.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "base/rounding.h"
#include "script/script_state.h"
#include "script/value.h"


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

// The integer view of a real: rounded to the nearest 64-bit integer, halves to
// even; out-of-range values give INT64_MIN, the processor's "integer
// indefinite" pattern.
inline int64_t IntegerView(double r) { return RoundToInt64(r); }

// An extended real truncated toward zero, with the sign it had (a zero
// from a negative value is -0), as floorl and ceill give it, but without
// switching the x87 rounding mode: the library's save and restore the
// whole x87 environment on every call, several times the cost of a loop's
// step, and their inlined form stores and reloads the control word twice
// through the stack. Below 2^63 in size, adding 2^63 rounds the magnitude to a whole
// number (the extended grid there is 1) and taking 2^63 away again is
// exact; one less when it rounded up. From 2^63 on every extended real is
// whole, and NaNs and infinities come back as they are.
inline long double TruncateExtended(long double x) {
  constexpr long double kTwo63 = 0x1p63L;
  const long double size = fabsl(x);
  if (!(size < kTwo63)) return x;
  long double whole = (size + kTwo63) - kTwo63;
  if (whole > size) whole -= 1;
  return std::signbit(x) ? -whole : whole;
}

// The quotient l / r truncated toward zero, in extended precision.
inline long double TruncatedQuotient(double l, double r) {
  return TruncateExtended(static_cast<long double>(l) / static_cast<long double>(r));
}

// Whether a real is a whole number within the int32 range.
inline bool IsSmallInteger(double r) { return r >= -2147483648.0 && r <= 2147483647.0 && r == static_cast<double>(static_cast<int32_t>(r)); }

// l div r for two reals, r not 0: the truncated quotient as a double. For
// whole numbers within the int32 range the extended quotient lies at least
// 1/|r| >= 2^-31 from any integer it is not, far beyond its rounding error
// (at most 2^-33 below 2^31), so it truncates to the exact integer quotient.
// A zero quotient keeps the sign of l / r (-1 div 2 is -0), the sign of
// l * r; only -2^31 div -1 overflows in 32 bits, and l div -1 is -l.
[[gnu::always_inline]] inline double RealQuotient(double l, double r) {
  if (IsSmallInteger(l) && IsSmallInteger(r)) {
    const int32_t a = static_cast<int32_t>(l), b = static_cast<int32_t>(r);
    return b == -1 ? -l : std::copysign(static_cast<double>(a / b), l * r);
  }
  return static_cast<double>(TruncatedQuotient(l, r));
}

// l mod r for two reals, r not 0: l - t * r with t the truncated quotient.
// For whole numbers within the int32 range the extended-precision quotient
// truncates to the exact integer quotient (its rounding error is far below
// the distance 1/|r| to the next integer), and l - t * r is exact (a zero
// comes out positive either way), so integer arithmetic gives the same real.
[[gnu::always_inline]] inline double RealModulo(double l, double r) {
  if (IsSmallInteger(l) && IsSmallInteger(r)) {
    // In 32 bits (a shorter division); only -2^31 mod -1 overflows there, and
    // anything mod -1 is 0.
    const int32_t a = static_cast<int32_t>(l), b = static_cast<int32_t>(r);
    return b == -1 ? 0.0 : static_cast<double>(a % b);
  }
  return static_cast<double>(static_cast<long double>(l) - TruncatedQuotient(l, r) * r);
}

// Fast exact forms of the extended-precision operators. A double result
// equals the extended result rounded to double whenever the extended result
// is exact, since both are then one rounding of the same exact value; these
// tests prove exactness cheaply, and anything they cannot prove is computed
// in extended precision (the slow x87 route).

// Whether s = a + b (rounded to double) is exact. When |a| >= |b| the
// difference s - a is computed exactly (Dekker's lemma), so it equals b just
// when the sum was exact; with |b| >= |a| the same holds for s - b and a. An
// exact sum passes both tests and an inexact one fails the one for its larger
// operand, so two independent subtractions decide it, with no dependent chain
// of operations as in a two-sum. Infinities and NaNs (and an overflowing sum)
// fail a test.
[[gnu::always_inline]] inline bool SumIsExact(double a, double b, double s) {
  return static_cast<int>(s - a == b) & static_cast<int>(s - b == a);
}

// An upper bound on the significant bits of a real's mantissa (the implicit
// bit counted even for zero and subnormals, which only overstates it).
[[gnu::always_inline]] inline int MantissaWidth(double x) {
  constexpr uint64_t kFraction = (uint64_t{1} << 52) - 1;
  return 53 - std::countr_zero((std::bit_cast<uint64_t>(x) & kFraction) | (uint64_t{1} << 52));
}

// An inexact result rounded twice (to the 64-bit extended mantissa, then to
// double) differs from its one rounding to double only when the first
// rounding lands exactly halfway between two doubles: the halfway point lies
// on the extended grid, so the first rounding can reach it but never cross
// it. The tests below prove that it does not, from the exact error of the
// double result; the rare results they cannot prove (about one in a
// thousand, and those near the ends of the range) take the x87 route.

// Whether the double sum s of a and b is also the extended sum rounded to
// double. Two-sum gives the exact error e (a + b = s + e, |e| at most half
// an ulp of s). The extended grid in s's binade is ulp/2048, so when |e|
// stays below half an ulp by more than that, the extended sum is still
// nearer to s than to either halfway point. A power of two (whose lower
// neighbour is nearer) and results near the ends of the range are left out.
[[gnu::always_inline]] inline bool SumRoundsOnce(double a, double b, double s) {
  constexpr uint64_t kExponent = uint64_t{0x7FF} << 52, kFraction = (uint64_t{1} << 52) - 1;
  const uint64_t bits = std::bit_cast<uint64_t>(s);
  const uint64_t exponent = bits & kExponent;
  if (exponent < (uint64_t{64} << 52) || exponent >= (uint64_t{0x7F0} << 52) || (bits & kFraction) == 0) return false;
  const double b_part = s - a;
  const double e = (a - (s - b_part)) + (b - b_part);
  // Half an ulp of s, less a 256th of it (exact: a power of two times 255/256).
  const double bound = std::bit_cast<double>(exponent - (uint64_t{53} << 52)) * (255.0 / 256.0);
  return std::fabs(e) < bound;
}

// Whether the exact sum of a and b fits the 64-bit extended mantissa, so
// that the extended sum is exact: with exponent fields at most 10 apart,
// both are whole multiples of the smaller one's ulp below 2^63 and 2^53
// of it, so their sum is one below 2^64 of it (a subnormal's field of 0
// stands for 1, which only narrows the gap). Two infinities or NaNs are
// left out: the routes may pick different NaNs.
[[gnu::always_inline]] inline bool SumFitsExtended(double a, double b) {
  const uint64_t ea = (std::bit_cast<uint64_t>(a) >> 52) & 0x7FF, eb = (std::bit_cast<uint64_t>(b) >> 52) & 0x7FF;
  return ea - eb + 10 <= 20 && ea != 0x7FF;
}

[[gnu::always_inline]] inline double ExtendedSum(double l, double r) {
  const double s = l + r;
  // Whole numbers mostly pass the first quick test, reals of like size the
  // second, which then costs whole numbers nothing (taking both on one
  // branch made the fractal a third faster but loops over whole numbers a
  // sixth slower).
  if (SumIsExact(l, r, s)) [[likely]] return s;
  if (SumFitsExtended(l, r)) [[likely]] return s;
  if (SumRoundsOnce(l, r, s)) [[likely]] return s;
  return static_cast<double>(static_cast<long double>(l) + static_cast<long double>(r));
}

// The same sum with the quick tests in the order that suits reals with
// fractional parts, which mostly fail the exactness test and pass the
// exponent test: both on one branch.
[[gnu::always_inline]] inline double ExtendedSumOfFractions(double l, double r) {
  const double s = l + r;
  if (static_cast<int>(SumIsExact(l, r, s)) | static_cast<int>(SumFitsExtended(l, r))) [[likely]] return s;
  if (SumRoundsOnce(l, r, s)) [[likely]] return s;
  return static_cast<double>(static_cast<long double>(l) + static_cast<long double>(r));
}

// Whether the double product p of a and b is also the extended product
// rounded to double. The exact product of the two 53-bit mantissas (an
// integer of 105 or 106 bits) shows the bits the double drops; of those, the
// first 11 are the ones the extended mantissa keeps. The extended rounding
// can land halfway between doubles only when those 11 bits read 10000000000
// or 01111111111 (all others leave it on the side of the exact product).
// Those bits lie in the low 64 bits of the product, from bit 41 when it has
// 105 bits and from bit 42 when it has 106: both places are tested, which
// spares the upper half (a product only the other place fails takes the
// slow route needlessly, about one in a thousand). Subnormal operands and
// results near the ends of the range are left out.
[[gnu::always_inline]] inline bool ProductRoundsOnce(double a, double b, double p) {
  constexpr uint64_t kExponent = uint64_t{0x7FF} << 52, kFraction = (uint64_t{1} << 52) - 1,
                     kHidden = uint64_t{1} << 52;
  const double size = std::fabs(p);
  if (!(size >= 0x1p-960 && size <= 0x1p960)) return false;
  const uint64_t ba = std::bit_cast<uint64_t>(a), bb = std::bit_cast<uint64_t>(b);
  if ((ba & kExponent) == 0 || (bb & kExponent) == 0) return false;
  const uint64_t low = ((ba & kFraction) | kHidden) * ((bb & kFraction) | kHidden);
  // k + 1 has bits 0x7FE equal to 0x400 just for k 0x3FF and 0x400.
  const uint64_t from41 = ((low >> 41) + 1) & 0x7FE, from42 = ((low >> 42) + 1) & 0x7FE;
  return from41 != 0x400 && from42 != 0x400;
}

// A product whose exact value fits the 64-bit extended mantissa is exact in
// extended precision, so the direct product is its one rounding.
[[gnu::always_inline]] inline double ExtendedProduct(double l, double r) {
  if (MantissaWidth(l) + MantissaWidth(r) <= 64) [[likely]] return l * r;
  const double p = l * r;
  if (ProductRoundsOnce(l, r, p)) [[likely]] return p;
  return static_cast<double>(static_cast<long double>(l) * static_cast<long double>(r));
}

// The same product with the rounding test first: two reals with fractional
// parts mostly have full mantissas, which the width test never passes.
[[gnu::always_inline]] inline double ExtendedProductOfFractions(double l, double r) {
  const double p = l * r;
  if (ProductRoundsOnce(l, r, p)) [[likely]] return p;
  if (MantissaWidth(l) + MantissaWidth(r) <= 64) return p;
  return static_cast<double>(static_cast<long double>(l) * static_cast<long double>(r));
}

// Whether every product by the constant c is exact in extended precision
// (its mantissa and any other fit the 64-bit one), so that the double
// product is the extended product rounded to double.
inline bool ProductByIsExact(double c) { return MantissaWidth(c) <= 11; }

// The smallest double above kCompareEpsilon (which no double equals), so a
// double difference d compares with the extended epsilon through it:
// d > eps is d >= above, d < eps is d < above.
constexpr double kCompareEpsilonAbove = [] {
  const double d = static_cast<double>(kCompareEpsilon);
  return static_cast<long double>(d) > kCompareEpsilon ? d : std::bit_cast<double>(std::bit_cast<uint64_t>(d) + 1);
}();
static_assert(static_cast<long double>(static_cast<double>(kCompareEpsilon)) != kCompareEpsilon);

// A comparison of two reals as the extended difference l - r against the
// epsilon; Op is one of the comparison codes. A double difference of 0 is
// exact (l equals r), and one beyond 1e-12 in size lies on the same side of
// the epsilon as the extended one (both are within 2^-53 of the exact
// difference); only differences near the epsilon need extended precision.
template <int32_t Op>
[[gnu::always_inline]] inline bool CompareReals(double l, double r) {
  const double d = l - r;
  if (!(std::fabs(d) <= 1e-12) || d == 0.0) [[likely]] {
    constexpr double e = kCompareEpsilonAbove;
    if constexpr (Op == kOpLess) return d <= -e;
    else if constexpr (Op == kOpLessEqual) return d < e;
    else if constexpr (Op == kOpEqual || Op == kOpEqualSign) return d > -e && d < e;
    else if constexpr (Op == kOpNotEqual) return d <= -e || d >= e;
    else if constexpr (Op == kOpGreaterEqual) return d > -e;
    else return d >= e;
  }
  const long double D = static_cast<long double>(l) - static_cast<long double>(r);
  if constexpr (Op == kOpLess) return D < -kCompareEpsilon;
  else if constexpr (Op == kOpLessEqual) return D <= kCompareEpsilon;
  else if constexpr (Op == kOpEqual || Op == kOpEqualSign) return D > -kCompareEpsilon && D < kCompareEpsilon;
  else if constexpr (Op == kOpNotEqual) return D < -kCompareEpsilon || D > kCompareEpsilon;
  else if constexpr (Op == kOpGreaterEqual) return D >= -kCompareEpsilon;
  else return D > kCompareEpsilon;
}

// The operator on two reals, computed as the language defines it (extended
// precision, 1e-13 comparisons, truth at 0.5). False, with out untouched, when
// the operator would fail (a division or modulo by 0, an unknown code): the
// caller then goes through ApplyBinaryOperator, which records the error.
template <int32_t Op>
[[gnu::always_inline]] inline bool ApplyRealBinary(double l, double r, double& out) {
  const long double L = l, R = r;
  if constexpr (Op == kOpPlus) out = ExtendedSum(l, r);
  else if constexpr (Op == kOpMinus) out = ExtendedSum(l, -r);
  else if constexpr (Op == kOpTimes) out = ExtendedProduct(l, r);
  else if constexpr (Op == kOpDivide) {
    if (r == 0) return false;
    out = static_cast<double>(L / R);
  } else if constexpr (Op == kOpDiv) {
    if (r == 0) return false;
    out = RealQuotient(l, r);
  } else if constexpr (Op == kOpMod) {
    if (r == 0) return false;
    out = RealModulo(l, r);
  } else if constexpr (Op == kOpLess || Op == kOpLessEqual || Op == kOpEqual || Op == kOpEqualSign ||
                       Op == kOpNotEqual || Op == kOpGreaterEqual || Op == kOpGreater) {
    out = CompareReals<Op>(l, r) ? 1.0 : 0.0;
  }
  else if constexpr (Op == kOpAnd) out = (l >= 0.5 && r >= 0.5) ? 1.0 : 0.0;
  else if constexpr (Op == kOpOr) out = (l >= 0.5 || r >= 0.5) ? 1.0 : 0.0;
  else if constexpr (Op == kOpXor) out = ((l >= 0.5) != (r >= 0.5)) ? 1.0 : 0.0;
  else if constexpr (Op == kOpBitOr || Op == kOpBitAnd || Op == kOpBitXor || Op == kOpShiftLeft ||
                     Op == kOpShiftRight) {
    const uint64_t a = static_cast<uint64_t>(IntegerView(l));
    const uint64_t b = static_cast<uint64_t>(IntegerView(r));
    uint64_t v = 0;
    if constexpr (Op == kOpBitOr) v = a | b;
    else if constexpr (Op == kOpBitAnd) v = a & b;
    else if constexpr (Op == kOpBitXor) v = a ^ b;
    else if constexpr (Op == kOpShiftLeft) v = b < 64 ? a << b : 0;  // counts 64 and up (and negative) give 0
    else v = b < 64 ? a >> b : 0;                                      // logical: zeros shifted in
    out = static_cast<double>(static_cast<int64_t>(v));
  } else {
    return false;
  }
  return true;
}

// F::template For<Op>(a...) for the binary operator code op, with Op as a
// constant; F::Other(a...) for any other code. One place maps run-time codes
// to the operator templates.
template <class F, class... A>
[[gnu::always_inline]] inline auto ByBinaryOperator(int32_t op, A&&... a) {
  switch (op) {
    case kOpPlus: return F::template For<kOpPlus>(a...);
    case kOpMinus: return F::template For<kOpMinus>(a...);
    case kOpTimes: return F::template For<kOpTimes>(a...);
    case kOpDivide: return F::template For<kOpDivide>(a...);
    case kOpDiv: return F::template For<kOpDiv>(a...);
    case kOpMod: return F::template For<kOpMod>(a...);
    case kOpLess: return F::template For<kOpLess>(a...);
    case kOpLessEqual: return F::template For<kOpLessEqual>(a...);
    case kOpEqual: return F::template For<kOpEqual>(a...);
    case kOpEqualSign: return F::template For<kOpEqualSign>(a...);
    case kOpNotEqual: return F::template For<kOpNotEqual>(a...);
    case kOpGreaterEqual: return F::template For<kOpGreaterEqual>(a...);
    case kOpGreater: return F::template For<kOpGreater>(a...);
    case kOpAnd: return F::template For<kOpAnd>(a...);
    case kOpOr: return F::template For<kOpOr>(a...);
    case kOpXor: return F::template For<kOpXor>(a...);
    case kOpBitOr: return F::template For<kOpBitOr>(a...);
    case kOpBitAnd: return F::template For<kOpBitAnd>(a...);
    case kOpBitXor: return F::template For<kOpBitXor>(a...);
    case kOpShiftLeft: return F::template For<kOpShiftLeft>(a...);
    case kOpShiftRight: return F::template For<kOpShiftRight>(a...);
    default: return F::Other(a...);
  }
}

struct RApplyRealBinary {
  template <int32_t Op>
  static bool For(double l, double r, double& out) { return ApplyRealBinary<Op>(l, r, out); }
  static bool Other(double, double, double&) { return false; }
};

// The same with the operator code known only at run time.
inline bool ApplyRealBinaryDynamic(int32_t op, double l, double r, double& out) {
  return ByBinaryOperator<RApplyRealBinary>(op, l, r, out);
}

// ApplyBinaryOperator with the real cases inline; the same results.
inline bool ApplyBinaryOperatorFast(const CCode* code, int32_t position, int32_t op, RValue& left,
                                    const RValue& right) {
  if (left.IsReal() && right.IsReal() && ApplyRealBinaryDynamic(op, left.real, right.real, left.real)) return true;
  return ApplyBinaryOperator(code, position, op, left, right);
}

// Whether a string of length a joined with one of length b stays within the
// longest string the + and * operators make (g_script.max_string_length).
inline bool FitsStringLength(size_t a, size_t b) { return static_cast<int64_t>(a + b) <= g_script.max_string_length; }
