// The numbers, random numbers and geometry built-ins, by tables of cases.
#include <cmath>

#include "tests/support/fixtures/registry_support.h"
#include "script/random.h"

namespace {

using registry_test::Call;
using registry_test::LastMessage;
using registry_test::UseRecordingReporter;

// One case of a built-in called with real arguments and the real it must give; the failure table
// reuses it with 0, the value a failing built-in leaves in the preset result.
struct RealCase {
  const char* name;
  std::vector<double> args;
  double expected;
};

// SetUp installs a fresh recording reporter before each test, so the shown-message list starts
// empty and the counts checked below see only this test's reports.
class MathFunctions : public ::testing::Test {
 protected:
  void SetUp() override { UseRecordingReporter(); }
};

// Each double becomes a real RValue in the same position, through the vector's range constructor.
std::vector<RValue> Reals(const std::vector<double>& values) { return {values.begin(), values.end()}; }

TEST_F(MathFunctions, ExactResults) {
  // Rounding sends halves to the even integer (2.5 to 2, -2.5 to -2), sign treats 1e-14 as zero
  // but 1e-13 as signed, and min, max, mean, median and choose of no arguments give 0.
  // point_direction counts angles with y growing downward, so (0,0) to (0,10) is 270 and equal
  // points give 0; the median of four values is the lower middle one, 2.
  const RealCase cases[] = {
      {"round", {2.5}, 2},           {"round", {3.5}, 4},           {"round", {-2.5}, -2},
      {"round", {-0.5}, 0},          {"floor", {-0.5}, -1},         {"floor", {4294967296.5}, 0},
      {"ceil", {-0.5}, 0},           {"ceil", {2.1}, 3},            {"frac", {-2.75}, -0.75},
      {"abs", {-3}, 3},              {"sign", {1e-14}, 0},          {"sign", {-1e-14}, 0},
      {"sign", {-0.5}, -1},          {"sign", {-1e-13}, -1},        {"sign", {1e-13}, 1},
      {"sqr", {-3}, 9},              {"sqrt", {16}, 4},             {"power", {0, 0}, 1},
      {"power", {2, 10}, 1024},      {"power", {2, -2}, 0.25},      {"power", {-2, 3}, -8},
      {"power", {0, 0.5}, 0},        {"power", {4, 0.5}, 2},        {"log2", {8}, 3},
      {"log10", {1000}, 3},          {"logn", {2, 8}, 3},           {"ln", {1}, 0},
      {"degtorad", {180}, M_PI},     {"radtodeg", {M_PI}, 180},     {"min", {3, 1, 2}, 1},
      {"max", {3, 1, 2}, 3},         {"min", {}, 0},                {"max", {}, 0},
      {"min3", {5, -1, 2}, -1},      {"max3", {5, -1, 9}, 9},       {"mean", {1, 2, 3, 4}, 2.5},
      {"mean", {}, 0},               {"median", {5, 1, 3}, 3},      {"median", {1, 2, 3, 4}, 2},
      {"median", {}, 0},             {"choose", {}, 0},             {"choose", {7}, 7},
      {"point_distance", {0, 0, 3, 4}, 5},
      {"point_direction", {0, 0, 0, 10}, 270},
      {"point_direction", {0, 0, 0, -10}, 90},
      {"point_direction", {0, 0, 10, -10}, 45},
      {"point_direction", {0, 0, -10, 0}, 180},
      {"point_direction", {5, 5, 5, 5}, 0},
      {"lengthdir_x", {10, 90}, 0},  {"lengthdir_y", {10, 90}, -10},
      {"lengthdir_x", {10, 180}, -10},
  };
  // Every result must be a real and equal to the expected value within a few units in the last
  // place.
  for (const RealCase& c : cases) {
    RValue result = Call(c.name, Reals(c.args));
    EXPECT_TRUE(result.IsReal()) << c.name;
    EXPECT_DOUBLE_EQ(result.real, c.expected) << c.name << " of " << ::testing::PrintToString(c.args);
  }
  // The streamed front() is evaluated only when the expectation fails, that is when the list is
  // not empty, so it never reads an empty vector.
  EXPECT_TRUE(registry_test::Recorder().shown.empty()) << registry_test::Recorder().shown.front();
  // Snapping leaves a result that is not near an integer alone.
  EXPECT_NEAR(Call("lengthdir_x", {1.0, 60.0}).real, 0.5, 1e-12);
  // The cosine of 60 degrees is near 0.5, far from any integer, so it must come back unsnapped and
  // not as 0.
  EXPECT_NE(Call("lengthdir_x", {1.0, 60.0}).real, 0.0);
  // Ten times the double cosine of 90 degrees is about 6e-16, so an exact 0 shows that a result
  // this close to an integer is snapped to it.
  EXPECT_EQ(Call("lengthdir_x", {10.0, 90.0}).real, 0.0);
}

TEST_F(MathFunctions, FailuresReportTheirMessageAndYieldZero) {
  const RealCase cases[] = {
      {"sqrt", {-1}, 0},        {"ln", {0}, 0},           {"ln", {-1}, 0},        {"log2", {0}, 0},
      {"log10", {-5}, 0},       {"exp", {710}, 0},        {"arcsin", {1.5}, 0},   {"arccos", {-1.01}, 0},
      {"power", {-8, 1.0 / 3}, 0}, {"power", {0, -1}, 0}, {"power", {10, 400}, 0}, {"logn", {1, 5}, 0},
      {"logn", {0, 5}, 0},      {"logn", {2, -5}, 0},
  };
  // Messages match the cases by index, so a new case needs its message at the same position; both
  // arrays hold 14 entries.
  const char* messages[] = {
      "Cannot apply sqrt to negative number.", "Error in function ln().",    "Error in function ln().",
      "Error in function log2().",            "Error in function log10().", "Error in function exp().",
      "Error in function arcsin().",          "Error in function arccos().", "Error in function power().",
      "Error in function power().",           "Error in function power().", "Error in function logn().",
      "Error in function logn().",            "Error in function logn().",
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Each failing call must add exactly one shown message, measured against the count just before
    // it, and that message must offer Ignore.
    size_t before = registry_test::Recorder().shown.size();
    RValue result = Call(cases[i].name, Reals(cases[i].args));
    EXPECT_EQ(result.real, 0.0) << cases[i].name;
    ASSERT_EQ(registry_test::Recorder().shown.size(), before + 1) << cases[i].name;
    // LastMessage strips the context header, so only the built-in's own text is compared.
    EXPECT_EQ(LastMessage(), messages[i]) << cases[i].name;
    EXPECT_TRUE(registry_test::Recorder().allowed_ignore.back()) << "built-in errors are not fatal";
  }
  // exp(709) is still below the largest double while exp(710) overflows it, so 709 is the edge
  // that must succeed.
  EXPECT_EQ(Call("exp", {709.0}).real, std::exp(709.0));
}

TEST_F(MathFunctions, KindTestsAndExtremesKeepTheWinningValueWhole) {
  EXPECT_EQ(Call("is_real", {1.0}).real, 1);
  EXPECT_EQ(Call("is_real", {"1"}).real, 0);
  EXPECT_EQ(Call("is_string", {""}).real, 1);
  // Strings compare bytewise: "a" is smallest, a prefix is smaller than its extension, and the
  // winner comes back as the string itself, not as its real part.
  RValue smallest = Call("min", {"b", "a", "ab"});
  EXPECT_TRUE(smallest.IsString());
  EXPECT_EQ(smallest.Str(), "a");
  EXPECT_EQ(Call("max", {"ab", "b", "\xE9"}).Str(), "\xE9") << "bytes compare unsigned";
  EXPECT_EQ(Call("max", {"a", "ab"}).Str(), "ab") << "a prefix is smaller";
  // A real first compares by real parts: a string argument's real part is 0.
  RValue mixed = Call("min", {1.0, "x"});
  EXPECT_TRUE(mixed.IsString());
  // By real parts the arguments are 2, 0 and 1; sorted, the middle is the real 1.0, so median
  // returns that argument.
  RValue median = Call("median", {2.0, "s", 1.0});
  EXPECT_TRUE(median.IsReal());
  EXPECT_EQ(median.real, 1.0);
}

TEST_F(MathFunctions, RandomGeneratorFollowsTheSharedFormula) {
  // The seed is a 32-bit state advanced as state times 134775813 plus 1, wrapping modulo 2^32;
  // each draw advances it once before using it.
  Call("random_set_seed", {12345.0});
  EXPECT_EQ(Call("random_get_seed").real, 12345);
  uint32_t seed = 12345u * 134775813u + 1u;
  // RandomBelow(n) multiplies the advanced state by n in 64 bits and keeps the high 32 bits,
  // giving a value from 0 to n - 1.
  EXPECT_EQ(RandomBelow(1000), static_cast<int32_t>((static_cast<uint64_t>(seed) * 1000u) >> 32));
  seed = seed * 134775813u + 1u;
  // The next draw advances the state again and scales it: random(x) is the state divided by 2^32
  // times x, so it stays below x.
  EXPECT_DOUBLE_EQ(Call("random", {10.0}).real, seed / 4294967296.0 * 10);

  // Reseeding with the same value must replay the same five draws.
  Call("random_set_seed", {12345.0});
  std::vector<double> first, second;
  for (int i = 0; i < 5; ++i) first.push_back(Call("random", {1.0}).real);
  Call("random_set_seed", {12345.0});
  for (int i = 0; i < 5; ++i) second.push_back(Call("random", {1.0}).real);
  EXPECT_EQ(first, second);

  // Seeds across the whole signed 32-bit range, negatives included, read back unchanged.
  for (double s : {-2147483648.0, -1.0, 0.0, 2147483647.0}) {
    Call("random_set_seed", {s});
    EXPECT_EQ(Call("random_get_seed").real, s);
  }
  // A fractional seed is cut to the integer 2.
  Call("random_set_seed", {2.5});
  EXPECT_EQ(Call("random_get_seed").real, 2);
}

TEST_F(MathFunctions, RandomRangesStayInBounds) {
  Call("random_set_seed", {7.0});
  bool seen_low = false, seen_high = false;
  // 2000 draws from seed 7 must reach both ends of irandom(5.9), so 5.9 gives integers 0 to 5
  // inclusive, while random_range never reaches its upper end.
  for (int i = 0; i < 2000; ++i) {
    double a = Call("irandom", {5.9}).real;
    ASSERT_TRUE(a >= 0 && a <= 5 && a == std::floor(a)) << a;
    seen_low |= a == 0;
    seen_high |= a == 5;
    EXPECT_EQ(Call("irandom", {0.0}).real, 0);
    double b = Call("irandom_range", {3.0, 5.0}).real;
    ASSERT_TRUE(b >= 3 && b <= 5) << b;
    double r = Call("random_range", {-2.0, 2.0}).real;
    ASSERT_TRUE(r >= -2 && r < 2) << r;
    // choose returns one of its arguments, and the real part of the string "x" is 0.
    double c = Call("choose", {"x", 2.0, 3.0}).real;
    ASSERT_TRUE(c == 0 || c == 2 || c == 3);
  }
  EXPECT_TRUE(seen_low && seen_high);
  EXPECT_EQ(Call("irandom_range", {4.0, 3.0}).real, 4) << "floor(b) = floor(a) - 1 gives floor(a)";
  // Limits of 0 and 1 both give 0, the only value below 1 and the result where there is no range
  // to draw from.
  EXPECT_EQ(RandomBelow(0), 0);
  EXPECT_EQ(RandomBelow(1), 0);
}

}  // namespace
