// The math family: kind tests, random numbers, rounding, powers and
// logarithms, trigonometry, extremes, means and plane geometry. The text and
// conversion half lives in function_string.cpp; both register here.
#include "functions/function_math.h"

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
constexpr Real kPi = std::numbers::pi_v<long double>;

// Stores a computed value, or reports the message when the computation left
// the range of a 64-bit real (overflow) or of its function (invalid).
void SetCheckedResult(RValue& result, Real value, const char* message) {
  double stored = static_cast<double>(value);
  if (!std::isfinite(stored)) {
    ShowRuntimeError(message, false);
    return;
  }
  SetResultReal(result, stored);
}

// Within 0.0001 of an integer: that integer (halves to even).
double SnapToInteger(Real value) {
  Real rounded = std::nearbyintl(value);
  return static_cast<double>(std::fabs(value - rounded) < 0.0001L ? rounded : value);
}

bool F_is_real(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultBool(result, args[0].IsReal());
  return true;
}

bool F_is_string(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultBool(result, args[0].IsString());
  return true;
}

bool F_random(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, static_cast<double>(static_cast<Real>(RandomReal()) * ArgReal(args, 0)));
  return true;
}

bool F_random_range(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  Real x1 = ArgReal(args, 0);
  Real x2 = ArgReal(args, 1);
  SetResultReal(result, static_cast<double>(x1 + static_cast<Real>(RandomReal()) * (x2 - x1)));
  return true;
}

bool F_irandom(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  uint32_t k = static_cast<uint32_t>(FloorToInt64(ArgReal(args, 0)) + 1);
  SetResultReal(result, RandomBelowUnsigned(k));
  return true;
}

bool F_irandom_range(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  int64_t low = FloorToInt64(ArgReal(args, 0));
  int64_t high = FloorToInt64(ArgReal(args, 1));
  // Unsigned arithmetic: the count wraps to 32 bits as the generator takes it.
  uint32_t k = static_cast<uint32_t>(static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1u);
  SetResultReal(result, static_cast<double>(low) + RandomBelowUnsigned(k));
  return true;
}

bool F_random_set_seed(CInstance*, CInstance*, int, RValue* args, RValue&) {
  SetRandomSeed(static_cast<uint32_t>(ArgInt64(args, 0)));
  return true;
}

bool F_random_get_seed(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultReal(result, static_cast<int32_t>(GetRandomSeed()));
  return true;
}

bool F_randomize(CInstance*, CInstance*, int, RValue*, RValue&) {
  RandomizeSeed();
  return true;
}

bool F_abs(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, std::fabs(ArgReal(args, 0)));
  return true;
}

bool F_round(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, static_cast<double>(ArgInt64(args, 0)));
  return true;
}

bool F_floor(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, FloorToLow32(ArgReal(args, 0)));
  return true;
}

bool F_ceil(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, CeilToLow32(ArgReal(args, 0)));
  return true;
}

bool F_sign(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  double x = ArgReal(args, 0);
  SetResultReal(result, x <= -1e-13 ? -1.0 : (x < 1e-13 ? 0.0 : 1.0));
  return true;
}

bool F_frac(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  Real x = ArgReal(args, 0);
  SetResultReal(result, static_cast<double>(x - std::trunc(x)));
  return true;
}

bool F_sqrt(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  Real x = ArgReal(args, 0);
  if (x < 0) {
    ShowRuntimeError("Cannot apply sqrt to negative number.", false);
    return true;
  }
  SetResultReal(result, static_cast<double>(std::sqrt(x)));
  return true;
}

bool F_sqr(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  Real x = ArgReal(args, 0);
  SetResultReal(result, static_cast<double>(x * x));
  return true;
}

bool F_exp(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetCheckedResult(result, std::exp(static_cast<Real>(ArgReal(args, 0))), "Error in function exp().");
  return true;
}

// Logarithms fail for 0 (division by zero) and negative numbers (invalid).
template <Real (*Log)(Real)>
void SetLogarithm(RValue& result, Real x, const char* message) {
  if (!(x > 0)) {
    ShowRuntimeError(message, false);
    return;
  }
  SetCheckedResult(result, Log(x), message);
}

Real NaturalLog(Real x) { return std::log(x); }
Real BinaryLog(Real x) { return std::log2(x); }
Real DecimalLog(Real x) { return std::log10(x); }

bool F_ln(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetLogarithm<NaturalLog>(result, ArgReal(args, 0), "Error in function ln().");
  return true;
}

bool F_log2(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetLogarithm<BinaryLog>(result, ArgReal(args, 0), "Error in function log2().");
  return true;
}

bool F_log10(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetLogarithm<DecimalLog>(result, ArgReal(args, 0), "Error in function log10().");
  return true;
}

bool F_sin(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, static_cast<double>(std::sin(static_cast<Real>(ArgReal(args, 0)))));
  return true;
}

bool F_cos(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, static_cast<double>(std::cos(static_cast<Real>(ArgReal(args, 0)))));
  return true;
}

bool F_tan(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, static_cast<double>(std::tan(static_cast<Real>(ArgReal(args, 0)))));
  return true;
}

bool F_arcsin(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  Real x = ArgReal(args, 0);
  if (!(x >= -1 && x <= 1)) {
    ShowRuntimeError("Error in function arcsin().", false);
    return true;
  }
  SetResultReal(result, static_cast<double>(std::asin(x)));
  return true;
}

bool F_arccos(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  Real x = ArgReal(args, 0);
  if (!(x >= -1 && x <= 1)) {
    ShowRuntimeError("Error in function arccos().", false);
    return true;
  }
  SetResultReal(result, static_cast<double>(std::acos(x)));
  return true;
}

bool F_arctan(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetCheckedResult(result, std::atan(static_cast<Real>(ArgReal(args, 0))), "Error in function arctan().");
  return true;
}

bool F_arctan2(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  Real y = ArgReal(args, 0);
  Real x = ArgReal(args, 1);
  SetCheckedResult(result, std::atan2(y, x), "Error in function arctan2().");
  return true;
}

bool F_degtorad(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, static_cast<double>(ArgReal(args, 0) * kPi / 180));
  return true;
}

bool F_radtodeg(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, static_cast<double>(ArgReal(args, 0) * 180 / kPi));
  return true;
}

// x to a whole power by repeated squaring; a negative power divides 1 by it.
Real IntegerPower(Real x, int64_t n) {
  uint64_t e = static_cast<uint64_t>(n < 0 ? -n : n);
  Real base = x;
  Real product = 1;
  while (e != 0) {
    if (e & 1u) product *= base;
    e >>= 1;
    if (e != 0) base *= base;
  }
  return n < 0 ? 1 / product : product;
}

bool F_power(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const char* message = "Error in function power().";
  Real x = ArgReal(args, 0);
  Real n = ArgReal(args, 1);
  if (n == std::trunc(n) && std::fabs(n) <= 2147483647.0L) {
    if (n < 0 && x == 0) {
      ShowRuntimeError(message, false);
      return true;
    }
    SetCheckedResult(result, IntegerPower(x, static_cast<int64_t>(n)), message);
    return true;
  }
  if (x == 0) {
    SetResultReal(result, 0.0);
    return true;
  }
  if (x < 0) {
    ShowRuntimeError(message, false);
    return true;
  }
  SetCheckedResult(result, std::exp2(n * std::log2(x)), message);
  return true;
}

bool F_logn(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const char* message = "Error in function logn().";
  Real n = ArgReal(args, 0);
  Real x = ArgReal(args, 1);
  if (!(n > 0) || !(x > 0) || n == 1) {
    ShowRuntimeError(message, false);
    return true;
  }
  SetCheckedResult(result, std::log2(x) / std::log2(n), message);
  return true;
}

// Whether candidate replaces the current extreme: reals by their real part,
// strings by byte order; equal values never replace.
bool Replaces(const RValue& current, const RValue& candidate, bool want_larger) {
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
  RValue extreme = args[0];
  for (int i = 1; i < argc; ++i) {
    if (Replaces(extreme, args[i], want_larger)) extreme = args[i];
  }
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
  SetExtreme(3, args, result, false);
  return true;
}

bool F_max3(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetExtreme(3, args, result, true);
  return true;
}

bool F_mean(CInstance*, CInstance*, int argc, RValue* args, RValue& result) {
  if (argc <= 0) {
    SetResultReal(result, 0.0);
    return true;
  }
  Real sum = 0;
  for (int i = 0; i < argc; ++i) sum += args[i].real;
  SetResultReal(result, static_cast<double>(sum / argc));
  return true;
}

bool F_median(CInstance*, CInstance*, int argc, RValue* args, RValue& result) {
  if (argc <= 0) {
    SetResultReal(result, 0.0);
    return true;
  }
  Real half = static_cast<Real>(argc) / 2;
  for (int i = 0; i < argc; ++i) {
    int less = 0;
    int not_more = 0;
    for (int j = 0; j < argc; ++j) {
      if (args[j].real < args[i].real) ++less;
      if (args[j].real <= args[i].real) ++not_more;
    }
    if (less < half && not_more >= half) {
      result = args[i];
      return true;
    }
  }
  return true;
}

bool F_choose(CInstance*, CInstance*, int argc, RValue* args, RValue& result) {
  if (argc <= 0) {
    SetResultReal(result, 0.0);
    return true;
  }
  int32_t pick = RandomBelowUnsigned(static_cast<uint32_t>(argc));
  result = args[pick];
  return true;
}

bool F_point_distance(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  Real dx = static_cast<Real>(ArgReal(args, 2)) - ArgReal(args, 0);
  Real dy = static_cast<Real>(ArgReal(args, 3)) - ArgReal(args, 1);
  SetResultReal(result, static_cast<double>(std::sqrt(dx * dx + dy * dy)));
  return true;
}

bool F_point_direction(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  Real dx = static_cast<Real>(ArgReal(args, 2)) - ArgReal(args, 0);
  Real dy = static_cast<Real>(ArgReal(args, 3)) - ArgReal(args, 1);
  if (dx == 0) {
    SetResultReal(result, dy > 0 ? 270.0 : (dy < 0 ? 90.0 : 0.0));
    return true;
  }
  Real a = std::atan2(dy, dx) * 180 / kPi;
  SetResultReal(result, static_cast<double>(a > 0 ? 360 - a : -a));
  return true;
}

bool F_lengthdir_x(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  Real angle = ArgReal(args, 1) * kPi / 180;
  SetResultReal(result, SnapToInteger(ArgReal(args, 0) * std::cos(angle)));
  return true;
}

bool F_lengthdir_y(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  Real angle = ArgReal(args, 1) * kPi / 180;
  SetResultReal(result, SnapToInteger(-ArgReal(args, 0) * std::sin(angle)));
  return true;
}

}  // namespace

void RegisterMathFunctions() {
  RegisterFunction("is_real", F_is_real, 1);
  RegisterFunction("is_string", F_is_string, 1);
  RegisterFunction("random", F_random, 1);
  RegisterFunction("random_range", F_random_range, 2);
  RegisterFunction("irandom", F_irandom, 1);
  RegisterFunction("irandom_range", F_irandom_range, 2);
  RegisterFunction("random_set_seed", F_random_set_seed, 1);
  RegisterFunction("random_get_seed", F_random_get_seed, 0);
  RegisterFunction("randomize", F_randomize, 0);
  RegisterFunction("abs", F_abs, 1);
  RegisterFunction("round", F_round, 1);
  RegisterFunction("floor", F_floor, 1);
  RegisterFunction("ceil", F_ceil, 1);
  RegisterFunction("sign", F_sign, 1);
  RegisterFunction("frac", F_frac, 1);
  RegisterFunction("sqrt", F_sqrt, 1);
  RegisterFunction("sqr", F_sqr, 1);
  RegisterFunction("exp", F_exp, 1);
  RegisterFunction("ln", F_ln, 1);
  RegisterFunction("log2", F_log2, 1);
  RegisterFunction("log10", F_log10, 1);
  RegisterFunction("sin", F_sin, 1);
  RegisterFunction("cos", F_cos, 1);
  RegisterFunction("tan", F_tan, 1);
  RegisterFunction("arcsin", F_arcsin, 1);
  RegisterFunction("arccos", F_arccos, 1);
  RegisterFunction("arctan", F_arctan, 1);
  RegisterFunction("arctan2", F_arctan2, 2);
  RegisterFunction("degtorad", F_degtorad, 1);
  RegisterFunction("radtodeg", F_radtodeg, 1);
  RegisterFunction("power", F_power, 2);
  RegisterFunction("logn", F_logn, 2);
  RegisterFunction("min", F_min, -1);
  RegisterFunction("max", F_max, -1);
  RegisterFunction("min3", F_min3, 3);
  RegisterFunction("max3", F_max3, 3);
  RegisterFunction("mean", F_mean, -1);
  RegisterFunction("median", F_median, -1);
  RegisterFunction("choose", F_choose, -1);
  RegisterStringFunctions();
  RegisterFunction("point_distance", F_point_distance, 4);
  RegisterFunction("point_direction", F_point_direction, 4);
  RegisterFunction("lengthdir_x", F_lengthdir_x, 2);
  RegisterFunction("lengthdir_y", F_lengthdir_y, 2);
}
