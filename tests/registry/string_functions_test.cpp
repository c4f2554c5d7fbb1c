// Conversion and string built-ins, by tables of cases.
#include "functions/function_string.h"
#include "tests/support/fixtures/registry_support.h"

namespace {

using registry_test::Call;
using registry_test::LastMessage;
using registry_test::UseRecordingReporter;

// As in the math tests, each test starts with a fresh recording reporter and an empty message
// list.
class StringFunctions : public ::testing::Test {
 protected:
  void SetUp() override { UseRecordingReporter(); }
};

TEST_F(StringFunctions, RealToText) {
  // Integers print without decimals up to 9.2e18, non-integers with two decimals, rounding 0.125
  // up and dropping the sign of a value that rounds to 0.00; magnitudes of 1e20 give "ERROR" and a
  // large non-integer switches to exponent form.
  const std::pair<double, const char*> cases[] = {
      {3, "3"},
      {-7, "-7"},
      {0, "0"},
      {2.5, "2.50"},
      {1.0 / 3, "0.33"},
      {-2.456, "-2.46"},
      {-0.004, "0.00"},
      {-0.006, "-0.01"},
      {0.125, "0.13"},
      {123456789.126, "123456789.10"},
      {1e15, "1000000000000000"},
      {9.2e18, "9200000000000000000"},
      {1e20, "ERROR"},
      {-1e20, "ERROR"},
      {12345678901.5, "1.23456789E10"},
      {9999999999.996, "1E10"},
      {0.000001, "0.00"},
  };
  for (const auto& [value, text] : cases) {
    RValue result = Call("string", {value});
    EXPECT_TRUE(result.IsString());
    EXPECT_EQ(result.Str(), text) << value;
  }
  // A string argument comes back unchanged.
  EXPECT_EQ(Call("string", {"abc"}).Str(), "abc");
}

TEST_F(StringFunctions, TextToReal) {
  // Surrounding spaces and tabs are skipped, an empty or blank text gives 0, and an exponent too
  // small, as in 1e-400, gives 0 without a message.
  const std::pair<const char*, double> numbers[] = {
      {" 12.5 ", 12.5}, {"", 0},     {"  \t", 0}, {"1e3", 1000}, {"-.5", -0.5}, {"+2.", 2},
      {"1E-2", 0.01},   {"007", 7},  {"1e-400", 0},
  };
  for (const auto& [text, value] : numbers) {
    RValue result = Call("real", {text});
    EXPECT_TRUE(result.IsReal());
    EXPECT_DOUBLE_EQ(result.real, value) << text;
  }
  EXPECT_TRUE(registry_test::Recorder().shown.empty());
  // Trailing text, commas, hex, a lone sign or dot, a second dot, inner spaces, inf, nan and an
  // overflowing exponent each report one message and give 0.
  for (const char* bad : {"12abc", "1,5", "0x10", ".", "-", "1e", "1.2.3", "1 2", "inf", "nan", "1e400"}) {
    size_t before = registry_test::Recorder().shown.size();
    EXPECT_EQ(Call("real", {bad}).real, 0) << bad;
    ASSERT_EQ(registry_test::Recorder().shown.size(), before + 1) << bad;
    EXPECT_EQ(LastMessage(), "Error in function real().");
  }
  // A real argument passes through unchanged.
  EXPECT_EQ(Call("real", {4.25}).real, 4.25);
}

TEST_F(StringFunctions, FormatPadsAndNeverCuts) {
  // Width pads on the left and is never met by cutting: width 2 still gives all four characters of
  // 3.14.
  EXPECT_EQ(Call("string_format", {3.14159, 8.0, 2.0}).Str(), "    3.14");
  EXPECT_EQ(Call("string_format", {3.14159, 2.0, 2.0}).Str(), "3.14");
  EXPECT_EQ(Call("string_format", {3.0, 0.0, 0.0}).Str(), "3");
  EXPECT_EQ(Call("string_format", {-1.5, 6.0, 3.0}).Str(), "-1.500");
  // Zero decimals round halves away from zero, so 2.5 gives 3, unlike round, which gives 2.
  EXPECT_EQ(Call("string_format", {2.5, 0.0, 0.0}).Str(), "3") << "halves away from zero";
  // A string is returned as it is, and a value too large for fixed notation prints in exponent
  // form.
  EXPECT_EQ(Call("string_format", {"text", 10.0, 2.0}).Str(), "text");
  EXPECT_EQ(Call("string_format", {1e20, 0.0, 2.0}).Str(), "1E20");
  EXPECT_EQ(FormatRealFixed(1.5e-7, 18, 2, 2), "0.00");
}

// The expected value may be a string or a real, so the loop compares kind, text and real part
// together.
struct TextCase {
  const char* name;
  std::vector<RValue> args;
  RValue expected;
};

TEST_F(StringFunctions, StringBuiltins) {
  // chr keeps the low byte, so 321 = 256 + 65 gives "A". Positions are 1-based; index 0 counts as
  // the first character for string_char_at, string_copy and string_insert but deletes nothing in
  // string_delete, and a count of 0 or less copies or deletes nothing. string_replace_all does not
  // rescan its replacement, so "aXa" gives "aaXaa", and string_count counts non-overlapping
  // matches: two in "aaaa", one in "aaa". Case changes touch only ASCII letters.
  const TextCase cases[] = {
      {"chr", {65.0}, "A"},
      {"chr", {321.0}, "A"},
      {"ord", {""}, 0.0},
      {"ord", {5.0}, 0.0},
      {"ord", {"\xFF"}, 255.0},
      {"string_length", {"hello"}, 5.0},
      {"string_length", {3.0}, 0.0},
      {"string_pos", {"lo", "hello"}, 4.0},
      {"string_pos", {"", "hello"}, 0.0},
      {"string_pos", {"x", "hello"}, 0.0},
      {"string_char_at", {"abc", 0.0}, "a"},
      {"string_char_at", {"abc", 4.0}, ""},
      {"string_char_at", {"abc", 2.5}, "b"},
      {"string_copy", {"abcdef", 0.0, 2.0}, "ab"},
      {"string_copy", {"abcdef", 3.0, 100.0}, "cdef"},
      {"string_copy", {"abcdef", 2.0, -1.0}, ""},
      {"string_copy", {"", 1.0, 1.0}, ""},
      {"string_delete", {"abcdef", 0.0, 2.0}, "abcdef"},
      {"string_delete", {"abcdef", 5.0, 10.0}, "abcd"},
      {"string_delete", {"abcdef", 2.0, 0.0}, "abcdef"},
      {"string_delete", {"abcdef", 2.0, 2.0}, "adef"},
      {"string_insert", {"X", "abc", 0.0}, "Xabc"},
      {"string_insert", {"X", "abc", 10.0}, "abcX"},
      {"string_insert", {"X", "abc", 2.0}, "aXbc"},
      {"string_insert", {"", "abc", 2.0}, "abc"},
      {"string_lower", {"AbC\xC9"}, "abc\xC9"},
      {"string_upper", {"aBc\xE9"}, "ABC\xE9"},
      {"string_repeat", {"ab", 3.0}, "ababab"},
      {"string_repeat", {"ab", -1.0}, ""},
      {"string_repeat", {"ab", 2.5}, "abab"},
      {"string_letters", {"a1-B2_c"}, "aBc"},
      {"string_digits", {"a1-B2_c"}, "12"},
      {"string_lettersdigits", {"a1-B2_c"}, "a1B2c"},
      {"string_replace", {"abab", "b", "c"}, "acab"},
      {"string_replace_all", {"aaaa", "aa", "b"}, "bb"},
      {"string_replace_all", {"abc", "", "x"}, "abc"},
      {"string_replace_all", {"aXa", "a", "aa"}, "aaXaa"},
      {"string_count", {"aa", "aaaa"}, 4.0 / 2},
      {"string_count", {"aa", "aaa"}, 1.0},
      {"string_count", {"", "abc"}, 0.0},
  };
  for (const TextCase& c : cases) {
    RValue result = Call(c.name, c.args);
    EXPECT_EQ(result.IsString(), c.expected.IsString()) << c.name << " " << ::testing::PrintToString(c.args.size());
    EXPECT_EQ(result.Str(), c.expected.Str()) << c.name;
    EXPECT_EQ(result.real, c.expected.real) << c.name;
  }
  // chr(0) gives a one-byte string, so the zero byte is kept rather than ending the text.
  RValue nul = Call("chr", {0.0});
  EXPECT_EQ(nul.Str().size(), 1u);
  EXPECT_TRUE(registry_test::Recorder().shown.empty());
}

TEST_F(StringFunctions, HugeRepeatIsRefusedNotAllocated) {
  // 1e12 copies of four bytes is refused with a message, and the result stays the preset real 0.
  RValue result = Call("string_repeat", {"abcd", 1e12});
  EXPECT_TRUE(result.IsReal());
  EXPECT_EQ(LastMessage(), "Error in function string_repeat().");
}

}  // namespace
