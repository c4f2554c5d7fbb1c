// The interpreter computes an operator by several routes: folded at compile
// time when both operands are constants, through the real-only path when they
// are variables holding reals, through the general value path when they come
// from calls, and in place for a compound assignment. Over a table of
// operands and every binary operator, all routes must give bit-identical
// results, and + - * / must round through extended precision.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fixtures/lang_fixture.h"

namespace {

using langtest::LangTest;

const std::vector<std::string> kOperands = {"0.1",  "0.2",   "0.3333333333333333", "3",     "-7.5", "10000000000000000",
                                            "2.5",  "-0.5",  "123456789.123",      "0.0000001", "7",   "9007199254740993",
                                            "123456789012345678901234567890", "-2",   "0.49999999999999994"};
const std::vector<std::string> kOperators = {"+",  "-",  "*", "/",  "div", "mod", "&",  "|",  "^",  "<<",
                                             ">>", "<",  "<=", "==", "!=",  ">=",  ">",  "&&", "||", "^^"};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double ExtendedReference(const std::string& op, double l, double r) {
  const long double x = l;
  if (op == "+") return static_cast<double>(x + r);
  if (op == "-") return static_cast<double>(x - r);
  if (op == "*") return static_cast<double>(x * r);
  return static_cast<double>(x / r);
}

TEST_F(LangTest, EveryRouteOfAnOperatorGivesTheSameBits) {
  for (const std::string& op : kOperators) {
    for (const std::string& left : kOperands) {
      for (const std::string& right : kOperands) {
        SCOPED_TRACE(left + " " + op + " " + right);
        const std::string l = "(" + left + ")", r = "(" + right + ")";
        Exec("a = " + l + "; b = " + r + "; folded = " + l + " " + op + " " + r + "; variables = a " + op +
             " b; general = test_record(a) " + op + " test_record(b);");
        const double folded = Real("folded");
        EXPECT_TRUE(SameBits(folded, Real("variables")));
        EXPECT_TRUE(SameBits(folded, Real("general")));
        const bool compound = op == "+" || op == "-" || op == "*" || op == "/" || op == "|" || op == "&" ||
                              op == "^";
        if (compound) {
          Exec("var c; c = a; c " + op + "= b; compound = c; g = a; g " + op + "= test_record(b);");
          EXPECT_TRUE(SameBits(folded, Real("compound")));
          EXPECT_TRUE(SameBits(folded, Real("g")));
        }
        if (op == "+" || op == "-" || op == "*" || op == "/") {
          EXPECT_TRUE(SameBits(folded, ExtendedReference(op, Real("a"), Real("b"))));
        }
      }
    }
  }
}

TEST_F(LangTest, DivisionByZeroFailsOnEveryRoute) {
  for (const char* op : {"/", "div", "mod"}) {
    SCOPED_TRACE(op);
    EXPECT_FALSE(Run("a = 1; b = 0; r = a " + std::string(op) + " b;").ok);
    EXPECT_FALSE(Run("a = 1; b = 0; r = test_record(a) " + std::string(op) + " test_record(b);").ok);
  }
}

}  // namespace
