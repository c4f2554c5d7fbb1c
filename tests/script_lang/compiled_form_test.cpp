// Programs run in their compiled form must do exactly what the tree walker
// does: the same outcome, error text, result and variables left behind,
// under a step budget at every count, with missing variables read as 0 or
// as errors, and the same run-time errors reported. Each case runs both ways
// from the same fresh state.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/stream.h"
#include "functions/function_families.h"
#include "script/bytecode.h"
#include "script/script_table.h"
#include "script/script_state.h"
#include "script/variable_list.h"
#include "script/variable_names.h"
#include "tests/support/fixtures/lang_fixture.h"
#include "tests/support/fixtures/scripted_error_form.h"
#include "tests/support/section_writers.h"

namespace {

using langtest::LangTest;

struct ROutcome {
  bool ok = false;
  std::string error;
  std::string result;     // the result's bits and text
  std::string variables;  // self's and the global variables, saved
  std::string reports;    // the run-time errors reported, in order
};

std::string Saved(const CVariableList& list) {
  CStream stream;
  list.SaveToStream(stream);
  return std::string(reinterpret_cast<const char*>(stream.Data()), stream.Size());
}

class CompiledFormTest : public LangTest {
 protected:
  void SetUp() override {
    LangTest::SetUp();
    RegisterAllFunctions();
  }

  // Programs without a loop are left to the tree; an empty loop first
  // makes every case run compiled.
  ROutcome RunAs(const std::string& source, bool compiled, int64_t budget = -1) {
    InitGlobalVariables();
    CInstance* self = AddInstance(0);
    if (preset_) self->variables.SetValue(GetUserVariableId("t"), 0, *preset_);
    CCode code("var loop_; for (loop_ = 0; loop_ < 1; loop_ += 1) {} " + source, false);
    EXPECT_TRUE(code.Compile()) << source;
    g_script.compiled_programs = compiled;
    g_script.step_budget = budget;
    g_script.element_budget = element_budget_;
    RValue result;
    ROutcome outcome;
    ScriptedErrorForm reporter({}, false);
    outcome.ok = ExecuteCode(self, self_, &code, result);
    for (const ScriptedErrorForm::Call& call : reporter.Calls()) outcome.reports += call.text + "|";
    g_script.compiled_programs = false;
    g_script.step_budget = -1;
    g_script.element_budget = -1;
    outcome.error = outcome.ok ? "" : g_errors.code_error_text;
    g_errors.code_error_latched = false;
    outcome.result = std::string(reinterpret_cast<const char*>(&result.real), sizeof result.real) +
                     (result.IsString() ? "s" : "r") + result.Str();
    outcome.variables = Saved(self->variables) + "|" + Saved(GlobalVariables());
    return outcome;
  }

  void ExpectSame(const std::string& source, int64_t budget = -1) {
    SCOPED_TRACE(source + " with budget " + std::to_string(budget));
    const ROutcome tree = RunAs(source, false, budget);
    const ROutcome compiled = RunAs(source, true, budget);
    EXPECT_EQ(tree.ok, compiled.ok);
    EXPECT_EQ(tree.error, compiled.error);
    EXPECT_EQ(tree.result, compiled.result);
    EXPECT_EQ(tree.variables, compiled.variables);
    EXPECT_EQ(tree.reports, compiled.reports);
  }

  // What self's variable t holds when a run starts (unset: nothing).
  std::optional<RValue> preset_;
  int64_t element_budget_ = -1;
};

// Each case exercises the fast path and the fall back to the tree within
// one run (a variable changing type, a missing element, an index that needs
// rounding, a divisor reaching 0).
const std::vector<std::string> kPrograms = {
    // loops, && in a condition, break and continue at several depths
    "var i, j, n; n = 0; for (i = 0; i < 20; i += 1) { j = 0; while (j < i && j * j < 50) { j += 1;"
    " if (j mod 3 == 0) continue; n += j; } if (n > 300) break; } r = n;",
    "var i, n; n = 0; i = 0; do { i += 1; if (i == 5) continue; n += i; } until (i >= 9 || n > 100); r = n;",
    "var i, j; for (i = 0; i < 4; i += 1) { for (j = 0; j < 4; j += 1) { if (j > i) break; s += j; } } r = s;",
    // break and continue from statements the tree runs inside compiled loops
    "var i, n; n = 0; for (i = 0; i < 10; i += 1) { switch (i) { case 3: continue; case 7: n += 100; break; }"
    " repeat (2) { n += 1; if (n > 50) break; } with (self) n += 1; if (i == 8) exit; } r = n;",
    // results: the last assignment, a return of an operator and of a variable
    "var a; a = 3; a *= 2.5;", "var a; a = 3; return a * 2;", "var a; a = 'x'; return a;",
    "for (i = 0; i < 3; i += 1) {}", "r = 1; for (return r * 5; 1; i = 1) {}", "var i; for ({i = 0; exit;}; 1; i = 1) {}",
    // type changes and strings: the tree's route takes over
    "var a, b; a = 1; for (b = 0; b < 4; b += 1) { if (b == 2) a = 'text'; else a = b; } r = a;",
    "var a; a = 'ab'; a += 'cd'; r = a + 'e';", "var a; a = 2; a |= 5; a ^= 1; a &= 6; r = a;",
    // arrays: missing elements, rounding indices, 2D, instance and global arrays
    "var i; for (i = 0; i < 6; i += 1) q[i] = i * i; for (i = 0; i < 6; i += 0.5) s += q[i]; r = s;",
    "var i, j; for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) { g[i, j] = i - j; g[i, j] += 1; }"
    " r = g[2, 1] + g[1, 2];",
    "global.t = 0; for (i = 0; i < 5; i += 1) { global.t += i; global.u[i] = global.t; } r = global.u[4];",
    // rows found once and kept: statements the tree runs grow and move them
    // between reads, index 0 of row 0 is the plain value, a cell turns into
    // a string
    "var i, n; n = 0; w = 1; w[1] = 2; for (i = 0; i < 200; i += 1) { n += w[1] * 3 + w[i mod 2];"
    " repeat (1) w[i + 2] = i; if (i == 150) w[1] = 'a'; } r = n;",
    "var i, n; n = 0; h = 3; h[1, 0] = 5; for (i = 0; i < 100; i += 1) { n += h[1, 0] + h[0, 0] + h[1, i mod 3];"
    " h[1, i mod 3] += 1; repeat (1) { h[i + 2, 0] = i; h[1, i + 3] = i; } } r = n;",
    // element copies: an insertion sort, a 2D transpose through cells that
    // turn into strings or are missing, a copy from a local and from a
    // global, one whose source index needs rounding
    "var i, j, v; for (i = 0; i < 12; i += 1) a[i] = (i * 7) mod 12; for (i = 1; i < 12; i += 1) { v = a[i];"
    " j = i - 1; while (j >= 0) { if (a[j] <= v) break; a[j + 1] = a[j]; j -= 1; } a[j + 1] = v; } r = a[3] + a[9];",
    "var i, j; for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) c[i, j] = i * 3 + j; c[0, 2] = 'x';"
    " for (i = 0; i < 4; i += 1) for (j = 0; j < 3; j += 1) { c[i + 0, j] = c[j, i + 0]; c[j, 0] = c[i, 1]; } r = c[2, 0];",
    "var i, k; global.w = 4; k = 2; for (i = 0; i < 5; i += 1) { e[i] = 0; e[i + 1] = k; e[i * 1] = global.w;"
    " e[i + 0] = e[i / 2]; if (i == 3) k = 'k'; } r = e[4];",
    // errors, reported at the same position with the same text
    "var i; for (i = 0; i < 5; i += 1) r = 10 / (3 - i);", "var a; a = 'x'; while (a) {}",
    "var i; i = 0; if ('s') i = 1;", "var i; i = 0; while (i < 3) { i += 1; r = nothere; }",
    "var i; i = 0; for (i = 0; i < 3; i += 1) q[i - 1] = 1;", "var a; a += 1;",
    // a for loop's step and test as one: counting down, a local bound and
    // step, a bound that stops being a real, a counter turned into a string
    "var i, n, k, b; n = 0; k = 3; b = 20; for (i = 0; i <= b; i += k) n += i; for (i = 9; i > 0; i += -2) n += i;"
    " for (i = 0; i < 10; i += 1) { if (i == 4) b = 'x'; if (i == 6) b = 7; n += 1; } r = n;",
    "var i, n, b; b = 5; for (i = 0; i < b; i += 1) if (i == 3) i = 'a'; r = i;",
    "var i, k; k = 1; for (i = 0; i >= -3; i += k) { if (i == 2) k = -1.5; if (i < -9) break; } r = i;",
    // an operator stored straight into a local: a local with no value before
    // the store, one holding a string, a divisor of 0
    "var a, b; b = 2.5; a = b + 1; r = a;",
    "var a, b, z; a = 'text'; b = 4; z = 0; a = b * 2 - 1; b = a / 2; a = b mod 3; r = a; a = b mod z;",
    // && and || in conditions: the left side deciding alone, nested, and a
    // right side that fails when the left one has already decided
    "var i, n; n = 0; for (i = 0; i < 8; i += 1) if ((i > 2 && i < 5) || i == 0 || !(i != 7)) n += i; r = n;",
    "var i, n; n = 0; i = 0; while (!(i >= 6 || n > 9) && (i < 20 && 1)) { i += 1; n += i; } r = n;",
    "var i, z; z = 0; for (i = 0; i < 3; i += 1) if (i > 9 && i / z > 1) r = 1;",
    "var i; for (i = 0; i < 3; i += 1) if (i < 9 || nothere) r = i;",
    // locals kept in registers through a loop: the tree's statements read
    // and change them between compiled ones (turning one into a string
    // part-way, in a nested loop and in a condition), a local made only
    // inside the loop, one used as an array whose element 0 is its value,
    // and leaving by exit, return, and a for step that breaks or continues
    // the enclosing loop
    "var i, a, n; a = 1; n = 0; for (i = 0; i < 9; i += 1) { a += i; repeat (1) n += a; if (i == 5) repeat (1) a = 'x';"
    " if (i > 5) { a = i; } n += i * 2; } r = n + a;",
    "var i, j, a, n; a = 0; n = 0; for (i = 0; i < 4; i += 1) for (j = 0; j < 4; j += 1) { a += j;"
    " if (test_three(a, 1, 2) > 6) n += 1; with (self) if (i == 2 && j == 1) a = 'ab'; n += 1; a = i * 2 + j; }"
    " r = n;",
    "var i, t, n; n = 0; for (i = 0; i < 5; i += 1) { if (i > 1) n += t; t = i * 2; } r = n;",
    "var i, a, n; a = 5; n = 0; for (i = 0; i < 5; i += 1) { a += 1; a[0] += i; a[1] = a; n += a + a[1]; } r = n;",
    "var i, j, n; n = 0; for (i = 0; i < 6; i += 1) { for (j = 0; j < 3; { j += 1; if (i == 4) break;"
    " if (i == 2) continue; }) n += j; n += 10; } r = n;",
    "var i, j, n; n = 0; for (i = 0; i < 5; i += 1) { for (j = 0; j < 9; j += 1) { if (j == i && i == 3) exit;"
    " n += j; } } r = n;",
    "var i, n; n = 0; for (i = 0; i < 5; i += 1) { n += i; if (n > 5) return n * i; } r = 1;",
    "var i, n; n = 0; i = 0; while (i < 9) { i += 1; if (i == 4) return i + n; n += i; }",
    "var i, n; n = 1; i = 0; do { i += 0.5; n *= 1.5; n -= i; n /= 1.25; n = n mod 7; } until (i >= 5 || n == 'z');"
    " r = n;",
    "var i, z, n; z = 2; n = 0; for (i = 0; i < 6; i += 1) { n += 1 / z; z -= 1; n = n mod z; } r = n;",
    // modulo by constant whole numbers: negative dividends and divisors,
    // dividends that are not whole or beyond 32 bits, the largest divisors
    "var i, n, m; n = 0; for (i = -7; i < 8; i += 1.5) { m = i * 1000003 mod 7; n += m; m = i mod -3; n += m * 10;"
    " n += (i * 2147483647) mod 2147483647 + i mod 1 + (i - 0.25) mod 4 + (i * 300000000) mod -2147483648;"
    " m = (i * 999) mod 65537; n += m * 100; } r = n;",
    // elements indexed by a modulo: appends past the end of a row other
    // reads keep, index 0 as the plain value, a string cell copied, indices
    // to round, beyond the row, negative and negative zero
    "var i, n, v; for (i = 0; i < 6; i += 1) m[i] = i * 3; m = 7; m[4] = 'x'; n = 0; for (i = 0; i < 200; i += 1)"
    " { m[i + 6] = i; n += m[i mod 4] + m[i + 5]; } for (i = 0; i < 9; i += 0.5) { n += m[i mod 3]; v = m[i mod 6]; }"
    " r = n + v; r = m[(i + 33000) mod 40000];",
    "var i, n; for (i = 0; i < 4; i += 1) k[i] = i + 1; k = 9; n = 0; for (i = 2; i > -3; i -= 1)"
    " n += k[(i * 4 - 8) mod 4] * 10 + k[(i - 1) mod 4]; r = n;",
};

TEST_F(CompiledFormTest, GivesWhatTheTreeGives) {
  for (const std::string& source : kPrograms) ExpectSame(source);
}

TEST_F(CompiledFormTest, MissingVariablesReadAsZeroTheSameWay) {
  g_settings.uninitialised_zero = true;
  for (const std::string& source : kPrograms) ExpectSame(source);
}

// A real can keep the text it had as a string (data structure cells do):
// a copy of it into an element keeps that text.
TEST_F(CompiledFormTest, CopiesKeepTheTextARealKept) {
  RValue kept("kept");
  kept.SetRealKeepingText(5);
  preset_ = kept;
  for (const char* source : {
           "var i, k; k = t; for (i = 0; i < 3; i += 1) { d[i] = 1; d[i + 0] = k; d[i * 1] = t; } r = d[1];",
           "var i; d[0, 0] = 1; d[1, 1] = 2; for (i = 0; i < 2; i += 1) { d[0, i] = t; d[1, i + 0] = d[0, i]; }"
           " r = d[1, 1];",
           // built-ins that give an argument back whole
           "var i; for (i = 0; i < 2; i += 1) { d[i] = min(t, 9); e = median(1, t, 9); f = max(t, i) + 1; } r = e;",
       }) {
    ExpectSame(source);
  }
}

// Built-ins that compute a real from reals are called from compiled code;
// bad arguments (strings, values out of their range) leave the call to the
// built-in, which reports its error once and gives 0, and the statement
// goes on or fails as the tree's does.
TEST_F(CompiledFormTest, CallsOfRealBuiltinsGiveWhatTheTreeGives) {
  const std::vector<std::string> good = {
      "var i, n; n = 0; for (i = -3; i < 4; i += 0.75) { n += abs(i) + sqr(i) + sign(i) + frac(i) + round(i)"
      " + floor(i) + ceil(i); n += sin(i) * cos(i) + tan(i) + arctan(i) + arctan2(i, 2) + exp(i) + degtorad(i)"
      " - radtodeg(i); n += min(i, 1, n) + max(i, 2) + min() + min3(i, 0, 1) + max3(1, i, 0) + mean(i, 1, 2)"
      " + median(i, 3, 0, 2) + median(); n += point_distance(0, 0, i, 1) + point_direction(i, 0, 1, 2)"
      " + point_direction(i, 0, i, 2) + lengthdir_x(i, 30) + lengthdir_y(3, i * 90); } r = n;",
      // in conditions, a return, a loop that keeps its locals in registers
      "var i, d; d = 0; for (i = 0; i < 9; i += 1) { d = sqrt(i * i + d); if (abs(d - 4) < 1) continue;"
      " if (floor(d) == 7 || !sign(d)) break; } return power(d, 2) + floor(d * 1000);",
  };
  const std::vector<std::string> bad = {
      "var i, n; n = 0; for (i = -2; i < 3; i += 1) { n += sqrt(i) + ln(i) + log2(i) + log10(i) + arcsin(i)"
      " + arccos(i / 2) + power(i, -1) + power(i, 0.5) + logn(i, 2) + logn(2, i) + exp(i * 400); } r = n;",
      // a string (its real part 0 to the built-in) or a missing variable as
      // an argument
      "var i, s; s = 'ab'; for (i = 0; i < 3; i += 1) { q = sqrt(s) + abs(i); m = max(s, 'b', i); n = min(i, s); }",
      "var i; for (i = 0; i < 3; i += 1) r = abs(i) + floor(nothere);",
      // both sides of && are evaluated: the failing call after a left side
      // that decides alone is still made
      "var i; for (i = 0; i < 3; i += 1) if (i > 9 && sqrt(i - 5) > 1) r = 1;",
      // the 0 a failed call gives, divided by
      "var i; for (i = 1; i > -2; i -= 1) r = 1 / sqrt(i);",
  };
  for (const std::string& source : good) {
    ExpectSame(source);
    EXPECT_EQ(RunAs(source, true).reports, "") << source;
  }
  for (const std::string& source : bad) ExpectSame(source);
  // Reports are compared: the first row makes some.
  EXPECT_NE(RunAs(bad[0], true).reports, "");
  g_settings.uninitialised_zero = true;
  ExpectSame(bad[2]);
}

// argument0..15 are read straight from the arguments by name; argument[k]
// through its getter and setter.
template <int... N>
void RegisterArgumentNames(std::integer_sequence<int, N...>) {
  auto one = [](const std::string& name, TVariableGetter getter, TVariableSetter setter) {
    if (FindBuiltinVariable(name) < 0) RegisterVariable(name, getter, setter, true);
  };
  (one("argument" + std::to_string(N),
       [](CInstance*, int32_t, RValue& v) { CopyValue(v, g_script.arguments[N]); return true; },
       [](CInstance*, int32_t, const RValue& v) { CopyValue(g_script.arguments[N], v); return true; }),
   ...);
  if (FindBuiltinVariable("argument") >= 0) return;
  RegisterVariable(
      "argument",
      [](CInstance*, int32_t index, RValue& v) { CopyValue(v, g_script.arguments[index & 15]); return true; },
      [](CInstance*, int32_t index, const RValue& v) { CopyValue(g_script.arguments[index & 15], v); return true; },
      true);
}

// The scripts the call cases use: with and without a loop (run compiled
// and on the tree), giving a string, a real or nothing, failing, leaving by
// exit, changing global variables and arrays, recursing.
void LoadScripts(const std::vector<std::pair<std::string, std::string>>& scripts) {
  CStream section;
  WriteScriptSources(section, scripts);
  RegisterArgumentNames(std::make_integer_sequence<int, kScriptArgumentCount>());
  ASSERT_TRUE(LoadScripts(section));
  ASSERT_TRUE(CompileScripts()) << g_errors.code_error_text;
}

const std::vector<std::pair<std::string, std::string>> kCallScripts = {
    {"add3", "return argument0 + argument1 * 2 + argument[2];"},
    {"looped", "var i, s; s = 0; for (i = 0; i < argument0; i += 1) s += i; return s;"},
    {"text_or_real", "if (argument0 > 2) return 'big'; return argument0;"},
    {"fails", "if (argument0 == 3) return nothere + 1; return argument0;"},
    {"bump", "global.calls += 1; a[argument0] = argument0 * 10; a[argument0 + 1] = 1; return global.calls;"},
    {"exits", "global.calls += 1; if (argument0 > 1) exit; return 7;"},
    {"rec", "var i, s; if (argument0 <= 0) return 1; s = 0; for (i = 0; i < 2; i += 1) s += rec(argument0 - 1);"
            " return s + argument0;"},
    {"ident", "return argument0;"},
    {"sixteen", "return argument0 + argument7 * 2 + argument15 * 3 + argument[argument0];"},
};

// Scripts called inside compiled loops: their values into compiled
// arithmetic, as statements, in returns; values that are no real, a guard
// failing after the call (the call is made once: global.calls counts),
// errors and exit inside the script, reads before the call that the script
// changes, arrays the script grows between compiled reads, recursion.
const std::vector<std::string> kCallPrograms = {
    "var i, n; n = 0; for (i = 0; i < 6; i += 1) { n += add3(i, i * 2, 1) * 2; n -= looped(i) + i; } r = n;",
    "var i, n, a; a = 1; n = 0; for (i = 0; i < 9; i += 1) { a += i; n += looped(a mod 4) + a; ident(n); } r = n;",
    "var i, n, s; s = ''; for (i = 0; i < 5; i += 1) { n = text_or_real(i); if (i >= 2) s += text_or_real(i + 1); }"
    " r = s; q = n;",
    "var i, n; n = 0; global.calls = 0; for (i = 0; i < 5; i += 1) n += text_or_real(i) * 2;",
    "var i, n; global.calls = 0; global.g = 2; n = 0; for (i = 0; i < 6; i += 1) { if (i == 3) global.g = 'x';"
    " n += bump(i) * global.g; }",
    "var i, n; n = 0; for (i = 0; i < 6; i += 1) n += fails(i); r = n;",
    "var i; r = 5; for (i = 0; i < 3; i += 1) if (i == 2) return (-(i + 1) && 1) * fails(i + 1);",
    "var i; for (i = 0; i < 6; i += 1) { fails(i); }",
    "var i, n; global.calls = 0; n = 0; for (i = 0; i < 4; i += 1) { exits(i); n += exits(i) + 1; r = n; }",
    "var i, n; global.calls = 1; n = 0; for (i = 0; i < 4; i += 1) n += global.calls + bump(i); r = n;",
    "var i; global.calls = 0; a[0] = 1; for (i = 0; i < 5; i += 1) a[i + 2] = bump(i) + a[i] + a[i + 1]; r = a[5];",
    "var i; r = 0; for (i = 0; i < 3; i += 1) r += rec(i + 2);",
    "var i; for (i = 0; i < 5; i += 1) if (i == 3) return text_or_real(i); r = 1;",
    "var i; for (i = 0; i < 5; i += 1) if (i == 3) return looped(i) * 2 + ident(i);",
    "var i, n; n = 0; for (i = 0; i < 3; i += 1) n += sixteen(i, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, i);"
    " r = n;",
    // an element's indices come before the call, a local read before it is
    // read before it: a bad index or a missing local stops the statement
    // before the call (global.calls counts); an index the call gives fails
    // after it
    "var i; for (i = 2; i > -3; i -= 1) { a[i + 1] = ident(i) * 2; a[i] = ident(i) + 1; }",
    "var i, k; global.calls = 0; for (i = 0; i < 3; i += 1) { b[0, 31999 + i] = bump(i); }",
    "var i, k; global.calls = 0; k = 1; for (i = 0; i < 3; i += 1) { if (i == 2) k = 'k'; b[k, 0] = bump(i); }",
    "var i, k, n; global.calls = 0; n = 0; for (i = 0; i < 3; i += 1) { n += k * bump(i); k = i; }",
    "var i; global.calls = 0; for (i = 0; i < 3; i += 1) { b[1, bump(i) - 2] = i; }",
    // arguments that are no plain real leave the statement to the tree
    "var i, n; n = 0; for (i = 0; i < 4; i += 1) { n += add3(i, nothere, 1); } r = n;",
    "var i, k; k = 1; for (i = 0; i < 4; i += 1) { if (i == 2) k = 'k'; r = ident(k) + ident(i); }",
    // a count, like a condition, is no statement of its own: the tree
    // makes its calls
    "var i, n; n = 0; for (i = 0; i < 4; i += 1) repeat (ident(i) + 1) { n += 1; if (i == 3) break; } r = n;",
    "var n; n = 0; repeat (text_or_real(ident(3))) break; repeat (ident(add3(1, 1, 1))) n += 1; r = n;",
};

TEST_F(CompiledFormTest, ScriptCallsInCompiledLoopsGiveWhatTheTreeGives) {
  LoadScripts(kCallScripts);
  for (const std::string& source : kCallPrograms) ExpectSame(source);
  g_settings.uninitialised_zero = true;
  for (const std::string& source : kCallPrograms) ExpectSame(source);
  for (int64_t budget = 0; budget < 60; budget += 3) ExpectSame(kCallPrograms[4], budget);
  for (int64_t budget = 0; budget < 120; budget += 7) ExpectSame(kCallPrograms[10], budget);
  FreeScripts();
}

// A replay that fails before it reaches its call (at an index) leaves no
// value behind for the next evaluation of the call, here on the tree.
TEST_F(CompiledFormTest, AFailedReplayLeavesNoCallValueBehind) {
  LoadScripts(kCallScripts);
  CCode code("var i, k; k = t; for (i = 0; i < 1; i += 1) d[k] = ident(t) + 1;", false);
  ASSERT_TRUE(code.Compile());
  CInstance* self = AddInstance(0);
  RValue ignored;
  self->variables.SetValue(GetUserVariableId("t"), 0, RValue(-1.0));
  g_script.compiled_programs = true;
  EXPECT_FALSE(ExecuteCode(self, self, &code, ignored));
  g_script.compiled_programs = false;
  g_errors.code_error_latched = false;
  self->variables.SetValue(GetUserVariableId("t"), 0, RValue(0.0));
  EXPECT_TRUE(ExecuteCode(self, self, &code, ignored)) << g_errors.code_error_text;
  RValue d;
  self->variables.GetValue(GetUserVariableId("d"), 0, d);
  EXPECT_EQ(d.real, 1);
  FreeScripts();
}

// A script's value kept whole: returned and passed on with the text its
// real kept, and stored as a plain real.
TEST_F(CompiledFormTest, ScriptCallsPassAndReturnTheTextARealKept) {
  LoadScripts(kCallScripts);
  RValue kept("kept");
  kept.SetRealKeepingText(5);
  preset_ = kept;
  for (const char* source : {
           "var i; for (i = 0; i < 2; i += 1) { d[i] = ident(t); e = ident(t) + i; ident(t); } r = d[1];",
           "var i; for (i = 0; i < 2; i += 1) if (i == 1) return ident(t);",
       }) {
    ExpectSame(source);
  }
  FreeScripts();
}

// Elements a compiled assignment makes count against the element budget as
// the tree's do; a refused store leaves the element missing.
TEST_F(CompiledFormTest, MakesElementsWithinTheSameElementBudget) {
  for (int64_t budget : {0, 3, 7, 40}) {
    element_budget_ = budget;
    ExpectSame("var i; for (i = 0; i < 5; i += 1) { q[i] = i; g[i, i + 1] = i; } r = q[2] + g[2, 3];");
  }
}

TEST_F(CompiledFormTest, StopsAtTheSameStatementUnderAStepBudget) {
  const std::string source =
      "var i, j, n; n = 0; for (i = 0; i < 6; i += 1) { j = i; while (j > 0) { j -= 2; if (j == 1) break; n += j; }"
      " switch (i) { case 2: n += 1; break; } }";
  for (int64_t budget = 0; budget < 80; ++budget) ExpectSame(source, budget);
}

TEST_F(CompiledFormTest, MakesAFormWithAndWithoutAStepBudget) {
  CCode loop("var i, s; for (i = 0; i < 3; i += 1) s += i;", false);
  ASSERT_TRUE(loop.Compile());
  EXPECT_NE(BytecodeFor(&loop, false), nullptr);
  EXPECT_NE(BytecodeFor(&loop, true), nullptr);
  // Without a while, do or for loop, the tree runs the program.
  CCode straight("var a; a = 1; repeat (3) a += 1; if (a > 2) return a * 2;", false);
  ASSERT_TRUE(straight.Compile());
  EXPECT_EQ(BytecodeFor(&straight, false), nullptr);
}

// A script with a loop calling itself to the deepest nesting allowed: the
// compiled form's frame is small enough for every level to fit the stack.
TEST_F(CompiledFormTest, ScriptsWithLoopsRecurseToTheCallLimit) {
  CStream slot;
  slot.WriteBoolean(true);
  slot.WriteString("deep");
  slot.WriteInteger(800);
  slot.WriteString("var i, s; s = 0; for (i = 0; i < 3; i += 1) s += i; depth += 1; if (depth < " +
                   std::to_string(kMaxScriptDepth - 1) + ") deep(); sum += s;");
  CStream section;
  section.WriteInteger(800);
  section.WriteInteger(1);
  section.WriteCompressedStream(slot);
  section.SetPosition(0);
  ASSERT_TRUE(LoadScripts(section));
  ASSERT_TRUE(CompileScripts()) << g_errors.code_error_text;
  g_script.compiled_programs = true;
  const langtest::RRun run = Run("depth = 0; sum = 0; deep();");
  g_script.compiled_programs = false;
  FreeScripts();
  EXPECT_TRUE(run.ok) << run.text;
  EXPECT_EQ(Real("depth"), kMaxScriptDepth - 1);
  EXPECT_EQ(Real("sum"), 3 * (kMaxScriptDepth - 1));
}

// Loops over locals with fractional parts, whose sums and products take
// the tests that suit them, and products by short constants, which take
// none: the same bits as the tree's, at the rounding edges (sums a 2^-53
// apart, ties after the 64-bit step), through subnormals and overflow, and
// when a statement the tree runs changes a local's type.
TEST_F(CompiledFormTest, FractionalArithmeticGivesTheTreesBits) {
  for (const char* source : {
           "var x, y, xt, i, n; x = 0; y = 0; n = 0; for (i = 0; i < 300; i += 1) { xt = x * x - y * y - 0.7454;"
           " y = 2 * x * y + 0.113; x = xt; n += x * 1000000000000000 - y; } r = n;",
           "var a, b, c, i, n; a = 1; b = power(2, -53) + power(2, -105); n = 0; for (i = 0; i < 60; i += 1)"
           " { c = a + b; n = n * 0.5 + (c - a); a = a * 1.5 - c * 0.3; b = b * 0.75 - power(2, -60 - i); } r = n;",
           "var x, y, i; x = power(2, -1070) * 3; y = power(10, 300); for (i = 0; i < 40; i += 1)"
           " { x = 0.5 * x + 2047 * x * 0.125; y = y * 1024 - 0.5 * y; } r = x + y * 0; s = y;",
           "var x, y, i, n; x = 0.1; y = 0.3; n = 0; for (i = 0; i < 20; i += 1) { n += x * y + y * y;"
           " if (i == 9) { with (self) x = 'a'; n += string_length(x); x = 0.7; } y = y * 1.0000001 - x * x; } r = n;",
       }) {
    ExpectSame(source);
  }
}

// Repeat and switch statements run in the compiled form, with the loops
// inside them: a count rounded halves to even, not a number, or changed by
// the body; fall-through, a default met before the matching case, string
// cases, case values evaluated only up to the match (their reports show
// it); break and continue at every depth; a statement the tree runs that
// turns a local of a loop kept in registers into a string; and the same
// steps under a budget.
TEST_F(CompiledFormTest, RepeatAndSwitchGiveWhatTheTreeGives) {
  const std::vector<std::string> programs = {
      "var i, n, c; n = 0; for (i = 0; i < 6; i += 1) { c = i - 0.5; repeat (c) { n += 1; if (n mod 4 == 0) continue;"
      " n += 10; repeat (2.5) n += 100; } repeat (c * 2) { c = 0; n += 1000; if (n > 9000) break; } } r = n;",
      "var i, n; n = 0; for (i = 0; i < 3; i += 1) repeat (i + 0.5) { var j; for (j = 0; j < 3; j += 1) {"
      " if (j == 2) break; n += j; } } repeat (3.5) n += 1; r = n;",
      "var i; for (i = 0; i < 3; i += 1) repeat ('ab') r = 1;", "var i; for (i = 0; i < 3; i += 1) repeat (nothere) r = 1;",
      "var i, n, s; n = 0; for (i = 0; i < 5; i += 1) { switch (i) { case 0: n += 1; case 1: n += 10; break;"
      " default: n += 100; case 3: n += 1000; continue; case 4: n += 10000; } n += 0.5; } r = n;",
      "var i, n; n = 0; s = 'b'; for (i = 0; i < 3; i += 1) { switch (s) { case 'a': n += 1; break; case 1: n += 2;"
      " case 'b': n += 3; s = 'c'; break; } switch (i + 1) { case sqrt(i - 1) + 2: n += 5; break;"
      " case floor(-1) + 3: n -= 1; default: repeat (2) { if (n > 8) exit; n += 1; } } } r = n;",
      "var i, x, n; x = 1; n = 0; for (i = 0; i < 4; i += 1) { switch (i) { case 2: with (self) x = 'a';"
      " n += string_length(x); x = 2; break; default: n += x * 2; } repeat (1) n += x; } r = n;",
      "var i; for (i = 0; i < 3; i += 1) switch (nothere) { case 1: r = 1; }",
      "var i; for (i = 0; i < 3; i += 1) { switch (i) { case 1: return i * 7; } }",
  };
  for (const std::string& source : programs) ExpectSame(source);
  g_settings.uninitialised_zero = true;
  ExpectSame(programs[3]);
  ExpectSame(programs[7]);
  g_settings.uninitialised_zero = false;
  for (int64_t budget = 0; budget < 60; budget += 3) {
    ExpectSame(programs[0], budget);
    ExpectSame(programs[4], budget);
  }
}

// With statements run in the compiled form, each program run both ways in
// a fresh room of four instances of three objects (the first is self, the
// second other): all, an object's instances, one instance by id, self,
// other, noone and targets that are errors; break and continue over one
// instance and over several; exit, return and errors inside the body;
// nested withs; an instance destroyed before its round; loops inside.
TEST_F(CompiledFormTest, WithGivesWhatTheTreeGives) {
  auto run = [&](const std::string& source, bool compiled, int64_t budget) {
    CRoomInstances room;
    std::vector<std::unique_ptr<CInstance>> instances;
    for (int32_t k = 0; k < 4; ++k) {
      instances.push_back(std::make_unique<CInstance>(100101 + k, 0, 0, k == 0 ? 0 : k == 3 ? 2 : 1));
      room.Add(instances.back().get());
      instances.back()->variables.SetValue(GetUserVariableId("k"), 0, RValue(static_cast<double>(k)));
    }
    SetCurrentRoomInstances(&room);
    InitGlobalVariables();
    CCode code("var loop_; for (loop_ = 0; loop_ < 1; loop_ += 1) {} " + source, false);
    EXPECT_TRUE(code.Compile()) << source;
    g_script.compiled_programs = compiled;
    g_script.step_budget = budget;
    ScriptedErrorForm reporter({}, false);
    RValue result;
    const bool ok = ExecuteCode(instances[0].get(), instances[1].get(), &code, result);
    g_script.compiled_programs = false;
    g_script.step_budget = -1;
    std::string outcome = (ok ? "ok" : g_errors.code_error_text) + "|";
    g_errors.code_error_latched = false;
    for (const ScriptedErrorForm::Call& call : reporter.Calls()) outcome += call.text + "|";
    outcome += std::string(reinterpret_cast<const char*>(&result.real), sizeof result.real) + result.Str();
    for (const auto& instance : instances) outcome += "|" + Saved(instance->variables) + (instance->marked_destroyed ? "d" : "");
    outcome += "|" + Saved(GlobalVariables());
    SetCurrentRoomInstances(&room_);
    return outcome;
  };
  const std::vector<std::string> programs = {
      "var i, n; n = 0; for (i = 0; i < 3; i += 1) { with (all) { n += 1; x = n + k; if (n == 5) continue;"
      " if (n > 9) break; n += 0.5; } } r = n;",
      "var i, n; n = 0; with (all) x = 0; for (i = 0; i < 4; i += 1) { with (1) { x += i; n += k; }"
      " with (self) { if (i == 2) break; n += 10; } n += 100; } r = n;",
      "var i, n; n = 0; with (all) x = 0; for (i = 0; i < 3; i += 1) { with (other) { continue; n = -5; }"
      " with (100103) { x += 1; n += x; } with (noone) n = -1; with (100999) n = -2; n += 1; } r = n;",
      "var n; n = 0; with (all) { if (k == 1) with (100103) instance_destroy(); with (other) y = k; n += k + 1; }"
      " r = n;",
      "var j, n; n = 0; with (all) { for (j = 0; j < 3; j += 1) { n += j * k; if (n > 12) exit; } z = n; } r = n;",
      "var i; for (i = 0; i < 3; i += 1) with (1) if (k == 2) return i * 10 + k;",
      "var i; with (self) { r = 1; break; } r = 2;",
      // each instance's own array: rows found in one round are not the next's
      "var i, n; n = 0; with (all) { w[0] = k; w[1] = k * 2; w[1, 1] = k * 3; } for (i = 0; i < 2; i += 1)"
      " with (all) { n += w[1] + w[1, 1] + other.w[1]; w[1] += 1; } r = n;",
      "var i; for (i = 0; i < 2; i += 1) with ('a') r = 1;",
      "var i; for (i = 0; i < 2; i += 1) with (global) r = 1;",
      "var i; for (i = 0; i < 2; i += 1) with (all) { r = k; q += nothere; }",
  };
  for (const std::string& source : programs) EXPECT_EQ(run(source, false, -1), run(source, true, -1)) << source;
  for (int64_t budget = 0; budget < 50; budget += 2) {
    EXPECT_EQ(run(programs[0], false, budget), run(programs[0], true, budget)) << budget;
    EXPECT_EQ(run(programs[7], false, budget), run(programs[7], true, budget)) << budget;
  }
}

}  // namespace
