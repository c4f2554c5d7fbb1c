// The operators, through compiled expressions (folded at compile time) and
// through variables (applied at run time).
#include <cmath>

#include "script/operators.h"
#include "tests/support/fixtures/lang_fixture.h"

using langtest::LangTest;

namespace {

// One row of the folding table: the source compiles as an expression. A non-null str expects a
// string result; otherwise real is compared.
struct RCase {
  const char* source;
  double real;
  const char* str;  // non-null: a string result
};

// Worked rows: a string count rounds halves to even, so 2.5 * 'x' is "xx". div truncates toward
// zero: -7 div 2 = -3. mod takes the sign of the left side: 7 mod -2 = 1. 1 + 2 << 1 is 6, not 5,
// so + binds before <<. -8 >> 1 shifts the 64-bit pattern: (2^64 - 8) >> 1 = 2^63 - 4, which as a
// double is 2^63. 'B' < 'a' holds by character code. "1.2.3", "1 2", "$" and "" still fold to the
// values shown.
const RCase kValueCases[] = {
    {"'ab' + 'cd'", 0, "abcd"},
    {"3 * 'ab'", 0, "ababab"},
    {"2.5 * 'x'", 0, "xx"},
    {"-1 * 'x'", 0, ""},
    {"7 div 2", 3, nullptr},
    {"-7 div 2", -3, nullptr},
    {"7 mod -2", 1, nullptr},
    {"-7 mod 2", -1, nullptr},
    {"-7 mod 3", -1, nullptr},
    {"7.5 mod 2", 1.5, nullptr},
    {"1 div 0.1", 9, nullptr},  // the extended quotient stays just below 10
    {"1 / 4", 0.25, nullptr},
    {"1 == 1.00000000000001", 1, nullptr},
    {"1 < 1.00000000000001", 0, nullptr},
    {"1 <= 1.00000000000001", 1, nullptr},
    {"1 != 1.00000000000001", 0, nullptr},
    {"0.1 + 0.2 == 0.3", 1, nullptr},
    {"0.1 + 0.2 = 0.3", 1, nullptr},
    {"2 >= 3", 0, nullptr},
    {"3 > 2", 1, nullptr},
    {"'abc' < 'abd'", 1, nullptr},
    {"'B' < 'a'", 1, nullptr},
    {"'ab' < 'abc'", 1, nullptr},
    {"'ab' == 'ab'", 1, nullptr},
    {"'ab' <> 'ab'", 0, nullptr},
    {"!0.4", 1, nullptr},
    {"!0.5", 0, nullptr},
    {"not 1", 0, nullptr},
    {"+5", 5, nullptr},
    {"2.5 | 0", 2, nullptr},
    {"3.5 | 0", 4, nullptr},
    {"6 & 3", 2, nullptr},
    {"6 ^ 3", 5, nullptr},
    {"~0", -1, nullptr},
    {"-8 >> 1", 9223372036854775808.0, nullptr},
    {"1 << 64", 0, nullptr},
    {"1 << 3", 8, nullptr},
    {"0.5 && 0.5", 1, nullptr},
    {"0.49 || 0", 0, nullptr},
    {"1 xor 1", 0, nullptr},
    {"1 ^^ 0", 1, nullptr},
    {"1 and 0 or 1", 1, nullptr},
    {"1 || 0 && 0", 0, nullptr},  // one level, left to right
    {"1 < 2 < 3", 1, nullptr},
    {"-2 * 3", -6, nullptr},
    {"2 + 3 * 4", 14, nullptr},
    {"1 | 2 == 3", 1, nullptr},
    {"1 + 2 << 1", 6, nullptr},
    {"$ff + $FF", 510, nullptr},
    {"$", 0, nullptr},
    {".5", 0.5, nullptr},
    {"1.2.3", 1.23, nullptr},
    {"1 2", 1, nullptr},
    {"", 0, nullptr},
    {"\"it's\"", 0, "it's"},
};

// Every source must compile to kCodeConstant, so no operator here is left for run time.
// EXPECT_DOUBLE_EQ allows a few ulps on the real results.
TEST_F(LangTest, OperatorValuesFoldToConstantExpressions) {
  for (const RCase& c : kValueCases) {
    SCOPED_TRACE(c.source);
    CCode code(c.source, true);
    ASSERT_TRUE(code.Compile()) << g_errors.code_error_text;
    EXPECT_EQ(code.kind(), kCodeConstant);
    const RValue& v = code.constant();
    if (c.str) {
      ASSERT_TRUE(v.IsString());
      EXPECT_EQ(v.Str(), c.str);
    } else {
      ASSERT_TRUE(v.IsReal());
      EXPECT_DOUBLE_EQ(v.real, c.real);
    }
  }
}

// The same operators, applied to variables so they cannot fold. r1 = 1 div 0.1 gives 9 and r5
// gives 2^63, matching the folded table. The first three Runs fail, and their variables are not
// read.
TEST_F(LangTest, OperatorsApplyAtRunTimeOnVariables) {
  Exec("a = 1; b = 0.1; c = 7; d = -2; s = 'x';"
       "r1 = a div b; r2 = c mod d; r3 = 3 * s; r4 = a == 1.00000000000001; r5 = -8; r5 = r5 >> 1;");
  EXPECT_EQ(Run("z = 0; v = 5 / z;").message, "Division by 0.");
  EXPECT_EQ(Run("s = 'a'; v = s + 1;").message, "Wrong type of arguments to +.");
  EXPECT_EQ(Run("s = 'a'; v = -s;").message, "Wrong type of arguments to unary operator.");
  EXPECT_EQ(Real("r1"), 9);
  EXPECT_EQ(Real("r2"), 1);
  EXPECT_EQ(Var("r3").Str(), "xxx");
  EXPECT_EQ(Real("r4"), 1);
  EXPECT_EQ(Real("r5"), 9223372036854775808.0);
}

// Operator errors found while folding fail the compilation itself. The message is the one the
// operator gives at run time, so an expression fails the same way whether or not it folds.
TEST_F(LangTest, OperatorErrorsFailTheCompilation) {
  const std::pair<const char*, const char*> cases[] = {
      {"'ab' + 1", "Wrong type of arguments to +."},
      {"1 + 'ab'", "Wrong type of arguments to +."},
      {"'x' * 3", "Wrong type of arguments to *."},
      {"'x' - 3", "Wrong type of arguments to -."},
      {"5 div 0", "Division by 0."},
      {"5 / 0", "Division by 0."},
      {"5 mod 0", "Modulo by 0."},
      {"'a' / 0", "Wrong type of arguments to /."},
      {"'a' div 1", "Wrong type of arguments to div."},
      {"'a' mod 1", "Wrong type of arguments to mod."},
      {"'a' == 1", "Cannot compare arguments."},
      {"'a' && 1", "Wrong type of arguments for &&."},
      {"1 || 'a'", "Wrong type of arguments for ||."},
      {"1 xor 'a'", "Wrong type of arguments for ^^."},
      {"1 | 'a'", "Wrong type of arguments for |."},
      {"1 & 'a'", "Wrong type of arguments for &."},
      {"1 ^ 'a'", "Wrong type of arguments for ^."},
      {"1 << 'a'", "Wrong type of arguments for <<."},
      {"1 >> 'a'", "Wrong type of arguments for >>."},
      {"not 'x'", "Wrong type of arguments to unary operator."},
      {"-'x'", "Wrong type of arguments to unary operator."},
      {"+'x'", "Wrong type of arguments to unary operator."},
      {"~'x'", "Wrong type of arguments to unary operator."},
  };
  // Each pair is compiled as an expression, so a failure here comes from compiling, not running.
  for (auto [source, message] : cases) {
    SCOPED_TRACE(source);
    langtest::RRun folded = Run(source, true);
    EXPECT_FALSE(folded.compiled);
    EXPECT_EQ(folded.message, message);
  }
}

// The latch is cleared before each call so the internal error text is recorded rather than blocked
// by an earlier error. It is cleared again afterwards so later tests start unlatched.
TEST_F(LangTest, UnknownOperatorCodesAreInternalErrors) {
  RValue a(1.0), b(2.0);
  g_errors.code_error_latched = false;
  EXPECT_FALSE(ApplyUnaryOperator(nullptr, 1, kOpTimes, a));
  EXPECT_NE(g_errors.code_error_text.find("Internal error: unknown unary operator."), std::string::npos);
  g_errors.code_error_latched = false;
  EXPECT_FALSE(ApplyBinaryOperator(nullptr, 1, kOpBitNot, a, b));
  EXPECT_NE(g_errors.code_error_text.find("Internal error: unknown binary operator."), std::string::npos);
  g_errors.code_error_latched = false;
}

// With a limit of 100: 50 * 'ab' is exactly 100 characters and succeeds, while 51 copies make 102
// and fail. Doubling a 10-character string gives 20, 40, 80, then 160 on the fourth round, which
// fails. The saved limit is restored at the end.
TEST_F(LangTest, StringResultsAreBounded) {
  int64_t saved = g_script.max_string_length;
  g_script.max_string_length = 100;
  EXPECT_EQ(Run("1000 * 'ab'", true).message, "String too long.");
  // A repetition exactly at the limit is allowed; one more copy is not.
  langtest::RRun at_limit = Run("n = 50; return n * 'ab';");
  EXPECT_TRUE(at_limit.ok) << at_limit.message;
  EXPECT_EQ(at_limit.result.Str().size(), 100u);
  EXPECT_EQ(Run("n = 51; return n * 'ab';").message, "String too long.");
  EXPECT_EQ(Run("s = 'abcdefghij'; repeat (10) s = s + s;").message, "String too long.");
  g_script.max_string_length = saved;
}

}  // namespace
