// Statements, variables, targets and run-time messages of the interpreter.
#include "core/loading/game_settings.h"
#include "tests/support/fixtures/lang_fixture.h"

using langtest::LangTest;

namespace {

// One row of the statement table: the source runs as a program on a cleared self_, then the named
// variable is read from self_ and must equal expected exactly, or be missing when expected is
// kAbsent.
struct RValueCase {
  const char* source;
  const char* variable;
  double expected;  // NaN-free; -12345: the variable must not exist
};

// Sentinel for "the variable must not exist". No row expects -12345 as a real value, and the test
// compares with exact ==.
constexpr double kAbsent = -12345;

const RValueCase kStatementCases[] = {
    {"switch (3) { case 1: a = 1; case 3: a = 3; case 4: a = 4; break; default: a = 0; }", "a", 4},
    {"switch (2) { default: a = 1; case 2: b = 1; }", "a", 1},
    {"switch (2) { default: a = 1; case 2: b = 1; }", "b", 1},
    {"a = 0; switch ('') { case 0: a = 1; }", "a", 0},
    {"switch ('x') { case 'x': a = 1; }", "a", 1},
    {"x = 1.00000000000001; switch (x) { case 1: a = 1; break; default: a = 2; }", "a", 2},  // no tolerance
    {"switch (0.1 + 0.2) { case 0.3: a = 1; }", "a", 1},  // 0.3 is read digit by digit: 3 * 0.1
    {"switch (5) { case 1: a = 1; }", "a", kAbsent},
    {"n = 0; while (1) { n += 1; switch (n) { case 3: continue; } if n > 5 break; }", "n", 6},
    {"n = 0; repeat (2.5) n += 1;", "n", 2},
    {"n = 0; repeat (3.5) n += 1;", "n", 4},
    {"n = 0; repeat (-1) n += 1;", "n", 0},
    {"n = 0; repeat (5) { n += 1; if n == 2 break; }", "n", 2},
    {"n = 0; while (n < 10) n += 3;", "n", 12},
    {"i = 0; do i += 1 until i >= 5", "i", 5},
    {"i = 0; do { i += 1; if i == 2 break; } until i >= 5", "i", 2},
    {"s = 0; for (i = 0; i < 5; i += 1) { if i == 2 continue; s += i; }", "s", 8},
    {"for (i = 0; i < 5; i += 1) { if i == 3 break; }", "i", 3},
    {"break; a = 1;", "a", kAbsent},
    {"a = 1; continue; a = 2;", "a", 1},
    {"a = 1; exit; a = 2;", "a", 1},
    {"if 0.5 a = 1 else a = 2", "a", 1},
    {"if 0.49 a = 1 else a = 2", "a", 2},
    {"a[31999, 31999] = 7; b = a[31999, 31999];", "b", 7},
    {"a[3] = 7; b = a[1] + a[2];", "b", 0},
    {"a = 5; a[2] = 1; b = a[0];", "b", 5},
    {"var i; i = 3;", "i", kAbsent},
    {"x = 1; var x; x = 2;", "x", 1},
    {"x = 2; x *= 3; x -= 1; x /= 2; x |= 8; x &= 12; x ^= 1;", "x", 9},
    {"x = 'a'; x += 'b'; y = x == 'ab';", "y", 1},
    {"self.x = 4; other.x += 1;", "x", 5},
    {"(-1).x = 3;", "x", 3},
    {"test_rw = 8; x = test_rw;", "x", 8},
};

// Clearing the variables for each row keeps one row's leftovers from satisfying a later kAbsent
// check or value check. A present value must also be real, not a string.
TEST_F(LangTest, StatementSemantics) {
  for (const RValueCase& c : kStatementCases) {
    SCOPED_TRACE(c.source);
    self_->variables.Clear();
    langtest::RRun run = Run(c.source);
    ASSERT_TRUE(run.compiled && run.ok) << run.text;
    RReadValue v = Var(c.variable);
    if (c.expected == kAbsent) {
      EXPECT_TRUE(v.missing);
    } else {
      ASSERT_TRUE(v.IsReal());
      EXPECT_EQ(v.real, c.expected);
    }
  }
}

// r starts as the string "caller" so a program that assigns nothing can be told apart. The
// expected results are: the last completed assignment (b = 2, since exit stops before c = 3); the
// return value; or the last statement of the loop body, test_record(2). An unassigned result keeps
// the caller's value. On failure, TryExecuteCode leaves the string "ERROR" in its result.
TEST_F(LangTest, ProgramResult) {
  RValue preset("caller");
  CCode assign("a = 5;", false);
  ASSERT_TRUE(assign.Compile());
  RValue r = preset;
  ASSERT_TRUE(ExecuteCode(self_, self_, &assign, r));
  EXPECT_EQ(r.real, 5);

  CCode last("test_record(7); b = 2; exit; c = 3;", false);
  ASSERT_TRUE(last.Compile());
  ASSERT_TRUE(ExecuteCode(self_, self_, &last, r));
  EXPECT_EQ(r.real, 2);

  CCode none("if 0 a = 1", false);
  ASSERT_TRUE(none.Compile());
  r = preset;
  ASSERT_TRUE(ExecuteCode(self_, self_, &none, r));
  EXPECT_EQ(r.Str(), "caller");

  CCode ret("return 3; a = 1;", false);
  ASSERT_TRUE(ret.Compile());
  ASSERT_TRUE(ExecuteCode(self_, self_, &ret, r));
  EXPECT_EQ(r.real, 3);

  // The step statement of a for writes a scratch value, not the result.
  CCode loop("for (i = 0; i < 3; i += 1) test_record(i)", false);
  ASSERT_TRUE(loop.Compile());
  ASSERT_TRUE(ExecuteCode(self_, self_, &loop, r));
  EXPECT_EQ(r.real, 2);

  langtest::RRun fails = Run("x = 1; y = z;");
  EXPECT_FALSE(fails.ok);
  RValue error_result;
  CCode bad("y = zz;", false);
  ASSERT_TRUE(bad.Compile());
  EXPECT_FALSE(TryExecuteCode(self_, self_, &bad, error_result));
  EXPECT_EQ(error_result.Str(), "ERROR");
}

// Neither && nor || short-circuits. Here 0 && still calls test_record(1), and 1 || still calls
// test_record(2). The constant middle argument of test_three records nothing, so the log reads 0,
// 1, 1, 2, 3, 4. Clearing the log isolates the second half.
TEST_F(LangTest, OperandsAndArgumentsAreAllEvaluatedInOrder) {
  Exec("a = test_record(0) && test_record(1); b = test_record(1) || test_record(2); c = test_three(test_record(3), 1, test_record(4));");
  EXPECT_EQ(langtest::Recorded(), (std::vector<double>{0, 1, 1, 2, 3, 4}));
  langtest::Recorded().clear();
  // A failing argument stops the call before later arguments run.
  EXPECT_EQ(Run("c = test_three(test_record(5), nope, test_record(6));").message, "Unknown variable nope");
  EXPECT_EQ(langtest::Recorded(), (std::vector<double>{5}));
}

// One row of the run-time error table. When column is non-zero, the full error text must contain
// "at position <column>: ".
struct RErrorCase {
  const char* source;
  const char* message;
  int column;  // 0: not checked
};

// Positions count characters from 1. In "x = y;" the y is the fifth character. In "a[32000] = 1;"
// position 3 is where the index starts. Conditions that must be numbers report different wording
// by statement: if and for say "Expression expected", while and do say "Boolean expression
// expected".
const RErrorCase kRuntimeErrors[] = {
    {"x = y;", "Unknown variable y", 5},
    {"a[3] = 1; b = a[4];", "Unknown variable a or array index out of bounds", 15},
    {"a[1, 0] = 1; b = a[5];", "Unknown variable a or array index out of bounds", 0},
    {"x = 1; x += 'a';", "Wrong type of arguments to +.", 8},
    {"noone.x = 1;", "Cannot assign to the variable x", 1},
    {"(-8).x = 1;", "Cannot assign to the variable x", 1},
    {"test_ro = 1;", "Cannot assign to the variable test_ro", 1},
    {"a[32000] = 1;", "Array index >= 32000", 3},
    {"a[-1] = 1;", "Negative array index", 3},
    {"a[0, 31999.5] = 1;", "Array index >= 32000", 0},
    {"a['s'] = 1;", "Wrong type of array index", 3},
    {"s = 'a'; b = s.x;", "Wrong type of variable index", 14},
    {"repeat ('x') {}", "Repeat count must be a number", 9},
    {"if 'a' {}", "Expression expected", 4},
    {"for (i = 0; 'a'; i += 1) {}", "Expression expected", 0},
    {"while 'a' {}", "Boolean expression expected", 7},
    {"do {} until 'a'", "Boolean expression expected", 0},
    {"with ('a') {}", "Object id expected", 7},
    {"with (global) {}", "Cannot use global in with statement.", 7},
    {"with (-7) {}", "Cannot use local in with statement.", 0},
    {"case 1: a = 1;", "Case statement only allowed inside switch statement.", 6},
    {"default: a = 1;", "Default statement only allowed inside switch statement.", 0},
    {"switch (1) { case 1: { case 2: } }", "Case statement only allowed inside switch statement.", 0},
    {"switch (1) { case nope: }", "Unknown variable nope", 0},
    {"x = test_ro.y;", "Unknown variable y", 0},
    {"a = 1; b = a.c;", "Unknown variable c", 0},
};

// Every source must compile, so each message comes from execution. Variables are not cleared
// between rows. x therefore still holds 1 from "x = 1; x += 'a';", which shows that the failed +=
// stored nothing.
TEST_F(LangTest, RuntimeMessages) {
  for (const RErrorCase& c : kRuntimeErrors) {
    SCOPED_TRACE(c.source);
    langtest::RRun run = Run(c.source);
    ASSERT_TRUE(run.compiled) << run.text;
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.message, c.message) << run.text;
    if (c.column > 0) {
      EXPECT_NE(run.text.find("at position " + std::to_string(c.column) + ": "), std::string::npos) << run.text;
    }
  }
  // A failed compound assignment stores nothing.
  EXPECT_EQ(Real("x"), 1);
}

TEST_F(LangTest, FirstErrorOfAnExecutionWins) {
  CCode code("x = 1;\r\ny = z;", false);
  ASSERT_TRUE(code.Compile());
  RValue r;
  EXPECT_FALSE(ExecuteCode(self_, self_, &code, r));
  std::string first = g_errors.code_error_text;
  BuildCompileErrorText(&code, 1, "Second error.");
  EXPECT_EQ(g_errors.code_error_text, first);
  EXPECT_EQ(first, "Error in code at line 2:\r   \ny = z;\r       ^\rat position 6: Unknown variable z");
}

// With uninitialised_zero set, every failing read yields 0. An unknown y reads 0, z += 1 starts
// from 0 and gives 1, a[7] beyond the written a[2] reads 0, and noone.q reads 0.
TEST_F(LangTest, UninitialisedVariablesCanReadAsZero) {
  g_settings.uninitialised_zero = true;
  Exec("x = y; z += 1; a[2] = 5; b = a[7]; c = noone.q;");
  EXPECT_EQ(Real("x"), 0);
  EXPECT_EQ(Real("z"), 1);
  EXPECT_EQ(Real("b"), 0);
  EXPECT_EQ(Real("c"), 0);
}

// k = 7 + 5 + 6 = 18. Neither the globalvar g nor the local l lands on the instance. In the second
// run g += 1 gives 6. The local l of the earlier run does not carry over, so "var l; m = l;"
// fails. InitGlobalVariables drops the globalvar flag, so g = 1 afterwards goes to self_.
TEST_F(LangTest, LocalAndGlobalScopes) {
  Exec("globalvar g; g = 5; global.h = 6; var l; l = 7; k = l + g + global.h;");
  RValue v;
  EXPECT_TRUE(GetGlobalVariable(GetUserVariableId("g"), 0, v));
  EXPECT_EQ(v.real, 5);
  EXPECT_TRUE(GetGlobalVariable(GetUserVariableId("h"), 0, v));
  EXPECT_EQ(v.real, 6);
  EXPECT_TRUE(Var("g").missing);
  EXPECT_TRUE(Var("l").missing);
  EXPECT_EQ(Real("k"), 18);
  // A later code sees g as global too, and its locals are its own.
  Exec("g += 1; var l; m = 0; if 0 l = 1;");
  EXPECT_TRUE(GetGlobalVariable(GetUserVariableId("g"), 0, v));
  EXPECT_EQ(v.real, 6);
  EXPECT_EQ(Run("var l; m = l;").message, "Unknown variable l");
  // global.<built-in> addresses the global list, never the built-in variable.
  langtest::ReadWriteValue() = 1;
  Exec("global.test_rw = 5; q = global.test_rw;");
  EXPECT_EQ(langtest::ReadWriteValue(), 1);
  EXPECT_EQ(Real("q"), 5);
  // Globals declared with globalvar do not survive a new game.
  InitGlobalVariables();
  Exec("g = 1;");
  EXPECT_EQ(Real("g"), 1);
}

// Fixture with four instances in room order. Ids follow AddInstance as 100001 plus position:
// self_, a_ = 100002, b_ = 100003, c_ = 100004. Each instance holds its own v.
class WithTest : public LangTest {
 protected:
  void SetUp() override {
    LangTest::SetUp();
    // self_ (object 0) is 100001; then a (object 0, v 1), b (object 1, v 5), c (object 0, v 7).
    a_ = AddInstance(0);
    b_ = AddInstance(1);
    c_ = AddInstance(0);
    Exec("v = 0;");
    Exec("v = 1;", a_);
    Exec("v = 5;", b_);
    Exec("v = 7;", c_);
  }
  CInstance *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
};

// with (all) visits room order: self_ (v 0), a_ (v 1), then b_ (v 5) breaks, so n = 3. In the
// while, n stays 1: the loop does not go round again after the break inside with. with (0) sums
// the v of object 0: 0 + 1 + 7 = 8. Unknown ids and noone visit nothing, which leaves only b's 5.
// with (-6) reaches self_ here, giving w = 2.
TEST_F(WithTest, TargetsOfWith) {
  Exec("n = 0; with (all) { other.n += 1; if (v > 3) break; }");
  EXPECT_EQ(Real("n"), 3);  // self, a, then b breaks
  Exec("n = 0; while (1) { n += 1; with (other) break; }");
  EXPECT_EQ(Real("n"), 1);
  Exec("n = 0; with (0) other.n += v;");
  EXPECT_EQ(Real("n"), 8);
  Exec("n = 0; with (100003) other.n += v; with (100009) other.n += 100; with (noone) other.n += 100;");
  EXPECT_EQ(Real("n"), 5);
  Exec("with (self) w = 1; with (-6) w += 1;");
  EXPECT_EQ(Real("w"), 2);
}

// Owns the instances made by lang_test_spawn, so they outlive the call that adds them to the room.
// Cleared at the end of the test.
std::vector<std::unique_ptr<CInstance>> spawned;

// Each with takes its list of instances before the body runs. with (0) counts self_, a_ and c_ (n
// = 3) even though three object-0 instances are spawned during it. with (all) then counts the four
// fixture instances plus the three spawned earlier (m = 7), but not the three it spawns itself.
TEST_F(WithTest, WithSkipsDestroyedInstancesAndCountsOnce) {
  c_->marked_destroyed = true;
  Exec("n = 0; with (0) other.n += 1;");
  EXPECT_EQ(Real("n"), 2);  // self and a
  c_->marked_destroyed = false;
  // Instances made while the loop runs are not visited.
  RegisterFunction("lang_test_spawn", [](CInstance*, CInstance*, int, RValue*, RValue&) {
    spawned.push_back(std::make_unique<CInstance>(200000 + static_cast<int32_t>(spawned.size()), 0, 0, 0));
    CurrentRoomInstances().Add(spawned.back().get());
    return true;
  }, 0);
  Exec("n = 0; m = 0; with (0) { other.n += 1; lang_test_spawn(); } with (all) { other.m += 1; lang_test_spawn(); }");
  EXPECT_EQ(Real("n"), 3);
  EXPECT_EQ(Real("m"), 7);
  // The room is emptied before the spawned instances are freed, so it holds no pointers to freed
  // instances.
  room_.Clear();
  spawned.clear();
}

TEST_F(WithTest, VariablesByTarget) {
  Exec("p = (100003).v; q = (0).v; r = (1).v;");
  EXPECT_EQ(Real("p"), 5);
  EXPECT_EQ(Real("q"), 0);  // the first instance of object 0 is self
  EXPECT_EQ(Real("r"), 5);
  Exec("all.u = 9;");
  for (CInstance* i : {self_, a_, b_, c_}) EXPECT_EQ(Real("u", i), 9);
  Exec("(0).u = 3;");
  EXPECT_EQ(Real("u", b_), 9);
  EXPECT_EQ(Real("u", c_), 3);
  // Writing where no live instance is does nothing; reading fails.
  Exec("(5).u = 1; (100077).u = 1;");
  EXPECT_EQ(Run("x = (5).u;").message, "Unknown variable u");
  EXPECT_EQ(Run("x = (100077).u;").message, "Unknown variable u");
  for (CInstance* i : {self_, a_, b_, c_}) i->marked_destroyed = true;
  EXPECT_EQ(Run("x = all.v;", false, self_).message, "Unknown variable v");
  Exec("all.v = 1;");
  EXPECT_EQ(Real("v", a_), 1);
}

// instance_cache_last is the room position of the last instance found: b_ is at position 2. A
// repeated hit leaves instance_cache_previous alone. A miss on 100099 keeps last at 2 and sets
// previous to 2. A user-variable write to id 77, which matches no instance, still returns true.
TEST_F(WithTest, InstanceIdCache) {
  RValue v;
  int32_t id = GetUserVariableId("v");
  ASSERT_TRUE(GetVariableByTarget(100003, id, 0, v));
  EXPECT_EQ(g_script.instance_cache_last, 2);
  const int32_t previous = g_script.instance_cache_previous;
  ASSERT_TRUE(GetVariableByTarget(100003, id, 0, v));
  EXPECT_EQ(g_script.instance_cache_last, 2);
  EXPECT_EQ(g_script.instance_cache_previous, previous);
  EXPECT_FALSE(GetVariableByTarget(100099, id, 0, v));
  EXPECT_EQ(g_script.instance_cache_last, 2);
  EXPECT_EQ(g_script.instance_cache_previous, 2);
  // Read-only built-ins refuse writes through every target form.
  EXPECT_FALSE(SetVariableByTarget(100003, FindBuiltinVariable("test_ro"), 0, RValue(1.0)));
  EXPECT_FALSE(SetVariableByTarget(-3, FindBuiltinVariable("test_ro"), 0, RValue(1.0)));
  EXPECT_TRUE(SetVariableByTarget(77, id, 0, RValue(1.0)));
}

// A built-in that runs the code below again from inside itself: each level is
// a nested execution, until the stack budget ends the deepest one.
const CCode* recursive_code = nullptr;
// Text of the first failure seen. Nested calls return from the deepest level outward, so this is
// the innermost error.
std::string deepest_error;
// Number of times the built-in was entered, across all nesting levels.
int recursion_levels = 0;

// The built-in returns true whatever its nested run did. Only the deepest nested execution fails;
// every outer level, and the outermost ExecuteCode, succeeds.
TEST_F(LangTest, DeepRecursionEndsWithAnError) {
  RegisterFunction("lang_test_recurse", [](CInstance* self, CInstance* other, int, RValue*, RValue&) {
    ++recursion_levels;
    RValue r;
    if (!ExecuteCode(self, other, recursive_code, r) && deepest_error.empty()) deepest_error = g_errors.code_error_text;
    return true;
  }, 0);
  CCode code("lang_test_recurse();", false);
  ASSERT_TRUE(code.Compile());
  recursive_code = &code;
  RValue r;
  EXPECT_TRUE(ExecuteCode(self_, self_, &code, r));
  EXPECT_EQ(langtest::MessageOf(deepest_error), "Recursion too deep.");
  EXPECT_GT(recursion_levels, 100);
}

// The budget is used up by each run, so it is set again before the second run. -1 afterwards
// restores the unbounded setting that the fixture's TearDown also sets.
TEST_F(LangTest, StepBudgetStopsEndlessLoops) {
  g_script.step_budget = 1000;
  EXPECT_EQ(Run("while (1) {}").message, "Step budget exhausted.");
  g_script.step_budget = 1000;
  EXPECT_EQ(Run("do {} until 0").message, "Step budget exhausted.");
  g_script.step_budget = -1;
}

}  // namespace
