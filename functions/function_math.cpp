// The math family: kind tests, random numbers, rounding, powers and
// logarithms, trigonometry, extremes, means and plane geometry. The text and
// conversion half lives in function_string.cpp; both register here.
#include "functions/function_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "functions/function_families.h"
#include "functions/function_frame.h"
#include "functions/function_string.h"
#include "script/error_report.h"
#include "script/function_registry.h"
#include "script/random.h"

namespace {

using Real = long double;
// Pi is kept as a long double so that degree conversions multiply and divide in extended precision
// before narrowing to double.
constexpr Real kPi = std::numbers::pi_v<long double>;

// Within 0.0001 of an integer: that integer (halves to even).
double SnapToInteger(Real value) {
  // nearbyintl uses the current rounding mode, which defaults to nearest with halves to even; for
  // example 2.99995 rounds to 3, lies 0.00005 away and snaps to 3, while 2.9998 lies 0.0002 away
  // and stays.
  Real rounded = std::nearbyintl(value);
  return static_cast<double>(std::fabs(value - rounded) < 0.0001L ? rounded : value);
}

bool F_is_real(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // is_real and is_string test the stored kind, so a string made of digits is still not a real.
  SetResultBool(result, args[0].IsReal());
  return true;
}

bool F_is_string(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultBool(result, args[0].IsString());
  return true;
}

bool F_random(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // The draw is scaled by x in long double and narrowed only at the end.
  SetResultReal(result, static_cast<double>(static_cast<Real>(RandomReal()) * ArgReal(args, 0)));
  return true;
}

bool F_random_range(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  Real x1 = ArgReal(args, 0);
  Real x2 = ArgReal(args, 1);
  // The ends need not be ordered: with x1 greater than x2 the step is negative, and the result
  // runs from x1 down toward x2.
  SetResultReal(result, static_cast<double>(x1 + static_cast<Real>(RandomReal()) * (x2 - x1)));
  return true;
}

bool F_irandom(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // The argument is floored and 1 added before the 32-bit wrap; for example irandom(5.7) floors to
  // 5 and passes k = 6, and irandom(-1) passes 0.
  uint32_t k = static_cast<uint32_t>(FloorToInt64(ArgReal(args, 0)) + 1);
  SetResultReal(result, RandomBelowUnsigned(k));
  return true;
}

bool F_irandom_range(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Both ends are floored; for example irandom_range(2.5, 7.9) gives low 2, high 7 and k = 6,
  // while irandom_range(5, 2) gives -2, which wraps to 4294967294.
  int64_t low = FloorToInt64(ArgReal(args, 0));
  int64_t high = FloorToInt64(ArgReal(args, 1));
  // Unsigned arithmetic: the count wraps to 32 bits as the generator takes it.
  uint32_t k = static_cast<uint32_t>(static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1u);
  SetResultReal(result, static_cast<double>(low) + RandomBelowUnsigned(k));
  return true;
}

bool F_random_set_seed(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // The seed is rounded to 64 bits, and then only its low 32 bits are kept.
  SetRandomSeed(static_cast<uint32_t>(ArgInt64(args, 0)));
  return true;
}

bool F_random_get_seed(CInstance*, CInstance*, int, RValue*, RValue& result) {
  // The seed comes back read as signed 32 bits, so a seed of 3000000000 returns -1294967296.
  SetResultReal(result, static_cast<int32_t>(GetRandomSeed()));
  return true;
}

bool F_randomize(CInstance*, CInstance*, int, RValue*, RValue&) {
  RandomizeSeed();
  return true;
}

// ---- built-ins with a real form ----
// Each computes a real from its arguments' reals alone: its real form (see
// TRealFunction) is the computation, false where the handler reports an
// error, and the handler applies it to the arguments it was given.

// Stores the real form's value for the first count arguments' reals, or
// reports message where the form fails (the result is then left as it is).
bool ApplyRealForm(TRealFunction form, int count, const RValue* args, RValue& result, const char* message) {
  // The buffer is fixed in size, so count is clipped and a variable-count caller with more
  // arguments uses only the first kMaxCallArguments.
  double reals[kMaxCallArguments];
  count = std::min(count, kMaxCallArguments);
  for (int i = 0; i < count; ++i) reals[i] = ArgReal(args, i);
  double value = 0;
  // On failure the result is left untouched; the handler returns true either way.
  if (form(reals, count, value)) SetResultReal(result, value);
  else ShowRuntimeError(message, false);
  return true;
}

// A computed value that must stay within the range of a 64-bit real
// (overflow) and of its function (invalid).
bool Checked(Real value, double& out) {
  // The cast comes before the test, so a value that fits a long double but not a double becomes
  // infinite and fails, and a NaN fails too.
  out = static_cast<double>(value);
  return std::isfinite(out);
}

bool AbsOf(const double* a, int, double& out) {
  out = std::fabs(a[0]);
  return true;
}

bool RoundOf(const double* a, int, double& out) {
  out = static_cast<double>(RoundToInt64(a[0]));
  return true;
}

bool FloorOf(const double* a, int, double& out) {
  out = FloorToLow32(a[0]);
  return true;
}

bool CeilOf(const double* a, int, double& out) {
  out = CeilToLow32(a[0]);
  return true;
}

bool SignOf(const double* a, int, double& out) {
  const double x = a[0];
  // Any magnitude below 1e-13 counts as zero; the bound is inclusive on the negative side only, so
  // -1e-13 gives -1, 5e-14 gives 0 and 1e-13 gives 1.
  out = x <= -1e-13 ? -1.0 : (x < 1e-13 ? 0.0 : 1.0);
  return true;
}

bool FracOf(const double* a, int, double& out) {
  const Real x = a[0];
  // The fraction keeps the sign of x: -2.75 minus its truncation -2 gives -0.75.
  out = static_cast<double>(x - std::trunc(x));
  return true;
}

bool SqrtOf(const double* a, int, double& out) {
  const Real x = a[0];
  if (x < 0) return false;
  out = static_cast<double>(std::sqrt(x));
  return true;
}

bool SqrOf(const double* a, int, double& out) {
  const Real x = a[0];
  out = static_cast<double>(x * x);
  return true;
}

// Only overflow fails here; a large negative argument underflows to 0 and passes.
bool ExpOf(const double* a, int, double& out) { return Checked(std::exp(static_cast<Real>(a[0])), out); }

// Logarithms fail for 0 (division by zero) and negative numbers (invalid).
template <Real (*Log)(Real)>
bool LogarithmOf(const double* a, int, double& out) {
  const Real x = a[0];
  // The test x > 0 is false for NaN as well, so NaN fails along with 0 and negative numbers.
  return x > 0 && Checked(Log(x), out);
}

Real NaturalLog(Real x) { return std::log(x); }
Real BinaryLog(Real x) { return std::log2(x); }
Real DecimalLog(Real x) { return std::log10(x); }

bool SinOf(const double* a, int, double& out) {
  out = static_cast<double>(std::sin(static_cast<Real>(a[0])));
  return true;
}

bool CosOf(const double* a, int, double& out) {
  out = static_cast<double>(std::cos(static_cast<Real>(a[0])));
  return true;
}

bool TanOf(const double* a, int, double& out) {
  out = static_cast<double>(std::tan(static_cast<Real>(a[0])));
  return true;
}

bool ArcsinOf(const double* a, int, double& out) {
  const Real x = a[0];
  // The negated form rejects NaN as well as values outside [-1, 1].
  if (!(x >= -1 && x <= 1)) return false;
  out = static_cast<double>(std::asin(x));
  return true;
}

bool ArccosOf(const double* a, int, double& out) {
  const Real x = a[0];
  if (!(x >= -1 && x <= 1)) return false;
  out = static_cast<double>(std::acos(x));
  return true;
}

bool ArctanOf(const double* a, int, double& out) { return Checked(std::atan(static_cast<Real>(a[0])), out); }

bool Arctan2Of(const double* a, int, double& out) {
  return Checked(std::atan2(static_cast<Real>(a[0]), static_cast<Real>(a[1])), out);
}

bool DegtoradOf(const double* a, int, double& out) {
  out = static_cast<double>(a[0] * kPi / 180);
  return true;
}

bool RadtodegOf(const double* a, int, double& out) {
  out = static_cast<double>(a[0] * 180 / kPi);
  return true;
}

// x to a whole power by repeated squaring; a negative power divides 1 by it.
Real IntegerPower(Real x, int64_t n) {
  // PowerOf passes only |n| up to 2147483647, so negating n cannot overflow.
  uint64_t e = static_cast<uint64_t>(n < 0 ? -n : n);
  Real base = x;
  Real product = 1;
  // For n = 5 (binary 101): product becomes x and base x², then base x⁴, then product x·x⁴ = x⁵;
  // the final squaring is skipped because it could overflow with no use.
  while (e != 0) {
    if (e & 1u) product *= base;
    e >>= 1;
    if (e != 0) base *= base;
  }
  return n < 0 ? 1 / product : product;
}

bool PowerOf(const double* a, int, double& out) {
  const Real x = a[0];
  const Real n = a[1];
  // Whole exponents within 32-bit range take the exact path, which allows negative bases:
  // power(-2, 3) gives -8, power(0, 0) gives 1 and power(0, -2) fails.
  if (n == std::trunc(n) && std::fabs(n) <= 2147483647.0L) {
    if (n < 0 && x == 0) return false;
    return Checked(IntegerPower(x, static_cast<int64_t>(n)), out);
  }
  // With a fractional exponent, base 0 gives 0 and a negative base fails.
  if (x == 0) {
    out = 0.0;
    return true;
  }
  if (x < 0) return false;
  // For a positive base the power is 2^(n·log2 x); for example power(9, 0.5) gives 2^(0.5·3.1699…)
  // ≈ 3.
  return Checked(std::exp2(n * std::log2(x)), out);
}

bool LognOf(const double* a, int, double& out) {
  const Real n = a[0];
  const Real x = a[1];
  // A base of 1 is refused because log2 of 1 is 0 and would become the divisor; logn(2, 8) gives
  // 3/1 = 3.
  if (!(n > 0) || !(x > 0) || n == 1) return false;
  return Checked(std::log2(x) / std::log2(n), out);
}

// The extreme of reals as the general extreme finds it (equal values never
// replace); 0 for no arguments.
template <bool WantLarger>
bool ExtremeOf(const double* a, int argc, double& out) {
  // This is the real form registered for min, max, min3 and max3; their handlers use SetExtreme
  // instead, which also handles strings.
  out = argc > 0 ? a[0] : 0.0;
  for (int i = 1; i < argc; ++i) {
    if (WantLarger ? a[i] > out : a[i] < out) out = a[i];
  }
  return true;
}

bool MeanOf(const double* a, int argc, double& out) {
  if (argc <= 0) {
    out = 0.0;
    return true;
  }
  Real sum = 0;
  for (int i = 0; i < argc; ++i) sum += a[i];
  // The sum stays in long double until the division; mean(1, 2, 4) gives 7/3.
  out = static_cast<double>(sum / argc);
  return true;
}

bool PointDistanceOf(const double* a, int, double& out) {
  const Real dx = static_cast<Real>(a[2]) - a[0];
  const Real dy = static_cast<Real>(a[3]) - a[1];
  out = static_cast<double>(std::sqrt(dx * dx + dy * dy));
  return true;
}

bool PointDirectionOf(const double* a, int, double& out) {
  const Real dx = static_cast<Real>(a[2]) - a[0];
  const Real dy = static_cast<Real>(a[3]) - a[1];
  // A vertical pair is settled apart from atan2: a positive dy gives 270, a negative dy 90, and
  // equal points 0.
  if (dx == 0) {
    out = dy > 0 ? 270.0 : (dy < 0 ? 90.0 : 0.0);
    return true;
  }
  const Real angle = std::atan2(dy, dx) * 180 / kPi;
  // The angle is negated into 0–360 so that a growing y counts as downward: dx = 1, dy = 1 gives
  // atan2 45°, so the result is 315; dx = -1, dy = 0 gives 180.
  out = static_cast<double>(angle > 0 ? 360 - angle : -angle);
  return true;
}

bool LengthdirXOf(const double* a, int, double& out) {
  const Real angle = a[1] * kPi / 180;
  // Snapping clears trig noise: lengthdir_x(10, 90) multiplies 10 by cos(π/2), which is near zero,
  // and snaps to 0.
  out = SnapToInteger(a[0] * std::cos(angle));
  return true;
}

bool LengthdirYOf(const double* a, int, double& out) {
  const Real angle = a[1] * kPi / 180;
  // The sine is negated so that 90 points to smaller y: lengthdir_y(10, 90) gives -10.
  out = SnapToInteger(-a[0] * std::sin(angle));
  return true;
}

// The handler of a fixed-count built-in with a real form and, where the
// form can fail, the error it reports.
#define RUNNER_REAL_HANDLER(name, form, count, message)                            \
  bool name(CInstance*, CInstance*, int, RValue* args, RValue& result) {            \
    return ApplyRealForm(form, count, args, result, message);                       \
  }
// A nullptr message marks forms that never return false.
RUNNER_REAL_HANDLER(F_abs, AbsOf, 1, nullptr)
RUNNER_REAL_HANDLER(F_round, RoundOf, 1, nullptr)
RUNNER_REAL_HANDLER(F_floor, FloorOf, 1, nullptr)
RUNNER_REAL_HANDLER(F_ceil, CeilOf, 1, nullptr)
RUNNER_REAL_HANDLER(F_sign, SignOf, 1, nullptr)
RUNNER_REAL_HANDLER(F_frac, FracOf, 1, nullptr)
RUNNER_REAL_HANDLER(F_sqrt, SqrtOf, 1, "Cannot apply sqrt to negative number.")
RUNNER_REAL_HANDLER(F_sqr, SqrOf, 1, nullptr)
RUNNER_REAL_HANDLER(F_exp, ExpOf, 1, "Error in function exp().")
RUNNER_REAL_HANDLER(F_ln, LogarithmOf<NaturalLog>, 1, "Error in function ln().")
RUNNER_REAL_HANDLER(F_log2, LogarithmOf<BinaryLog>, 1, "Error in function log2().")
RUNNER_REAL_HANDLER(F_log10, LogarithmOf<DecimalLog>, 1, "Error in function log10().")
RUNNER_REAL_HANDLER(F_sin, SinOf, 1, nullptr)
RUNNER_REAL_HANDLER(F_cos, CosOf, 1, nullptr)
RUNNER_REAL_HANDLER(F_tan, TanOf, 1, nullptr)
RUNNER_REAL_HANDLER(F_arcsin, ArcsinOf, 1, "Error in function arcsin().")
RUNNER_REAL_HANDLER(F_arccos, ArccosOf, 1, "Error in function arccos().")
RUNNER_REAL_HANDLER(F_arctan, ArctanOf, 1, "Error in function arctan().")
RUNNER_REAL_HANDLER(F_arctan2, Arctan2Of, 2, "Error in function arctan2().")
RUNNER_REAL_HANDLER(F_degtorad, DegtoradOf, 1, nullptr)
RUNNER_REAL_HANDLER(F_radtodeg, RadtodegOf, 1, nullptr)
RUNNER_REAL_HANDLER(F_power, PowerOf, 2, "Error in function power().")
RUNNER_REAL_HANDLER(F_logn, LognOf, 2, "Error in function logn().")
RUNNER_REAL_HANDLER(F_point_distance, PointDistanceOf, 4, nullptr)
RUNNER_REAL_HANDLER(F_point_direction, PointDirectionOf, 4, nullptr)
RUNNER_REAL_HANDLER(F_lengthdir_x, LengthdirXOf, 2, nullptr)
RUNNER_REAL_HANDLER(F_lengthdir_y, LengthdirYOf, 2, nullptr)
#undef RUNNER_REAL_HANDLER

// Whether candidate replaces the current extreme: reals by their real part,
// strings by byte order; equal values never replace.
bool Replaces(const RValue& current, const RValue& candidate, bool want_larger) {
  // The kind of the current extreme decides how the two values are compared.
  if (current.IsReal()) {
    return want_larger ? candidate.real > current.real : candidate.real < current.real;
  }
  int order = candidate.Str().compare(current.Str());
  return want_larger ? order > 0 : order < 0;
}

void SetExtreme(int argc, const RValue* args, RValue& result, bool want_larger) {
  if (argc <= 0) {
    SetResultReal(result, 0.0);
    return;
  }
  // The first argument starts as the extreme, and only a strictly better value replaces it, so
  // max(2, 5, 5) keeps the first 5.
  RValue extreme = args[0];
  for (int i = 1; i < argc; ++i) {
    if (Replaces(extreme, args[i], want_larger)) extreme = args[i];
  }
  // The extreme is copied whole, so a string result comes back as a string.
  result = extreme;
}

bool F_min(CInstance*, CInstance*, int argc, RValue* args, RValue& result) {
  SetExtreme(argc, args, result, false);
  return true;
}

bool F_max(CInstance*, CInstance*, int argc, RValue* args, RValue& result) {
  SetExtreme(argc, args, result, true);
  return true;
}

bool F_min3(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // min3 and max3 always look at three arguments, whatever argc is.
  SetExtreme(3, args, result, false);
  return true;
}

bool F_max3(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetExtreme(3, args, result, true);
  return true;
}

bool F_mean(CInstance*, CInstance*, int argc, RValue* args, RValue& result) {
  // mean uses the real form directly and reads at most kMaxCallArguments arguments.
  return ApplyRealForm(MeanOf, argc, args, result, nullptr);
}

// The first of argc values (their reals given by real_at) with fewer than
// half of them below it and at least half not above it; -1 when none is.
template <class F>
int MedianIndex(int argc, F real_at) {
  // For 3, 1, 4, 2 (half = 2), the value 3 has 2 below it and fails, 1 has only 1 not above it and
  // fails, 4 fails, and 2 has 1 below and 2 not above, so it is picked: even counts give the lower
  // middle. The check costs argc² comparisons.
  const Real half = static_cast<Real>(argc) / 2;
  for (int i = 0; i < argc; ++i) {
    int less = 0;
    int not_more = 0;
    for (int j = 0; j < argc; ++j) {
      if (real_at(j) < real_at(i)) ++less;
      if (real_at(j) <= real_at(i)) ++not_more;
    }
    if (less < half && not_more >= half) return i;
  }
  return -1;
}

// The median value whole (a text it holds included); 0 for no arguments.
bool F_median(CInstance*, CInstance*, int argc, RValue* args, RValue& result) {
  if (argc <= 0) {
    SetResultReal(result, 0.0);
    return true;
  }
  // Ordering uses each argument's real field, whatever its kind.
  const int i = MedianIndex(argc, [&](int k) { return args[k].real; });
  if (i >= 0) result = args[i];
  return true;
}

// For reals; none is found only where a value is not a number, and the
// result stays the 0 a call starts from.
bool MedianOf(const double* a, int argc, double& out) {
  const int i = MedianIndex(argc, [&](int k) { return a[k]; });
  out = i >= 0 ? a[i] : 0.0;
  return true;
}

bool F_choose(CInstance*, CInstance*, int argc, RValue* args, RValue& result) {
  if (argc <= 0) {
    SetResultReal(result, 0.0);
    return true;
  }
  // The draw is used directly as the argument index; an empty call has already returned 0.
  int32_t pick = RandomBelowUnsigned(static_cast<uint32_t>(argc));
  result = args[pick];
  return true;
}

}  // namespace

void RegisterMathFunctions() {
  // Calls follow the family's fixed order; the fifth argument, where given, is the built-in's real
  // form.
  RegisterFunction("is_real", F_is_real, 1, "x");
  RegisterFunction("is_string", F_is_string, 1, "x");
  RegisterFunction("random", F_random, 1, "x");
  RegisterFunction("random_range", F_random_range, 2, "x1, x2");
  RegisterFunction("irandom", F_irandom, 1, "x");
  RegisterFunction("irandom_range", F_irandom_range, 2, "x1, x2");
  RegisterFunction("random_set_seed", F_random_set_seed, 1, "seed");
  RegisterFunction("random_get_seed", F_random_get_seed, 0, "");
  RegisterFunction("randomize", F_randomize, 0, "");
  RegisterFunction("abs", F_abs, 1, "x", AbsOf);
  RegisterFunction("round", F_round, 1, "x", RoundOf);
  RegisterFunction("floor", F_floor, 1, "x", FloorOf);
  RegisterFunction("ceil", F_ceil, 1, "x", CeilOf);
  RegisterFunction("sign", F_sign, 1, "x", SignOf);
  RegisterFunction("frac", F_frac, 1, "x", FracOf);
  RegisterFunction("sqrt", F_sqrt, 1, "x", SqrtOf);
  RegisterFunction("sqr", F_sqr, 1, "x", SqrOf);
  RegisterFunction("exp", F_exp, 1, "x", ExpOf);
  RegisterFunction("ln", F_ln, 1, "x", LogarithmOf<NaturalLog>);
  RegisterFunction("log2", F_log2, 1, "x", LogarithmOf<BinaryLog>);
  RegisterFunction("log10", F_log10, 1, "x", LogarithmOf<DecimalLog>);
  RegisterFunction("sin", F_sin, 1, "x", SinOf);
  RegisterFunction("cos", F_cos, 1, "x", CosOf);
  RegisterFunction("tan", F_tan, 1, "x", TanOf);
  RegisterFunction("arcsin", F_arcsin, 1, "x", ArcsinOf);
  RegisterFunction("arccos", F_arccos, 1, "x", ArccosOf);
  RegisterFunction("arctan", F_arctan, 1, "x", ArctanOf);
  RegisterFunction("arctan2", F_arctan2, 2, "y, x", Arctan2Of);
  RegisterFunction("degtorad", F_degtorad, 1, "x", DegtoradOf);
  RegisterFunction("radtodeg", F_radtodeg, 1, "x", RadtodegOf);
  RegisterFunction("power", F_power, 2, "x, n", PowerOf);
  RegisterFunction("logn", F_logn, 2, "n, x", LognOf);
  // A count of -1, paired with the "x1, x2, ..." text, marks the entries that take any number of
  // arguments.
  RegisterFunction("min", F_min, -1, "x1, x2, ...", ExtremeOf<false>);
  RegisterFunction("max", F_max, -1, "x1, x2, ...", ExtremeOf<true>);
  RegisterFunction("min3", F_min3, 3, "x1, x2, x3", ExtremeOf<false>);
  RegisterFunction("max3", F_max3, 3, "x1, x2, x3", ExtremeOf<true>);
  RegisterFunction("mean", F_mean, -1, "x1, x2, ...", MeanOf);
  RegisterFunction("median", F_median, -1, "x1, x2, ...", MedianOf);
  RegisterFunction("choose", F_choose, -1, "x1, x2, ...");
  // The string and conversion names register here, between choose and the geometry names, to keep
  // the family's order.
  RegisterStringFunctions();
  RegisterFunction("point_distance", F_point_distance, 4, "x1, y1, x2, y2", PointDistanceOf);
  RegisterFunction("point_direction", F_point_direction, 4, "x1, y1, x2, y2", PointDirectionOf);
  RegisterFunction("lengthdir_x", F_lengthdir_x, 2, "len, dir", LengthdirXOf);
  RegisterFunction("lengthdir_y", F_lengthdir_y, 2, "len, dir", LengthdirYOf);
}
