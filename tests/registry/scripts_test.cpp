// The script table: loading, lookups, the joint function id space and running.
#include <memory>

#include "core/world/instance.h"
#include "tests/support/fixtures/registry_support.h"
#include "script/script.h"
#include "script/script_table.h"
#include "core/variables/builtin_variables.h"
#include "script/variables.h"
#include "tests/support/section_writers.h"
#include "runner/plugs.h"

namespace {

// A filled slot: exists flag true, the name, and a script holding only source text; compiled code
// is added later by CompileScripts.
WEntry<CScript> Script(const std::string& name, const std::string& source) {
  auto script = std::make_shared<CScript>();
  script->source = source;
  return WEntry<CScript>{true, name, script};
}

// A hole in the section: exists flag false, no name and no script, which loads as a slot
// ScriptExists rejects.
WEntry<CScript> Empty() { return WEntry<CScript>{false, "", nullptr}; }

// Rewinding to 0 is needed because writing leaves the position at the end, where LoadScripts would
// find no data.
bool LoadSection(const std::vector<WEntry<CScript>>& scripts) {
  CStream s;
  WriteScriptsSection(s, scripts);
  s.SetPosition(0);
  return LoadScripts(s);
}

class Scripts : public ::testing::Test {
 protected:
  // Scripts live in a global table; freeing them after each test keeps names and ids from leaking
  // into the next test's lookups.
  void TearDown() override { FreeScripts(); }
};

TEST_F(Scripts, SectionLoadsSlotsNamesAndSources) {
  // Ids are slot positions, holes included, so "draw_text" is 2 and the count is 3; any id outside
  // the filled slots reads as "<undefined>" and null.
  ASSERT_TRUE(LoadSection({Script("first", "return 1;"), Empty(), Script("draw_text", "return 2;")}));
  EXPECT_EQ(GetScriptCount(), 3);
  EXPECT_TRUE(ScriptExists(0));
  EXPECT_FALSE(ScriptExists(1));
  EXPECT_FALSE(ScriptExists(3));
  EXPECT_FALSE(ScriptExists(-1));
  EXPECT_EQ(GetScriptName(1), "<undefined>");
  EXPECT_EQ(GetScriptName(7), "<undefined>");
  EXPECT_EQ(GetScriptName(2), "draw_text");
  ASSERT_NE(GetScript(2), nullptr);
  EXPECT_EQ(GetScript(2)->source, "return 2;");
  EXPECT_EQ(GetScript(1), nullptr);
  EXPECT_EQ(FindScript("first"), 0);
  EXPECT_EQ(FindScript("First"), -1);
  EXPECT_EQ(FindScript(""), -1) << "an empty slot's name is never found";
}

TEST_F(Scripts, AScriptHidesTheBuiltinOfTheSameName) {
  RegisterAllFunctions();
  int32_t builtin = -1;
  ASSERT_TRUE(FindBuiltinFunction("string_length", builtin));
  ASSERT_TRUE(LoadSection({Script("helper", ""), Script("string_length", "")}));
  int32_t id = -1;
  ASSERT_TRUE(FindFunction("string_length", id));
  // A script's function id is kScriptFunctionIdBase plus its slot, so the script in slot 1 gets
  // base + 1 and is found before the built-in of the same name.
  EXPECT_EQ(id, kScriptFunctionIdBase + 1);
  EXPECT_EQ(FunctionArgCount(id), -1) << "scripts take any number of arguments";
  FreeScripts();
  // Once the scripts are freed, the name resolves to the built-in id again.
  ASSERT_TRUE(FindFunction("string_length", id));
  EXPECT_EQ(id, builtin);
}

TEST_F(Scripts, BadSectionsFail) {
  CStream wrong;
  // A section header of 799 is refused; the accepted sections in these tests start with 800.
  wrong.WriteInteger(799);
  wrong.WriteInteger(0);
  wrong.SetPosition(0);
  EXPECT_FALSE(LoadScripts(wrong));

  CStream huge;
  huge.WriteInteger(800);
  // A count of 0x7FFFFFFF with no data after it must fail and leave the table empty.
  huge.WriteInteger(0x7FFFFFFF);
  huge.SetPosition(0);
  EXPECT_FALSE(LoadScripts(huge)) << "a count beyond the data fails before allocating";
  EXPECT_EQ(GetScriptCount(), 0);

  // A script record of another version stops the loading.
  CStream record;
  // One record holds the exists flag, the name, a record version of 700 and the source, compressed
  // into a section of count 1; that record version makes the whole load fail.
  record.WriteBoolean(true);
  record.WriteString("s");
  record.WriteInteger(700);
  record.WriteString("x = 1;");
  CStream bad_record;
  bad_record.WriteInteger(800);
  bad_record.WriteInteger(1);
  bad_record.WriteCompressedStream(record);
  bad_record.SetPosition(0);
  EXPECT_FALSE(LoadScripts(bad_record));
}

TEST_F(Scripts, RunningAMissingScriptTouchesNothing) {
  ASSERT_TRUE(LoadSection({Empty()}));
  // An empty slot and a slot past the end both return false before touching the result or the
  // saved argument values.
  RValue result("untouched");
  g_script.arguments[0] = RValue(42.0);
  RValue args[1] = {RValue(1.0)};
  EXPECT_FALSE(RunScript(0, nullptr, nullptr, 1, args, result));
  EXPECT_FALSE(RunScript(5, nullptr, nullptr, 1, args, result));
  EXPECT_EQ(result.Str(), "untouched");
  EXPECT_EQ(g_script.arguments[0].real, 42.0);
}

}  // namespace

namespace {

using registry_test::Recorder;
using registry_test::UseRecordingReporter;

class RunningScripts : public Scripts {
 protected:
  // Built-ins are registered before the reporter is installed, and each test gets its own instance
  // with id 100001 at the origin.
  void SetUp() override {
    RegisterAllFunctions();
    UseRecordingReporter();
    instance_ = std::make_unique<CInstance>(100001, 0.0, 0.0, 0);
  }
  CInstance* self() { return instance_.get(); }
  std::unique_ptr<CInstance> instance_;
  void TearDown() override {
    FreeScripts();
    ResetErrorReporting();
    instance_.reset();
    // Error output goes back to the game's own, so later tests do not report through this
    // fixture's settings.
    SetErrorOutput(GameErrorOutput());
  }
};

TEST_F(RunningScripts, ArgumentsAreSetPaddedAndRestored) {
  RegisterBuiltinVariables();  // argument0 .. argument15; a second call does nothing
  ASSERT_TRUE(LoadSection({Script("echo", "return argument0 + argument1 * 10 + argument2 * 100 + argument3;"),
                           Script("shadow", "argument0 = 99; return argument15;")}));
  ASSERT_TRUE(CompileScripts());
  // The caller's sixteen arguments are set to 1000 plus their index, so a leak into the script or
  // a missed restore shows as a wrong value.
  for (int i = 0; i < kScriptArgumentCount; ++i) g_script.arguments[i] = RValue(static_cast<double>(1000 + i));
  RValue args[3] = {RValue(1.0), RValue(2.0), RValue(3.0)};
  RValue result;
  ASSERT_TRUE(RunScript(0, self(), self(), 3, args, result)) << g_errors.code_error_text;
  // Three arguments are passed, so argument3 is padded with 0: 1 + 2*10 + 3*100 + 0 = 321.
  EXPECT_EQ(result.real, 321) << "argument3 is 0 inside";
  ASSERT_TRUE(RunScript(1, self(), self(), 1, args, result)) << g_errors.code_error_text;
  // argument15 reads 0, not the caller's 1015, and the script's write to argument0 must not
  // survive the call either.
  EXPECT_EQ(result.real, 0);
  for (int i = 0; i < kScriptArgumentCount; ++i) EXPECT_EQ(g_script.arguments[i].real, 1000 + i) << i;
}

TEST_F(RunningScripts, ErrorsNameEveryScriptLevel) {
  ASSERT_TRUE(LoadSection({Script("a", "return b();"), Script("b", "return never_set_variable;")}));
  ASSERT_TRUE(CompileScripts()) << g_errors.code_error_text;
  RValue result;
  EXPECT_FALSE(RunScript(0, self(), self(), 0, nullptr, result));
  EXPECT_TRUE(result.IsString());
  EXPECT_EQ(result.Str(), "ERROR");
  // A runtime error in b, called from a, gives the result "ERROR" and a text that names the outer
  // script first, each level ending with a carriage return.
  EXPECT_EQ(g_errors.code_error_text.rfind("In script a:\rIn script b:\r", 0), 0u) << g_errors.code_error_text;
}

TEST_F(RunningScripts, RunawayRecursionEndsInAnError) {
  ASSERT_TRUE(LoadSection({Script("forever", "return forever();")}));
  ASSERT_TRUE(CompileScripts());
  RValue args[1] = {RValue(0.0)};
  RValue result;
  // Endless self-recursion must stop with an error result instead of exhausting the stack.
  EXPECT_FALSE(RunScript(0, self(), self(), 1, args, result));
  EXPECT_NE(g_errors.code_error_text.find("nested too deeply"), std::string::npos);
  // Its 512 levels are said once, with their count.
  EXPECT_EQ(g_errors.code_error_text.rfind("In script forever (512 times):\rError in code at line 1:", 0), 0u)
      << g_errors.code_error_text.substr(0, 200);
}

TEST_F(RunningScripts, FirstCompileFailureIsFatalAndStopsCompiling) {
  ASSERT_TRUE(LoadSection({Script("good", "x = 1;"), Script("broken", "y = ;"), Script("later", "z = 2;")}));
  // Compiling stops at the first failure: one message, shown without Ignore, and the script after
  // it keeps a null code pointer.
  EXPECT_FALSE(CompileScripts());
  ASSERT_EQ(Recorder().shown.size(), 1u);
  EXPECT_EQ(Recorder().shown[0].rfind("COMPILATION ERROR in Script: broken\rError in code at line 1:", 0), 0u)
      << Recorder().shown[0];
  EXPECT_FALSE(Recorder().allowed_ignore[0]) << "compile errors are fatal";
  EXPECT_EQ(GetScript(2)->code, nullptr) << "later scripts are not compiled";
}

}  // namespace
