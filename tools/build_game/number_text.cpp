#include "tools/build_game/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "script/name_resolver.h"
#include "script/operators.h"
#include "script/value.h"

namespace {

constexpr double kTwoTo52 = 4503599627370496.0;

std::string Digits(double whole) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// left op right as the language computes it.
bool Computes(double left, int32_t op, double right, double expected) {
  RValue l(left);
  return ApplyBinaryOperator(nullptr, 0, op, l, RValue(right)) && l.real == expected;
}

// a (positive) as digits times or over a power of ten: the shortest decimal
// digits D and exponent E with a = D * 10^E, used when D and 10^|E| are whole
// numbers the reader takes exactly and the language's one operation gives a.
bool DecimalQuotient(double a, std::string& out) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::scientific);
  if (error != std::errc()) return false;
  const std::string text(buffer, end);
  const size_t e = text.find('e');
  std::string digits;
  for (size_t i = 0; i < e; ++i)
    if (text[i] != '.') digits += text[i];
  const int exponent = std::atoi(text.c_str() + e + 1) - int(digits.size() - 1);
  const double d = ConvertNumberText(digits);
  if (d >= 9007199254740992.0 || exponent == 0 || exponent < -22 || exponent > 22) return false;
  const std::string power = "1" + std::string(size_t(std::abs(exponent)), '0');
  const double p = ConvertNumberText(power);
  const int32_t op = exponent < 0 ? kOpDivide : kOpTimes;
  if (!Computes(d, op, p, a)) return false;
  out = "(" + digits + (exponent < 0 ? " / " : " * ") + power + ")";
  return true;
}

// a (positive) as an odd whole number below 2^53 times or over powers of two
// of at most 2^52: every step is exact.
std::string BinaryQuotient(double a) {
  int exponent = 0;
  double m = std::frexp(a, &exponent);  // a = m * 2^exponent, 0.5 <= m < 1
  m = std::ldexp(m, 53);
  exponent -= 53;
  while (exponent < 0 && std::fmod(m, 2) == 0) m /= 2, ++exponent;
  std::string out = "(" + Digits(m);
  const char* op = exponent < 0 ? " / " : " * ";
  for (int left = std::abs(exponent); left > 0; left -= 52)
    out += op + Digits(left >= 52 ? kTwoTo52 : std::ldexp(1.0, left));
  return out + ")";
}

}  // namespace

std::string ExactNumberText(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  const bool negative = std::signbit(value);
  const double a = std::fabs(value);
  std::string text;
  char buffer[48];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::fixed);
  if (error == std::errc() && ConvertNumberText(std::string_view(buffer, size_t(end - buffer))) == a)
    text.assign(buffer, end);
  else if (!DecimalQuotient(a, text))
    text = BinaryQuotient(a);
  return negative ? "-" + text : text;
}
