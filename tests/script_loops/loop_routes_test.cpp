// Counting loops over a local counter run a one-assignment body inline,
// keeping where they found its variables and array rows between rounds; the
// step budget sends the same loops through the general statements. Every
// program must end alike on both routes: the same values to the bit, the
// same elements made, the same error at the same place. Sums are checked
// against extended precision directly at the rounding edges, and the modulo
// by a constant whole divisor against the general operator.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/loading/game_settings.h"
#include "script/operators.h"
#include "script/variable_list.h"
#include "script/variables.h"
#include "tests/support/fixtures/lang_fixture.h"

namespace {

using langtest::LangTest;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double X87Sum(double a, double b) { return static_cast<double>(static_cast<long double>(a) + static_cast<long double>(b)); }

// A xorshift generator of 64-bit values from a seed: the random tests
// repeat exactly from run to run.
auto XorShift(uint64_t state) {
  return [state]() mutable {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
}

// Pairs whose double sum is inexact or sits at a rounding edge: halfway
// cases, ties that the 64-bit step rounds differently, cancellation, huge
// and tiny magnitudes, infinities.
std::vector<std::pair<double, double>> EdgePairs() {
  const double ulp1 = std::ldexp(1.0, -52);
  std::vector<std::pair<double, double>> pairs = {
      {1, std::ldexp(1.0, -53)},                             // a tie: to even
      {1, std::ldexp(1.0, -53) + std::ldexp(1.0, -105)},     // above the tie, but a tie after 64 bits
      {1, -std::ldexp(1.0, -54) - std::ldexp(1.0, -106)},
      {1 + ulp1, std::ldexp(1.0, -53)},                      // a tie: to even, upwards
      {1e16, 1},
      {1e16, 1.5},
      {1e16, 3},
      {9007199254740992.0, 1},
      {9007199254740992.0, -0.5},
      {0.1, 0.2},
      {0.1, -0.1},
      {-0.0, -0.0},
      {-0.0, 0.0},
      {1e308, 1e308},
      {-1e308, -1e308},
      {std::numeric_limits<double>::denorm_min(), 1},
      {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::denorm_min()},
      {std::numeric_limits<double>::infinity(), 1},
      {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()},
      {123456789.123, 0.000000001},
      // exponents 11 apart: the exact sum 2^64 + 2049 needs 65 bits, and
      // the 64-bit step makes it a double tie
      {18446744073709551616.0 - 4503599627370496.0, 4503599627370496.0 + 2049},
  };
  // b a power of two below a, nudged by an ulp each way: every distance
  // from exact sums to double and 64-bit ties.
  for (double a : {1.0, 1.5, 3.0, 1e16, 0.75, -2.0}) {
    for (int k = 48; k <= 70; ++k) {
      const double b = std::ldexp(1.0, -k) * std::fabs(a);
      for (double nudge : {-1.0, 0.0, 1.0}) {
        const double n = b + nudge * std::ldexp(b, -52);
        pairs.push_back({a, n});
        pairs.push_back({a, -n});
      }
    }
  }
  return pairs;
}

TEST(LoopArithmetic, SumsEqualTheExtendedSumAtTheRoundingEdges) {
  for (const auto& [a, b] : EdgePairs()) {
    for (const auto& [l, r] : {std::pair{a, b}, std::pair{b, a}}) {
      const double expected = X87Sum(l, r);
      for (const double got : {ExtendedSum(l, r), ExtendedSumOfFractions(l, r)}) {
        if (std::isnan(expected)) {
          EXPECT_TRUE(std::isnan(got)) << l << " + " << r;
          continue;
        }
        EXPECT_TRUE(SameBits(got, expected)) << std::hexfloat << l << " + " << r << ": " << got << " vs " << expected;
      }
    }
  }
}

// Sums and products of reals with random mantissas of every width (short
// ones give structured dropped bits, so many land near the halfway points
// after the 64-bit step) and random exponents, against the x87 operation.
TEST(LoopArithmetic, SumsAndProductsEqualTheExtendedOnesOnRandomReals) {
  auto next = XorShift(0x9E3779B97F4A7C15u);
  auto real = [&] {
    const int width = 1 + static_cast<int>(next() % 53);
    const uint64_t mantissa = (next() >> (64 - width)) | (uint64_t{1} << (width - 1));
    const int exponent = static_cast<int>(next() % 120) - 60;
    const double d = std::ldexp(static_cast<double>(mantissa), exponent - width);
    return (next() & 1) != 0 ? -d : d;
  };
  int wrong_sums = 0, wrong_products = 0;
  for (int i = 0; i < 300000; ++i) {
    const double l = real(), r = real();
    const double sum = X87Sum(l, r);
    if (!SameBits(ExtendedSum(l, r), sum) || !SameBits(ExtendedSumOfFractions(l, r), sum)) ++wrong_sums;
    const double product = static_cast<double>(static_cast<long double>(l) * static_cast<long double>(r));
    if (!SameBits(ExtendedProduct(l, r), product) || !SameBits(ExtendedProductOfFractions(l, r), product))
      ++wrong_products;
  }
  EXPECT_EQ(wrong_sums, 0);
  EXPECT_EQ(wrong_products, 0);
}

// The places where the quick tests decide: sums of operands whose exponents
// are 9 to 12 apart (either side of the widest gap taken as exact), with
// subnormals and near the top of the range; products of full mantissas (about
// one in a thousand has dropped bits near a halfway point, at either length
// of the mantissas' product) and of operands near the ends of the range.
TEST(LoopArithmetic, SumsAndProductsEqualTheExtendedOnesWhereTheQuickTestsDecide) {
  auto next = XorShift(0x2545F4914F6CDD1Du);
  // A real of the given exponent field (0: subnormal) and a random full
  // fraction and sign.
  auto real = [&](uint64_t field) {
    return std::bit_cast<double>((next() & 0x800FFFFFFFFFFFFFu) | (field << 52));
  };
  auto same = [](double a, double b) { return SameBits(a, b) || (std::isnan(a) && std::isnan(b)); };
  int wrong_sums = 0, wrong_products = 0;
  for (int i = 0; i < 1000000; ++i) {
    const uint64_t base = (i % 4 == 0) ? next() % 24 : (i % 4 == 1) ? 0x7F0 + next() % 15 : 0x3F0 + next() % 32;
    const uint64_t gap = 9 + next() % 4;
    const double l = real(base + gap), r = real(base);
    if (!same(ExtendedSum(l, r), X87Sum(l, r)) || !same(ExtendedSum(r, l), X87Sum(r, l))) ++wrong_sums;
    if (!same(ExtendedSumOfFractions(l, r), X87Sum(l, r)) || !same(ExtendedSumOfFractions(r, l), X87Sum(r, l)))
      ++wrong_sums;
    // Products whose exponent field would be near 0 (subnormal), near 1023
    // or near the top (overflow), from operands of any size, subnormal too.
    const int64_t a_field = static_cast<int64_t>(next() % 2047);
    const int64_t target = (i % 3 == 0) ? static_cast<int64_t>(next() % 160) - 80
                           : (i % 3 == 1) ? 1023 + static_cast<int64_t>(next() % 128) - 64
                                          : 2047 - static_cast<int64_t>(next() % 160) + 40;
    const int64_t b_field = std::clamp<int64_t>(target + 1023 - a_field, 0, 2046);
    const double a = real(static_cast<uint64_t>(a_field)), b = real(static_cast<uint64_t>(b_field));
    const double product = static_cast<double>(static_cast<long double>(a) * static_cast<long double>(b));
    if (!same(ExtendedProduct(a, b), product) || !same(ExtendedProductOfFractions(a, b), product)) ++wrong_products;
  }
  EXPECT_EQ(wrong_sums, 0);
  EXPECT_EQ(wrong_products, 0);
}

TEST(LoopArithmetic, ProductsEqualTheExtendedProductAtTheEdges) {
  const double tiny = std::numeric_limits<double>::denorm_min(), inf = std::numeric_limits<double>::infinity();
  const double ulp1 = std::ldexp(1.0, -52);
  const std::vector<std::pair<double, double>> pairs = {
      {1 + ulp1, 1 + ulp1},  {1 + ulp1, 1 - ulp1 / 2}, {0.1, 0.1},     {1e308, 10},  {1e-308, 1e-10},
      {tiny, 3.3},           {tiny, 1e300},            {-0.0, 5},      {inf, 0.5},   {inf, 0.0},
      {1.0 / 3, 3},          {0x1.fffffffffffffp0, 0x1.fffffffffffffp0}, {std::sqrt(2.0), std::sqrt(2.0)},
  };
  for (const auto& [l, r] : pairs) {
    const double expected = static_cast<double>(static_cast<long double>(l) * static_cast<long double>(r));
    for (const double got : {ExtendedProduct(l, r), ExtendedProductOfFractions(l, r)}) {
      EXPECT_TRUE(SameBits(got, expected) || (std::isnan(got) && std::isnan(expected))) << std::hexfloat << l << " * " << r;
    }
  }
}

// A constant the compiler takes as an exact factor gives the extended
// product as the bare double product, with any other real: full mantissas
// at every exponent, subnormals, overflow and underflow included. The
// widest such mantissa is 11 bits; 12 is not taken.
TEST(LoopArithmetic, ProductsByShortConstantsAreTheExtendedProducts) {
  auto next = XorShift(0x6A09E667F3BCC909u);
  EXPECT_TRUE(ProductByIsExact(2047));
  EXPECT_TRUE(ProductByIsExact(-0.5));
  EXPECT_TRUE(ProductByIsExact(0));
  EXPECT_FALSE(ProductByIsExact(4095));
  EXPECT_FALSE(ProductByIsExact(0.1));
  int wrong = 0, taken = 0;
  for (int i = 0; i < 300000; ++i) {
    const int width = 1 + static_cast<int>(next() % 12);
    const uint64_t mantissa = (next() >> (64 - width)) | (uint64_t{1} << (width - 1));
    const double c = std::ldexp(static_cast<double>(mantissa), static_cast<int>(next() % 40) - 20 - width);
    const double x = std::bit_cast<double>(next() & ~(uint64_t{0x7FF} << 52) | ((next() % 2047) << 52));
    if (!ProductByIsExact(c)) continue;
    ++taken;
    const double product = static_cast<double>(static_cast<long double>(c) * static_cast<long double>(x));
    if (!SameBits(c * x, product) || !SameBits(x * c, product)) ++wrong;
  }
  EXPECT_GT(taken, 200000);
  EXPECT_EQ(wrong, 0);
}

class LoopRouteTest : public LangTest {
 protected:
  struct REnd {
    langtest::RRun run;
    std::vector<RReadValue> values;
  };

  // Runs the program from empty variables, by the fast route (no budget) or
  // the general one (a budget too large to run out), and reads what it left.
  REnd RunOn(const std::string& source, bool general) {
    self_->variables.Clear();
    InitGlobalVariables();
    g_script.step_budget = general ? int64_t{1} << 40 : -1;
    REnd end{Run(source), {}};
    g_script.step_budget = -1;
    for (const char* name : {"s", "r", "n", "x"}) end.values.push_back(Var(name));
    for (int32_t i = 0; i < 14; ++i) end.values.push_back(Var("a", nullptr, i));
    for (int32_t row = 0; row < 6; ++row) {
      for (int32_t column = 0; column < 6; ++column) end.values.push_back(Var("b", nullptr, row * 32000 + column));
    }
    return end;
  }

  void ExpectSameEnd(const std::string& source) {
    SCOPED_TRACE(source);
    const REnd fast = RunOn(source, false);
    const REnd general = RunOn(source, true);
    ASSERT_EQ(fast.run.ok, general.run.ok) << fast.run.text << " / " << general.run.text;
    EXPECT_EQ(fast.run.text, general.run.text);
    EXPECT_TRUE(SameBits(fast.run.result.real, general.run.result.real));
    EXPECT_EQ(fast.run.result.Str(), general.run.result.Str());
    for (size_t i = 0; i < fast.values.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(fast.values[i].missing, general.values[i].missing);
      EXPECT_EQ(fast.values[i].IsString(), general.values[i].IsString());
      EXPECT_TRUE(SameBits(fast.values[i].real, general.values[i].real));
      EXPECT_EQ(fast.values[i].Str(), general.values[i].Str());
    }
  }
};

TEST_F(LoopRouteTest, LoopBodiesEndAsTheGeneralRouteDoes) {
  const char* programs[] = {
      // sums and plain assignments into variables, at rounding edges
      "var i; s = 0; for (i = 0; i < 50; i += 1) s += i * 0.1;",
      "var i; s = 10000000000000000; for (i = 0; i < 20; i += 1) s += 1.5;",
      "var i; s = 1; for (i = 0; i < 20; i += 1) s += 0.00000000000000011102230246251568;",
      "var i; s = 0; for (i = 0; i < 40; i += 1) s = i * i mod 7;",
      "var i, t; t = 0; for (i = 0; i < 9; i += 1) t += i / 3; s = t;",
      "var i, t; t = 100; for (i = 0; i < 9; i += 1) t = t - i * 0.3; s = t;",
      "var i; for (i = 0; i < 9; i += 1) x = (i - 3) * (i + 0.1); s = x;",
      "var i; for (i = 0; i < 9; i += 1) a[i] = (i mod 4 - 1.5) * -(i - 0.25);",
      "var i, t; t = 'x'; s = 0; for (i = 0; i < 3; i += 1) s = t + i;",
      "var i, t; s = 0; for (i = 0; i < 3; i += 1) s = (t + i) * 2;",
      "var i; n = 5; for (i = 0; i < n; i += 1) n = n - 0.5;",
      "var i; for (i = 0; i < 10; i += 1) i = i + 0.5; r = i;",
      "var i; n = 3; s = 0; for (i = 10; i >= n; i -= 1.5) s += i;",
      "var i; s = 0; for (i = 0; i <= 2.00000000000001; i += 1) s += 1;",
      // filling and summing arrays, elements made on the way
      "var i; for (i = 0; i < 14; i += 1) a[i] = i / 3; s = 0; for (i = 0; i < 14; i += 1) s += a[i];",
      "var i; a[5] = 1; for (i = 0; i < 14; i += 2) a[i] = i;",
      "var i; for (i = 13; i >= 0; i -= 1) a[i] = i * 0.7;",
      "a = 0; var i; for (i = 0; i < 13; i += 1) a[i + 1] = a[i] + 0.1;",
      "var i; for (i = 0; i < 7; i += 1) a[i] = 0; for (i = 0; i < 30; i += 1) a[i mod 7] += i * 0.3;",
      "var i, j; for (i = 0; i < 7; i += 1) a[i] = i; s = 0; j = 12; for (i = 0; i < 9; i += 1) s += a[j mod 5];",
      "var i; for (i = 0; i < 7; i += 1) a[i] = i; s = 0; for (i = -5; i < 5; i += 1) s += a[i mod 7];",
      "var i; for (i = 0; i < 7; i += 1) a[i] = i; s = 0; for (i = 0; i < 5; i += 0.5) s += a[i mod 7];",
      "var i; for (i = 0; i < 7; i += 1) a[i] = i; s = 0; for (i = 0; i < 5; i += 1) s += a[i mod -7];",
      "var i; s = 0; for (i = 0; i < 4; i += 1) s += b[i mod 3, 1];",
      "var i; for (i = 0; i < 5; i += 1) a[i] = i; a = 0.25; for (i = 1; i < 5; i += 1) a += a[i];",
      "var i; for (i = 0; i < 10; i += 1) a[i] = i; x = 0; for (i = 0; i < 10; i += 1) x = a[9 - i];",
      // two indices: the row held by another local, or by the counter
      "var i, j; for (i = 0; i < 4; i += 1) for (j = 0; j < 5; j += 1) b[i, j] = i * j + 0.1;"
      " s = 0; for (i = 0; i < 4; i += 1) for (j = 0; j < 5; j += 1) s += b[i, j];",
      "var i; for (i = 0; i < 5; i += 1) b[i, 2] = i; s = 0; for (i = 0; i < 5; i += 1) s += b[i, 2];",
      "var i; b[0, 1] = 1; for (i = 1; i < 6; i += 1) b[i, 1] = b[i - 1, 1] * 2;",
      "var i, j; j = 3; for (i = 0; i < 6; i += 1) b[j, i] = i; for (i = 5; i > 0; i -= 1) b[j, i] += b[j, i - 1];",
      // the row's local written by the body itself
      "var i, t; for (i = 0; i < 4; i += 1) b[1, i] = 2; for (i = 0; i < 4; i += 1) b[2, i] = 3;"
      " for (i = 0; i < 4; i += 1) b[3, i] = 1; t = 1; for (i = 0; i < 3; i += 1) t = b[t, i]; s = t;",
      "var i, t; t = 0; for (i = 0; i < 3; i += 1) t[t, i] = i + 1; s = t; x = t[1, 2];",
      // arrays of other lists
      "var i; for (i = 0; i < 5; i += 1) global.g[i] = i * 2; s = 0; for (i = 0; i < 5; i += 1) s += global.g[i];",
      "var i, t; for (i = 0; i < 5; i += 1) t[i] = i + 0.5; s = 0; for (i = 0; i < 5; i += 1) s += t[i];",
      "var i; globalvar a; for (i = 0; i < 5; i += 1) a[i] = i; s = 0; for (i = 0; i < 5; i += 1) s += a[i];",
      // indices that round (halves to even) or leave the range
      "var i; for (i = 0; i < 10; i += 1) a[i / 2] = i;",
      "var i; for (i = 0; i < 3; i += 0.5) a[i] = i;",
      "var i; for (i = 0; i < 14; i += 1) a[i] = i; s = 0; for (i = 0; i < 14; i += 1) s += a[i * 0.5];",
      "var i; for (i = 31995; i < 32005; i += 1) a[i] = 1;",
      "var i; for (i = 2; i > -3; i -= 1) a[i] = 1;",
      "var i; for (i = 0; i < 3; i += 1) s += a[i - 1];",
      // values the fast route declines: strings, missing variables and elements
      "var i; a[0] = 1; a[1] = 2; a[2] = 'x'; a[3] = 4; s = 0; for (i = 0; i < 4; i += 1) s += a[i];",
      "var i; a[0] = 1; a[1] = 2; a[2] = 'x'; a[3] = 4; for (i = 0; i < 4; i += 1) x = a[i];",
      "var i; s = 'a'; for (i = 0; i < 3; i += 1) s += i;",
      "var i; a[2] = 'x'; for (i = 0; i < 4; i += 1) a[i] = i;",
      "var i; a[2] = 'x'; for (i = 0; i < 4; i += 1) a[i] += i;",
      "var i; a[0] = 1; s = 0; for (i = 0; i < 5; i += 1) s += a[i];",
      "var i; for (i = 0; i < 5; i += 1) s += i;",
      "var i; for (i = 0; i < 5; i += 1) a[i] += i;",
      "var i; for (i = 0; i < 5; i += 1) x = nothing_here[i];",
      "var i; s = 0; for (i = 0; i < 5; i += 1) s += i mod (i - 2);",
  };
  for (bool zero : {false, true}) {
    g_settings.uninitialised_zero = zero;
    SCOPED_TRACE(zero ? "uninitialised variables are 0" : "uninitialised variables fail");
    for (const char* program : programs) ExpectSameEnd(program);
  }
}

// With a bound on the elements lists may make (the fuzzer's), a fill stops
// making elements at the same one on both routes.
TEST_F(LoopRouteTest, FillsKeepTheElementBound) {
  for (const char* program : {"var i; for (i = 0; i < 14; i += 1) a[i] = i;",
                              "var i, j; for (i = 0; i < 6; i += 1) for (j = 0; j < 6; j += 1) b[i, j] = i + j;"}) {
    for (int64_t bound : {0, 1, 5, 12}) {
      SCOPED_TRACE(bound);
      g_script.element_budget = bound;
      const REnd fast = RunOn(program, false);
      g_script.element_budget = bound;
      const REnd general = RunOn(program, true);
      g_script.element_budget = -1;
      for (size_t i = 0; i < fast.values.size(); ++i) {
        EXPECT_EQ(fast.values[i].missing, general.values[i].missing) << program << " value " << i;
        EXPECT_TRUE(SameBits(fast.values[i].real, general.values[i].real)) << program << " value " << i;
      }
    }
  }
}

// A constant whole divisor has a route of its own; it must give the general
// operator's value to the bit (the sign of a zero included) for whole,
// fractional, huge and negative left sides.
TEST_F(LoopRouteTest, ModuloByAConstantMatchesTheGeneralOperator) {
  const char* lefts[] = {"0", "-0", "7", "-7", "14", "-14", "31999", "2147483647", "-2147483648", "2147483648",
                         "1000000000000000", "-1000000000000000", "7.5", "-7.5", "0.25", "0.0000001"};
  const char* divisors[] = {"7", "-7", "1", "2", "-2", "32000", "2147483647", "-2147483648"};
  for (const char* l : lefts) {
    for (const char* d : divisors) {
      const std::string source = std::string("var v; v = ") + l + "; x = v mod " + d + "; r = test_record(v) mod " + d + ";";
      SCOPED_TRACE(source);
      Exec(source);
      EXPECT_TRUE(SameBits(Real("x"), Real("r"))) << Real("x") << " vs " << Real("r");
    }
  }
}

}  // namespace
