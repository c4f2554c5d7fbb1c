// The interpreter's specialised routes (pre-resolved handlers, slot hints,
// locals in slots, in-place assignment, the argument arrays scripts run on,
// the double routes of the extended-precision operators, the integer
// modulo and quotient) must give exactly what the general routes give.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/stream.h"
#include "script/operators.h"
#include "script/script_table.h"
#include "tests/support/fixtures/lang_fixture.h"
#include "tests/support/section_writers.h"

using langtest::LangTest;

namespace {

// argumentN as the runtime registers it, writable, but with a getter the
// direct reads must not use.
template <int N>
void RegisterArgumentName() {
  const std::string name = "argument" + std::to_string(N);
  if (FindBuiltinVariable(name) >= 0) return;
  RegisterVariable(name, [](CInstance*, int32_t, RValue& v) { v.SetString("getter ignored"); return true; },
                   [](CInstance*, int32_t, const RValue& v) { g_script.arguments[N] = v; return true; }, true);
}

// test_argument[i] reads and writes g_script.arguments[i]; test_kinds(...) gives
// the kinds of its arguments as digits; test_real_only sets only the real of
// the value it is read into, as a careless accessor might.
void RegisterFastPathNames() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterVariable("test_argument", [](CInstance*, int32_t i, RValue& v) { v = g_script.arguments[i]; return true; },
                   [](CInstance*, int32_t i, const RValue& v) { g_script.arguments[i] = v; return true; }, true);
  // argument0..15 as the runtime registers them; argument16 is an unrelated
  // built-in that must keep its own getter.
  RegisterArgumentName<0>();
  RegisterArgumentName<1>();
  RegisterArgumentName<15>();
  if (FindBuiltinVariable("argument16") < 0)
    RegisterVariable("argument16", [](CInstance*, int32_t, RValue& v) { v = RValue(7.0); return true; }, nullptr,
                     false);
  RegisterVariable("test_real_only", [](CInstance*, int32_t, RValue& v) { v.real = 3; return true; }, nullptr, false);
  RegisterFunction("test_poke", [](CInstance*, CInstance*, int, RValue* args, RValue&) {
    g_script.arguments[static_cast<int>(args[0].real)] = args[1];
    return true;
  }, 2);
  // test_keep(v) keeps a copy of v, as a data structure keeps what is
  // added to it; test_kept() gives it back.
  static RValue kept;
  RegisterFunction("test_keep", [](CInstance*, CInstance*, int, RValue* args, RValue&) {
    kept = args[0];
    return true;
  }, 1);
  RegisterFunction("test_kept", [](CInstance*, CInstance*, int, RValue*, RValue& result) {
    result = kept;
    return true;
  }, 0);
  RegisterFunction("test_kinds", [](CInstance*, CInstance*, int argc, RValue* args, RValue& result) {
    std::string kinds;
    for (int i = 0; i < argc; ++i) kinds += static_cast<char>('0' + (args[i].IsString() ? 1 : 0));
    result.SetString(kinds);
    return true;
  }, -1);
}

class FastPathTest : public LangTest {
 protected:
  void SetUp() override {
    RegisterFastPathNames();
    LangTest::SetUp();
    for (int i = 0; i < kScriptArgumentCount; ++i) g_script.arguments[i] = RValue(0.0);
  }
  void TearDown() override {
    FreeScripts();
    for (int i = 0; i < kScriptArgumentCount; ++i) g_script.arguments[i] = RValue(0.0);
    LangTest::TearDown();
  }
  // Loads and compiles scripts given as (name, source).
  void LoadScriptTable(const std::vector<std::pair<std::string, std::string>>& scripts) {
    CStream section;
    WriteScriptSources(section, scripts);
    ASSERT_TRUE(LoadScripts(section));
    ASSERT_TRUE(CompileScripts()) << g_errors.code_error_text;
  }
};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The truncation as the library's rounding functions give it.
long double LibraryTruncation(long double q) { return q > 0 ? floorl(q) : ceill(q); }

bool SameExtendedBits(long double a, long double b) {
  return a == b ? std::signbit(a) == std::signbit(b) : (std::isnan(a) && std::isnan(b));
}

TEST(RealOperators, DivAndModuloOfWholeNumbersMatchTheExtendedQuotient) {
  // Zero quotients of either sign, the int32 limits and their neighbours,
  // -1 (whose quotient of -2^31 leaves 32 bits), and values beyond the
  // whole-number route: fractions, past the int32 range, tiny, infinite.
  const double values[] = {0.0, -0.0, 1, -1, 2, -2, 3, 7, -7, 31999, 65536, -65537, 2147483647.0, 2147483646.0,
                           -2147483648.0, -2147483647.0, 2147483648.0, -2147483649.0, 1e15, -1e15, 0.5, 7.5,
                           -7.5, 1e-300, 123456789, -987654321, HUGE_VAL, -HUGE_VAL};
  for (double l : values) {
    for (double r : values) {
      if (r == 0) continue;
      const long double t = LibraryTruncation(static_cast<long double>(l) / static_cast<long double>(r));
      double got = 0;
      ASSERT_TRUE(ApplyRealBinary<kOpDiv>(l, r, got));
      const double quotient = static_cast<double>(t);
      EXPECT_TRUE(SameBits(got, quotient) || (std::isnan(got) && std::isnan(quotient)))
          << l << " div " << r << ": " << got << " vs " << quotient;
      const double remainder = static_cast<double>(static_cast<long double>(l) - t * r);
      ASSERT_TRUE(ApplyRealBinary<kOpMod>(l, r, got));
      EXPECT_TRUE(SameBits(got, remainder) || (std::isnan(got) && std::isnan(remainder)))
          << l << " mod " << r << ": " << got << " vs " << remainder;
    }
  }
  double untouched = 5;
  EXPECT_FALSE(ApplyRealBinary<kOpMod>(1, 0, untouched));
  EXPECT_FALSE(ApplyRealBinary<kOpDiv>(-7, -0.0, untouched));
  EXPECT_FALSE(ApplyRealBinary<kOpDivide>(1, 0, untouched));
  EXPECT_EQ(untouched, 5);
}

TEST(RealOperators, TruncationMatchesTheLibraryRounding) {
  // Halves (which the rounding inside goes to even), just below and above
  // whole numbers, both sides of 2^63 (where every extended real is whole),
  // and values that are not finite.
  const long double two63 = 0x1p63L;
  std::vector<long double> values = {0.0L, 0.25L, 0.5L, 1.5L, 2.5L, 3.0L, 1e-4000L, 0.9999999999999999999L,
                                     123456789.5L, two63, two63 * 2, 1e4000L, HUGE_VALL,
                                     std::numeric_limits<long double>::quiet_NaN()};
  for (long double v : {1.0L, 2.0L, 0x1p31L, 0x1p52L, 0x1p53L, 0x1p62L, two63}) {
    values.push_back(std::nextafter(v, 0.0L));
    values.push_back(std::nextafter(v, HUGE_VALL));
  }
  values.push_back(two63 - 0.5L);  // a tie whose rounding reaches 2^64
  for (long double v : values) {
    for (long double x : {v, -v}) {
      EXPECT_TRUE(SameExtendedBits(TruncateExtended(x), LibraryTruncation(x))) << static_cast<double>(x);
    }
  }
}

// The extended-precision reference: the operation in long double, rounded
// once to double.
double ReferenceOperator(int32_t op, double l, double r) {
  const long double L = l, R = r, d = L - R;
  switch (op) {
    case kOpPlus: return static_cast<double>(L + R);
    case kOpMinus: return static_cast<double>(L - R);
    case kOpTimes: return static_cast<double>(L * R);
    case kOpLess: return d < -kCompareEpsilon;
    case kOpLessEqual: return d <= kCompareEpsilon;
    case kOpEqual: return d > -kCompareEpsilon && d < kCompareEpsilon;
    case kOpNotEqual: return d < -kCompareEpsilon || d > kCompareEpsilon;
    case kOpGreaterEqual: return d >= -kCompareEpsilon;
    default: return d > kCompareEpsilon;
  }
}

TEST(RealOperators, DoubleRoutesGiveTheExtendedResultsBitForBit) {
  // Whole numbers, fractions, values one epsilon apart, double-rounding
  // traps (1 + 2^-53 + 2^-64 rounds to 1 through 64 bits, up when direct),
  // wide mantissas, huge, tiny and subnormal values, infinities, zeros.
  std::vector<double> values = {0.0, -0.0, 1, -1, 2, 3, 7, 1000000, 0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3,
                                1e-13, 9.9e-14, 1.0000000000001e-13, 1 + 1e-13, 1 - 1e-13, 1 + 2e-13,
                                std::ldexp(1.0, -53) + std::ldexp(1.0, -64), 1 + std::ldexp(1.0, -52),
                                std::ldexp(1.0, 53), std::ldexp(1.0, 53) + 2, 1.5, 1e300, -1e300, 1e-300,
                                4.9e-324, 2.2250738585072014e-308, HUGE_VAL, -HUGE_VAL,
                                std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0), 123456789.123456789};
  uint64_t seed = 12345;
  for (int i = 0; i < 400; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    double v = std::ldexp(static_cast<double>(seed >> 11), -53 + static_cast<int>(seed % 40) - 20);
    values.push_back((seed & 1) ? -v : v);
    values.push_back(std::nextafter(values[static_cast<size_t>(i) % 36], v));
  }
  for (double l : values) {
    for (double r : values) {
      double got[10] = {};
      ApplyRealBinary<kOpPlus>(l, r, got[0]);
      ApplyRealBinary<kOpMinus>(l, r, got[1]);
      ApplyRealBinary<kOpTimes>(l, r, got[2]);
      ApplyRealBinary<kOpLess>(l, r, got[3]);
      ApplyRealBinary<kOpLessEqual>(l, r, got[4]);
      ApplyRealBinary<kOpEqual>(l, r, got[5]);
      ApplyRealBinary<kOpNotEqual>(l, r, got[6]);
      ApplyRealBinary<kOpGreaterEqual>(l, r, got[7]);
      ApplyRealBinary<kOpGreater>(l, r, got[8]);
      const int32_t ops[] = {kOpPlus, kOpMinus, kOpTimes, kOpLess, kOpLessEqual, kOpEqual, kOpNotEqual,
                             kOpGreaterEqual, kOpGreater};
      for (int k = 0; k < 9; ++k) {
        const double want = ReferenceOperator(ops[k], l, r);
        ASSERT_TRUE(SameBits(got[k], want) || (std::isnan(got[k]) && std::isnan(want)))
            << "op " << ops[k] << " on " << l << ", " << r << ": " << got[k] << " vs " << want;
      }
    }
  }
  // The trap itself: through 64 bits the tie goes to even, 1.
  double sum = 0;
  ApplyRealBinary<kOpPlus>(1.0, std::ldexp(1.0, -53) + std::ldexp(1.0, -64), sum);
  EXPECT_EQ(sum, 1.0);
}

TEST_F(FastPathTest, ScriptArgumentsAreSetPaddedAndRestored) {
  LoadScriptTable({
      {"echo", "return test_argument[0] + test_argument[1] * 10 + test_argument[2] * 100 + test_argument[3];"},
      {"shadow", "test_argument[0] = 99; test_argument[15] = 'x'; return test_argument[14];"},
      {"fact", "if (test_argument[0] <= 1) return 1; return test_argument[0] * fact(test_argument[0] - 1);"},
  });
  for (int i = 0; i < kScriptArgumentCount; ++i) g_script.arguments[i] = RValue(static_cast<double>(1000 + i));
  RValue args[3] = {RValue(1.0), RValue(2.0), RValue(3.0)};
  RValue result;
  ASSERT_TRUE(RunScript(0, self_, self_, 3, args, result)) << g_errors.code_error_text;
  EXPECT_EQ(result.real, 321) << "argument 3 reads 0 inside";
  for (int i = 0; i < kScriptArgumentCount; ++i) EXPECT_EQ(g_script.arguments[i].real, 1000 + i) << i;

  // Only the first argument set (a string); the callee writes far beyond it.
  for (int i = 0; i < kScriptArgumentCount; ++i) g_script.arguments[i] = RValue(0.0);
  g_script.arguments[0] = RValue("keep");
  g_script.arguments[3] = RValue(-0.0);
  ASSERT_TRUE(RunScript(1, self_, self_, 1, args, result)) << g_errors.code_error_text;
  EXPECT_EQ(result.real, 0);
  EXPECT_EQ(g_script.arguments[0].Str(), "keep");
  EXPECT_TRUE(std::signbit(g_script.arguments[3].real)) << "a negative zero is a set argument";
  EXPECT_TRUE(g_script.arguments[15].IsReal());
  EXPECT_TRUE(g_script.arguments[15].Str().empty());

  // Arguments handed on from the argument array itself.
  g_script.arguments[0] = RValue(5.0);
  g_script.arguments[1] = RValue(6.0);
  ASSERT_TRUE(RunScript(0, self_, self_, 2, g_script.arguments, result)) << g_errors.code_error_text;
  EXPECT_EQ(result.real, 65);
  EXPECT_EQ(g_script.arguments[0].real, 5);
  EXPECT_EQ(g_script.arguments[1].real, 6);

  // A result slot inside the argument array gets the script's result, not
  // the argument put back over it.
  for (int i = 0; i < kScriptArgumentCount; ++i) g_script.arguments[i] = RValue(0.0);
  g_script.arguments[2] = RValue(7.0);
  RValue four[1] = {RValue(4.0)};
  ASSERT_TRUE(RunScript(0, self_, self_, 1, four, g_script.arguments[2])) << g_errors.code_error_text;
  EXPECT_EQ(g_script.arguments[2].real, 4);
  EXPECT_EQ(g_script.arguments[0].real, 0);

  // Recursion through calls in code.
  EXPECT_EQ(Run("r = fact(6);").ok, true);
  EXPECT_EQ(Real("r"), 720);
}

// Calls from code skip the argument slots known to be unset; every write
// from outside the interpreter (a function, a setter) must void that.
// argument0..15 are read straight from the argument array, as values and
// inside real-only expressions, with the general route's errors.
TEST_F(FastPathTest, NumberedArgumentsReadTheArgumentArray) {
  LoadScriptTable({
      {"sum", "return argument0 + argument1 * 10 + argument15 * 100 + argument16 * 1000;"},
      {"kinds", "return test_kinds(argument0, argument1, argument15);"},
      {"less", "if (argument0 < 2) return 1; return 0;"},
      {"deep", "if (argument0 <= 0) return argument1; return deep(argument0 - 1, argument1 + argument0);"},
      {"pass", "return kinds(argument1, argument0, argument15) + test_kinds(argument0, argument1);"},
      {"spread", "return argument0 + argument1 * 10 + argument15 * 100;"},
  });
  RValue result;
  RValue reals[2] = {RValue(3.0), RValue(4.0)};
  ASSERT_TRUE(RunScript(0, self_, self_, 2, reals, result)) << g_errors.code_error_text;
  EXPECT_EQ(result.real, 7043) << "argument15 unset reads 0; argument16 keeps its getter";
  RValue mixed[2] = {RValue(1.0), RValue()};
  mixed[1].SetString("s");
  ASSERT_TRUE(RunScript(1, self_, self_, 2, mixed, result)) << g_errors.code_error_text;
  EXPECT_EQ(result.Str(), "010");
  ASSERT_TRUE(RunScript(2, self_, self_, 1, reals, result)) << g_errors.code_error_text;
  EXPECT_EQ(result.real, 0);
  EXPECT_FALSE(RunScript(2, self_, self_, 1, mixed + 1, result));
  EXPECT_NE(g_errors.code_error_text.find("Cannot compare arguments."), std::string::npos) << g_errors.code_error_text;
  RValue deep_args[2] = {RValue(5.0), RValue(0.0)};
  ASSERT_TRUE(RunScript(3, self_, self_, 2, deep_args, result)) << g_errors.code_error_text;
  EXPECT_EQ(result.real, 15);
  // Arguments passed on by name are copies: the caller keeps its own.
  ASSERT_TRUE(RunScript(4, self_, self_, 2, mixed, result)) << g_errors.code_error_text;
  EXPECT_EQ(result.Str(), "10001");
  // A call with fewer arguments than the one before it at the same depth
  // sees the rest unset, reals and texts alike.
  Exec("a = spread(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16); b = spread(4);"
       "c = kinds('s', 's', 's'); d = kinds(1); e = spread(spread(1, 2, 3), 'x' == 'x');");
  EXPECT_EQ(Real("a"), 1621);
  EXPECT_EQ(Real("b"), 4);
  EXPECT_EQ(Var("c").Str(), "110");
  EXPECT_EQ(Var("d").Str(), "000");
  EXPECT_EQ(Real("e"), 31);
}

TEST_F(FastPathTest, CallsFromCodeFollowTheScriptTableAcrossReloads) {
  LoadScriptTable({{"one", "return 1;"}, {"two", "return 2;"}});
  CCode code("r = two();", false);
  ASSERT_TRUE(code.Compile()) << g_errors.code_error_text;
  RValue result;
  ASSERT_TRUE(ExecuteCode(self_, self_, &code, result)) << g_errors.code_error_text;
  EXPECT_EQ(Real("r"), 2);
  LoadScriptTable({{"uno", "return 10;"}, {"dos", "return 20;"}});
  ASSERT_TRUE(ExecuteCode(self_, self_, &code, result)) << g_errors.code_error_text;
  EXPECT_EQ(Real("r"), 20) << "the call runs the script now at its index";
  FreeScripts();
  EXPECT_FALSE(ExecuteCode(self_, self_, &code, result)) << "a call of a script no longer loaded fails";
  EXPECT_EQ(Real("r"), 20);
}

TEST_F(FastPathTest, ArgumentsWrittenByOutsideCodeAreSeenByTheNextCall) {
  LoadScriptTable({
      {"nothing", "return 0;"},
      {"peek5", "return test_argument[5];"},
      {"by_function", "nothing(1); test_poke(5, 'f'); a = peek5(); b = test_argument[5]; return 0;"},
      {"by_setter", "nothing(); test_argument[6] = 7; a = peek5(); b = test_argument[6]; return 0;"},
  });
  Exec("by_function(1);");
  EXPECT_TRUE(Var("a").IsReal()) << "an argument not passed reads as unset";
  EXPECT_EQ(Var("b").Str(), "f") << "and the caller's is put back";
  EXPECT_TRUE(g_script.arguments[5].Str().empty()) << "the script's own argument is cleared when it ends";
  Exec("by_setter(1);");
  EXPECT_EQ(Real("b"), 7);
  EXPECT_EQ(g_script.arguments[6].real, 0);
  // Written directly between two runs from outside: the next run sees it.
  Exec("nothing();");
  g_script.arguments[5] = RValue(3.0);
  Exec("a = peek5();");
  EXPECT_EQ(Real("a"), 0);
  EXPECT_EQ(g_script.arguments[5].real, 3);
}

TEST_F(FastPathTest, ArgumentArraysStartCleanAfterEveryCall) {
  Exec("a = test_kinds('s', 1, 'long string that needs its own storage ............................'); "
       "b = test_kinds(test_real_only); c = test_kinds(test_kinds('x'), 2, test_kinds());");
  EXPECT_EQ(Var("a").Str(), "101");
  EXPECT_EQ(Var("b").Str(), "0") << "a string left from an earlier call leaked into the next";
  EXPECT_EQ(Var("c").Str(), "101");
  // A failing argument ends the call; the next call starts clean.
  EXPECT_EQ(Run("z = 0; d = test_kinds('s', 1 / z);").message, "Division by 0.");
  Exec("e = test_kinds(test_real_only, test_real_only);");
  EXPECT_EQ(Var("e").Str(), "00");
}

TEST_F(FastPathTest, CompoundAssignmentsInPlace) {
  struct RCase {
    const char* source;
    const char* variable;
    double real;
    const char* str;
  } cases[] = {
      {"x = 2; x *= 3;", "x", 6, nullptr},
      {"x = 7; x -= 0.5; x /= 2;", "x", 3.25, nullptr},
      {"x = 6; x |= 1; x &= 3; x ^= 1;", "x", 2, nullptr},
      {"x = 'a'; x += 'b';", "x", 0, "ab"},
      {"x = 2; x *= 'ab';", "x", 0, "abab"},
      {"a[2] = 5; a[2] += 1; x = a[2];", "x", 6, nullptr},
      {"a[1, 3] = 1; a[1, 3] *= 4; x = a[1, 3];", "x", 4, nullptr},
      {"a[2] = 1; a[4] = 2; x = a[2.5] + a[3.5] * 10;", "x", 21, nullptr},  // indices round half to even
      {"var l; l = 1; l += 2; x = l;", "x", 3, nullptr},
      {"global.g = 1; global.g += 2; x = global.g;", "x", 3, nullptr},
  };
  for (const RCase& c : cases) {
    SCOPED_TRACE(c.source);
    Exec(c.source);
    RValue v = Var(c.variable);
    if (c.str) {
      EXPECT_TRUE(v.IsString());
      EXPECT_EQ(v.Str(), c.str);
    } else {
      EXPECT_TRUE(v.IsReal());
      EXPECT_EQ(v.real, c.real);
    }
  }
  // The program's result is the value assigned last.
  langtest::RRun run = Run("x = 2; x *= 3;");
  EXPECT_EQ(run.result.real, 6);
  // An operator error stores nothing.
  EXPECT_EQ(Run("x = 2; x += 'a';").message, "Wrong type of arguments to +.");
  EXPECT_EQ(Real("x"), 2);
  EXPECT_EQ(Run("x = 2; x /= 0;").message, "Division by 0.");
  EXPECT_EQ(Real("x"), 2);
}

// `s = s + t` appends to the text of s where it is when nothing else holds
// it; every other holder of the text keeps what it had, and the operands
// are read, and fail, as the operator reads them.
TEST_F(FastPathTest, SumWithItselfKeepsEveryOtherHolderOfTheText) {
  LoadScriptTable({{"change_s", "s = 'zz'; return 'c';"},
                   {"append_s", "s += 'q'; return 'c';"},
                   {"share_s", "global.held = s; return 'c';"}});
  struct RCase {
    const char* source;
    const char* variable;
    const char* text;
  } cases[] = {
      {"s = 'a'; repeat (5) s = s + 'b';", "s", "abbbbb"},
      {"s = 'a'; for (i = 0; i < 3; i += 1) s = s + 'c';", "s", "accc"},
      {"s = 'ab'; t = s; s = s + 'c';", "t", "ab"},
      {"s = 'ab'; s = s + 'c'; t = s; s = s + 'd'; x = t + '/' + s;", "x", "abc/abcd"},
      {"s = 'x'; a[3] = s; s = s + 'y'; x = a[3] + '/' + s;", "x", "x/xy"},
      {"s = 'x'; global.g = s; s = s + 'y'; x = global.g + '/' + s;", "x", "x/xy"},
      {"s = 'x'; test_keep(s); s = s + 'y'; x = test_kept() + '/' + s;", "x", "x/xy"},
      {"s = 'ab'; s = s + s;", "s", "abab"},
      {"s = ''; s = s + 'a'; s = s + '';", "s", "a"},
      // The left operand is read before the right side runs.
      {"s = 'ab'; s = s + change_s();", "s", "abc"},
      {"s = 'ab'; s = s + append_s();", "s", "abc"},
      {"s = 'ab'; s = s + share_s(); x = global.held + '/' + s;", "x", "ab/abc"},
      {"var l; l = 'a'; repeat (3) l = l + 'b'; x = l;", "x", "abbb"},
      {"global.g = 'a'; global.g = global.g + 'b'; x = global.g;", "x", "ab"},
      {"self.s = 'a'; self.s = self.s + 'b';", "s", "ab"},
      // Several pieces: each runs after the sums before it.
      {"s = 'a'; repeat (3) s = s + 'b' + 'c';", "s", "abcbcbc"},
      {"s = 'a'; t = s; s = s + 'b' + t; x = t + '/' + s;", "x", "a/aba"},
      {"s = 'ab'; s = s + change_s() + s;", "s", "abczz"},
      {"s = 'ab'; s = s + 'x' + append_s() + 'y';", "s", "abxcy"},
  };
  for (const RCase& c : cases) {
    SCOPED_TRACE(c.source);
    Exec(c.source);
    const RValue v = Var(c.variable);
    EXPECT_TRUE(v.IsString());
    EXPECT_EQ(v.Str(), c.text);
  }
  // A copy held outside the language keeps its text too.
  Exec("s = 'keep';");
  const RValue held = Var("s");
  Exec("repeat (3) s = s + '!';");
  EXPECT_EQ(held.Str(), "keep");
  EXPECT_EQ(Var("s").Str(), "keep!!!");
  // The program's result is the text assigned last.
  EXPECT_EQ(Run("s = 'a'; s = s + 'b';").result.Str(), "ab");
  // Reals still add; a failing operator stores nothing.
  Exec("s = 1; s = s + 2;");
  EXPECT_EQ(Real("s"), 3);
  const struct RFailure {
    const char* source;
    const char* message;
    const char* left;
  } failures[] = {
      {"s = 'a'; s = s + 1;", "Wrong type of arguments to +.", "a"},
      {"s = 'a'; s = s + never_made;", "Unknown variable never_made", "a"},
      {"s = 'abc'; s = s + 'de';", "String too long.", "abc"},
      {"s = 'ab'; s = s + 'c' + 'de';", "String too long.", "ab"},
      // The failing sum stops the statement before the next piece runs.
      {"s = 'ab'; s = s + 1 + change_s();", "Wrong type of arguments to +.", "ab"},
      {"s = 'ab'; s = s + 'c' + 1;", "Wrong type of arguments to +.", "ab"},
  };
  g_script.max_string_length = 4;
  for (const RFailure& f : failures) {
    SCOPED_TRACE(f.source);
    EXPECT_EQ(Run(f.source).message, f.message);
    EXPECT_EQ(Var("s").Str(), f.left);
  }
  g_script.max_string_length = ScriptState().max_string_length;
  EXPECT_EQ(Run("s2 = s2 + 'a';").message, "Unknown variable s2");
}

TEST_F(FastPathTest, RightSideRunsBeforeTheVariableIsLocated) {
  std::string grow;
  for (int i = 0; i < 64; ++i) grow += "grown" + std::to_string(i) + " = " + std::to_string(i) + "; ";
  LoadScriptTable({{"grow", grow + "return 1;"}, {"make_global", "globalvar x; x = 10; return 1;"}});
  // The script adds variables to self while the right side runs.
  Exec("x = 1; x += grow();");
  EXPECT_EQ(Real("x"), 2);
  EXPECT_EQ(Real("grown63"), 63);
  // The name becomes global while the right side runs: the global one is read and written.
  Exec("x += make_global();");
  RValue g;
  ASSERT_TRUE(GetGlobalVariable(GetUserVariableId("x"), 0, g));
  EXPECT_EQ(g.real, 11);
  EXPECT_EQ(Real("x"), 2);
}

TEST_F(FastPathTest, SlotHintsFollowTheInstanceTheyAreUsedOn) {
  CInstance* other = AddInstance(0);
  Exec("p = 1; q = 2;");
  Exec("extra = 0; q = 20; p = 10;", other);
  CCode code("r = p * 100 + q; q += 1;", false);
  ASSERT_TRUE(code.Compile());
  RValue result;
  for (CInstance* instance : {self_, other, self_, other}) ASSERT_TRUE(ExecuteCode(instance, instance, &code, result));
  EXPECT_EQ(Real("r"), 103);
  EXPECT_EQ(Real("r", other), 1021);
  EXPECT_EQ(Real("q"), 4);
  EXPECT_EQ(Real("q", other), 22);
}

}  // namespace

namespace {

TEST_F(FastPathTest, CountingLoopsKeepTheGeneralMeaning) {
  struct RCase {
    const char* source;
    const char* variable;
    double real;
  } cases[] = {
      {"n = 0; for (i = 0; i < 5; i += 1) n += 1;", "n", 5},
      {"for (i = 0; i < 10; i += 3) {}", "i", 12},
      {"n = 0; var i; for (i = 10; i > 0; i -= 4) n += 1;", "n", 3},
      {"for (i = 0; i < 3; i += 1) { if (i == 1) i = 5; }", "i", 6},
      {"n = 0; m = 4; for (i = 0; i <= m; i += 1) { n += 1; m -= 1; }", "n", 3},
      {"n = 0; for (i = 0; i != 2.00000000000001; i += 1) n += 1;", "n", 2},  // the 1e-13 tolerance
  };
  for (const RCase& c : cases) {
    SCOPED_TRACE(c.source);
    Exec(c.source);
    EXPECT_EQ(Real(c.variable), c.real);
  }
  EXPECT_EQ(Run("for (i = 0; i < 3; i += 1) { if (i == 1) i = 'x'; }").message, "Wrong type of arguments to +.");
  EXPECT_EQ(Run("for (i = 0; i < 3; i += 1) { if (i == 1) { i = 'x'; continue; } }").message,
            "Wrong type of arguments to +.");
  EXPECT_EQ(Run("i = 0; for (s = 'a'; s < 3; i += 1) {}").message, "Cannot compare arguments.");
  EXPECT_EQ(Run("for (i = 0; i < 3; never_made += 1) { i += 1; }").message, "Unknown variable never_made");
  // The body makes so many locals that their list moves while the counter is held.
  std::string grow = "var i, n; n = 0; for (i = 0; i < 3; i += 1) { ";
  for (int k = 0; k < 40; ++k) grow += "var l" + std::to_string(k) + "; l" + std::to_string(k) + " = i; ";
  Exec(grow + "n += 1; } x = n;");
  EXPECT_EQ(Real("x"), 3);
  // Every step counts against the step budget: 1 loop + 1 start + 3 bodies + 3 steps.
  g_script.step_budget = 8;
  EXPECT_TRUE(Run("for (i = 0; i < 3; i += 1) {}").ok);
  g_script.step_budget = 7;
  EXPECT_EQ(Run("for (i = 0; i < 3; i += 1) {}").message, "Step budget exhausted.");
  g_script.step_budget = -1;
}

}  // namespace

namespace {

// Expressions that only read reals are computed without values; whatever
// that route cannot do (a string, a missing variable, a failing operator, an
// index that needs rounding) must end exactly as the general route does.
TEST_F(FastPathTest, RealOnlyExpressionsFallBackToTheGeneralRoute) {
  struct RCase {
    const char* source;
    double x;
  } cases[] = {
      {"y = 3; x = -(y * 2 - 1) mod 4 + !y;", -1},
      {"y = 2; x = (y < 3) + (y >= 2) * 2 + (y <> 2) * 4 + (y xor 0) * 8 + (y << 3);", 27},
      {"a[2] = 7; i = 5; x = a[i * 0.5];", 7},  // 2.5 rounds half to even
      {"a[3] = 8; i = 1; x = a[i + 2] + a[i * 3];", 16},
      {"b[1, 2] = 4; i = 1; x = b[i, i + 1] * -b[i, 2];", -16},
      {"y = 'a'; x = 0; if (1 < 2 and 3) x = 1;", 1},
      {"y = 1; x = 0; while (y * 2 < 9) { y *= 2; x += 1; }", 3},
      {"y = 0.1; x = y + 0.2 == 0.3;", 1},  // comparisons allow 1e-13
  };
  for (const RCase& c : cases) {
    SCOPED_TRACE(c.source);
    Exec(c.source);
    EXPECT_EQ(Real("x"), c.x);
  }
  struct RError {
    const char* source;
    const char* message;
  } errors[] = {
      {"y = 'a'; x = (y + 1) * 2;", "Wrong type of arguments to +."},
      {"y = 'a'; x = (1 - y) * 2;", "Wrong type of arguments to -."},
      {"y = 0; x = 1 + 2 / y;", "Division by 0."},
      {"y = 0; x = 1 + 2 mod y;", "Modulo by 0."},
      {"x = 1 + nope * 2;", "Unknown variable nope"},
      {"y = 'a'; if (y * 2 < 1) x = 1;", "Wrong type of arguments to *."},
      {"i = -1; x = a[i * 2 + 1];", "Negative array index"},
      {"i = 16000; x = a[i * 2];", "Array index >= 32000"},
  };
  for (const RError& e : errors) {
    SCOPED_TRACE(e.source);
    EXPECT_EQ(Run(e.source).message, e.message);
  }
  // A string result of a mixed expression still comes out whole.
  Exec("y = 'ab'; x = y + 'c';");
  EXPECT_EQ(Var("x").Str(), "abc");
}

// Elements indexed by local variables read their indices straight from the
// locals; whatever that cannot do (rounding, range, type, a missing element)
// must end exactly as with the same indices held on the instance.
TEST_F(FastPathTest, ElementsWithLocalIndicesKeepTheGeneralMeaning) {
  const struct {
    const char* source;
    double x;
  } cases[] = {
      {"s = 0; for (i = 0; i < 4; i += 1) a[i] = i * i; for (i = 0; i < 4; i += 1) s += a[i]; x = s;", 14},
      {"b[1, 2] = 4; i = 1; j = 2; s = 1; s += b[i, j]; b[i, j] += s; x = b[1, 2] * 10 + s;", 95},
      {"a[2] = 3; i = 1.6; x = a[i];", 3},
      {"a[0] = 2; a[1] = 5; i = 0.5; x = a[i] * 10;", 20},  // half to even
      {"a[2] = 5; i = 2.5; x = 1; x += a[i] + 1;", 7},
      {"b[0, 3] = 6; i = 0; j = 3; x = b[i, j] - 1; b[i, j] = x; x += b[0, 3];", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Exec(std::string("var i, j, s; ") + c.source);
    EXPECT_EQ(Real("x"), c.x);
  }
  const char* errors[] = {
      "i = -1; x = a[i];",        "i = 'k'; a[i] = 1;",         "i = 32000; x = 0; x += a[i];",
      "i = 5; x = 0; x += c[i];", "i = 0; j = 9; x = d[i, j];", "i = 0; j = -2; d[i, j] = 1;",
      "i = 1; x = e[i] * 2;",     "a[0] = 's'; i = 0; x = 1; x += a[i];",
  };
  for (const char* source : errors) {
    SCOPED_TRACE(source);
    // Same lengths, so the positions in the texts line up.
    const auto on_instance = Run(std::string("var y, z; ") + source);
    const auto local = Run(std::string("var i, j; ") + source);
    EXPECT_FALSE(local.ok);
    // The texts quote the source line, which differs in the declaration.
    const auto where = [](const std::string& text) { return text.substr(text.rfind("at position")); };
    EXPECT_EQ(where(local.text), where(on_instance.text));
  }
}

TEST_F(FastPathTest, LocalsKeepTheirOwnSlotsInEveryExecution) {
  // Each call of a recursive script has locals of its own, arrays included.
  LoadScriptTable({
      {"fact", "var n, k; n = test_argument[0]; k[n] = n; if (n <= 1) return 1; "
               "k[n] *= fact(n - 1); return k[n];"},
  });
  RValue args[1] = {RValue(10.0)};
  RValue result;
  ASSERT_TRUE(RunScript(0, self_, self_, 1, args, result)) << g_errors.code_error_text;
  EXPECT_EQ(result.real, 3628800);

  // A local is made by whichever route writes it first, in any order; each
  // keeps its value whatever was made before or after it.
  const struct {
    const char* source;
    double x;
  } cases[] = {
      {"var a, b, c; c = 3; b[2, 1] = 4; a = c + b[2, 1]; x = a * 100 + b[2, 1] * 10 + c;", 743},
      {"var a, b; b += 1;", -1},  // a read before any write is an error
      {"var a, b; b = 'p'; a = 2; b += 'q'; x = a + (b == 'pq') * 10;", 12},
      {"var i, s; s = 0; for (i = 0; i < 3; i += 1) { var t; t[i] = i; s += t[i]; } x = s;", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const langtest::RRun run = Run(c.source);
    if (c.x < 0) {
      EXPECT_FALSE(run.ok);
      EXPECT_EQ(run.message, "Unknown variable b");
      continue;
    }
    ASSERT_TRUE(run.ok) << run.text;
    EXPECT_EQ(Real("x"), c.x);
  }
  // Locals never reach the instance.
  EXPECT_TRUE(Var("a").missing);

  // Scripts that name no local but reach them through a computed target
  // each have a list of their own, apart from their caller's.
  LoadScriptTable({
      {"outer", "t = local; t.v = 4; w = inner(); return t.v * 10 + w;"},
      {"inner", "t = local; t.v = 9; return t.v;"},
      {"peek", "t = local; return t.v;"},
  });
  Exec("x = outer();");
  EXPECT_EQ(Real("x"), 49);
  const langtest::RRun peek = Run("t = local; t.v = 1; x = peek();");
  EXPECT_FALSE(peek.ok);
  EXPECT_EQ(peek.message, "Unknown variable v");
}

}  // namespace

namespace {

// The same program with every {{...}} replaced by the text inside (the
// direct route) or by test_record(...) around it, which runs a call and so
// forces the general route.
std::string Routed(const std::string& source, bool general) {
  std::string out;
  size_t at = 0;
  while (true) {
    const size_t open = source.find("{{", at);
    if (open == std::string::npos) break;
    const size_t close = source.find("}}", open);
    out.append(source, at, open - at);
    const std::string inner = source.substr(open + 2, close - open - 2);
    out += general ? "test_record(" + inner + ")" : inner;
    at = close + 2;
  }
  return out + source.substr(at);
}

}  // namespace

class RouteTest : public FastPathTest {
 protected:
  // Both programs end alike: both fine with the same x, or both failing
  // with the same message.
  void ExpectSameEnd(const std::string& direct, const std::string& general) {
    const langtest::RRun d = Run(direct);
    const RReadValue dx = Var("x");
    const langtest::RRun g = Run(general);
    const RReadValue gx = Var("x");
    ASSERT_EQ(d.ok, g.ok) << d.message << " / " << g.message;
    EXPECT_EQ(d.message, g.message);
    EXPECT_EQ(dx.IsString(), gx.IsString());
    EXPECT_TRUE(SameBits(dx.real, gx.real));
    EXPECT_EQ(dx.Str(), gx.Str());
  }
};

// Elements whose indices are computed (a[i mod 3]), script arguments used as
// operands (argument0 - 1) and real arguments passed to scripts all have
// direct routes; each case must end as its general route does: the same
// value or the same error message.
TEST_F(RouteTest, ComputedIndicesAndArgumentsMatchTheGeneralRoute) {
  LoadScriptTable({{"twice", "return argument0 * 2 + argument1;"},
                   {"twice_general", "return test_record(argument0) * 2 + test_record(argument1);"},
                   {"pick", "if (argument0 < 2) return argument0 - 1; return argument0 + argument0;"},
                   {"pick_general",
                    "if (test_record(argument0) < 2) return test_record(argument0) - 1;"
                    " return test_record(argument0) + test_record(argument0);"}});
  const std::string arrays = "a[0] = 10; a[1] = 11; a[2] = 12; a[3] = 13; a[4] = 's'; b[1, 2] = 7; ";
  const char* expressions[] = {
      "a[{{i mod 3}}]",      "a[{{i * 0.5}}]",    "a[{{i * 0.5 + 1}}]", "a[{{i - 10}}]",
      "a[{{i * 10000}}]",    "a[{{i + 20}}]",     "c[{{i mod 2}}]",     "b[{{i - 3}}, {{i - 2}}]",
      "b[{{i - 3}}, {{i}}]", "b[{{-i}}, {{1}}]",  "a[{{i / 3}}]",
  };
  const char* forms[] = {"x = E;", "x = E + 1;", "x = 1; x += E;", "x = 2; if (E > 11) x = 3;"};
  const char* starts[] = {"i = 4; ", "i = 5; ", "i = 7; ", "var i; i = 4; ", "var i; i = 7; ", "i = 's'; "};
  for (const char* start : starts) {
    for (const char* expression : expressions) {
      for (const char* form : forms) {
        std::string source = std::string(form);
        source.replace(source.find('E'), 1, expression);
        source = arrays + start + source;
        SCOPED_TRACE(source);
        ExpectSameEnd(Routed(source, false), Routed(source, true));
      }
    }
  }
  const char* calls[] = {"x = {{twice}}(3, 1);",        "x = {{twice}}(i * 0.5, i);", "x = {{twice}}(i, 's');",
                         "y = 'ab'; x = {{twice}}(y, y);", "x = {{twice}}(nope, 1);",   "x = {{pick}}(i - 4);",
                         "x = {{pick}}(i);",            "x = {{pick}}('s');",          "x = {{pick}}(i mod 0);"};
  for (const char* call : calls) {
    for (const char* start : {"i = 4; ", "var i; i = 5; "}) {
      std::string source = std::string(start) + call;
      SCOPED_TRACE(source);
      // The general form calls the *_general script with its argument
      // reads wrapped in calls.
      std::string general = source;
      const size_t open = general.find("{{"), close = general.find("}}");
      general = general.substr(0, open) + general.substr(open + 2, close - open - 2) + "_general" +
                general.substr(close + 2);
      std::string direct = source;
      direct.erase(direct.find("}}"), 2);
      direct.erase(direct.find("{{"), 2);
      ExpectSameEnd(direct, general);
    }
  }
}
