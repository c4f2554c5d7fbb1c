// Events run from code, code run from a text or a file, and variables named
// at run time, each called as a game's code calls it.
#include <filesystem>
#include <fstream>
#include <random>

#include "core/events/event.h"
#include "core/events/event_types.h"
#include "core/resources/object.h"
#include "functions/function_families.h"
#include "tests/support/fixtures/vars_fixture.h"
#include "core/loop/run_state.h"
#include "core/loop/score_state.h"

namespace {

using varstest::Errors;

class CodeExecution : public varstest::VarsTest {
 protected:
  void SetUp() override {
    VarsTest::SetUp();
    RegisterAllFunctions();
  }
  void TearDown() override {
    for (const auto& d : dirs_) std::filesystem::remove_all(d);
    g_run.pending_room_change = kRoomChangeNone;
    VarsTest::TearDown();
  }
  RValue Value(const std::string& code) {
    const varstest::RRun run = Run(code);
    EXPECT_TRUE(run.ok) << code << " -> " << run.text;
    return run.result;
  }
  // Adds a code action; each object's actions compile once, after the last.
  void On(int32_t object, int32_t type, int32_t number, const std::string& code) {
    GetObject(object)->GetOrAddEvent(type, number)->AddCodeAction(code);
  }
  void Compile(std::initializer_list<int32_t> objects) {
    for (int32_t o : objects) ASSERT_TRUE(GetObject(o)->CompileActions());
  }
  std::string FileWith(const std::string& bytes) {
    const auto dir = std::filesystem::temp_directory_path() / ("code_exec_" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    dirs_.push_back(dir);
    std::ofstream(dir / "code.txt", std::ios::binary) << bytes;
    return (dir / "code.txt").string();
  }
  std::vector<std::filesystem::path> dirs_;
};

TEST_F(CodeExecution, UserEventsAreOtherEventsFromTen) {
  On(object_, kEventTypeOther, 10, "ran = 10;");
  On(object_, kEventTypeOther, 26, "ran = 26;");
  On(object_, kEventTypeStep, 2, "ran = event_type * 100 + event_number;");
  Compile({object_});
  EXPECT_EQ(Value("ran = 0; event_user(0); return ran;").real, 10);
  EXPECT_EQ(Value("ran = 0; event_user(16); return ran;").real, 26);
  EXPECT_EQ(Value("ran = 0; event_perform(ev_step, 2); return ran;").real, 302);
  // While a room change is pending no event runs.
  g_run.pending_room_change = 0;
  EXPECT_EQ(Value("ran = 0; event_user(0); event_perform(ev_step, 2); return ran;").real, 0);
}

TEST_F(CodeExecution, InheritedAndOtherObjectsEvents) {
  const int32_t parent = AddObject();
  const int32_t grand = AddObject();
  ASSERT_TRUE(SetObjectParent(object_, parent));
  ASSERT_TRUE(SetObjectParent(parent, grand));
  // The parent lacks the event; the grandparent's runs, naming itself.
  On(grand, kEventTypeOther, 11, "from = event_object; inherited_runs += 1;");
  On(object_, kEventTypeOther, 11, "event_inherited(); own = event_object;");
  const int32_t lone = AddObject();
  On(lone, kEventTypeOther, 12, "event_inherited(); lone_ran = 1;");
  Compile({grand, object_, lone});
  Exec("inherited_runs = 0; event_user(1);");
  EXPECT_EQ(Real("from"), grand);
  EXPECT_EQ(Real("own"), object_);
  EXPECT_EQ(Real("inherited_runs"), 1);
  // An object without a parent: nothing happens.
  Exec("event_perform_object(" + std::to_string(lone) + ", ev_other, 12);");
  EXPECT_EQ(Real("lone_ran"), 1);
  EXPECT_EQ(Real("inherited_runs"), 1);
  // Another object's event for self, found along that object's parents.
  Exec("event_perform_object(" + std::to_string(parent) + ", ev_other, 11);");
  EXPECT_EQ(Real("inherited_runs"), 2);
  Exec("event_perform_object(12345, ev_other, 11); event_perform_object(-7, 0, 0);");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(CodeExecution, ExecuteStringPassesArgumentsAndRestoresTheCallers) {
  g_script.arguments[0].SetReal(40);
  g_script.arguments[1].SetString("caller");
  g_script.arguments[15].SetReal(9);
  EXPECT_EQ(Value("return execute_string(\"return argument0 + argument1;\", 2, 3);").real, 5);
  EXPECT_EQ(Value("return execute_string(\"return argument0 + argument7 + argument15;\");").real, 0);
  EXPECT_EQ(Value("return execute_string(\"argument0 = 100; argument15 = 100; return argument1;\", 1, 'b');").Str(),
            "b");
  EXPECT_EQ(g_script.arguments[0].real, 40);
  EXPECT_EQ(g_script.arguments[1].Str(), "caller");
  EXPECT_EQ(g_script.arguments[15].real, 9);
  // The code's result is what its last return, call or assignment left.
  EXPECT_EQ(Value("return execute_string(\"made = 4;\");").real, 4);
  EXPECT_EQ(Real("made"), 4);
  EXPECT_EQ(Value("return execute_string();").real, 0);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(CodeExecution, ErrorsInExecutedCodeAreReportedAndTheGameGoesOn) {
  g_script.arguments[0].SetReal(40);
  EXPECT_EQ(Value("r = execute_string(\"x = ;\", 1); after = 1; return r;").real, 0);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].rfind("COMPILATION ERROR in string to be executed\r", 0), 0u) << Errors()[0];
  EXPECT_NE(Errors()[0].find("Unexpected symbol in expression."), std::string::npos) << Errors()[0];
  EXPECT_EQ(Real("after"), 1);
  EXPECT_EQ(g_script.arguments[0].real, 40);
  Errors().clear();
  EXPECT_EQ(Value("r = execute_string(\"a = 5; return no_such_variable;\"); later = 2; return r;").real, 0);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("Unknown variable no_such_variable"), std::string::npos) << Errors()[0];
  EXPECT_EQ(Real("later"), 2);
}

// Lines end at LF or CR LF, a lone CR is dropped, and the last line needs no
// end.
TEST_F(CodeExecution, ExecuteFileReadsEveryKindOfLineEnd) {
  const std::string path = FileWith("a = 1;\rb = 2;\nc = argument0;\r\nreturn a + b + c // no end");
  EXPECT_EQ(Value("return execute_file(\"" + path + "\", 10);").real, 13);
  // A lone CR is dropped: "q = 5\r+ 1;" is the one line "q = 5+ 1;".
  const std::string joined = FileWith("q = 5\r+ 1;\nreturn q;\n");
  EXPECT_EQ(Value("return execute_file(\"" + joined + "\");").real, 6);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(Value("return execute_file(\"" + path + ".missing\");").real, 0);
  const std::string bad = FileWith("return (;\n");
  EXPECT_EQ(Value("return execute_file(\"" + bad + "\");").real, 0);
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_NE(Errors()[0].find("Trying to execute non-existing file."), std::string::npos);
  EXPECT_EQ(Errors()[1].rfind("COMPILATION ERROR in file to be executed\r", 0), 0u) << Errors()[1];
}

TEST_F(CodeExecution, GlobalVariablesByName) {
  EXPECT_EQ(Value("variable_global_set('score2', 10); return variable_global_get('score2');").real, 10);
  EXPECT_EQ(Value("return global.score2;").real, 10);
  EXPECT_EQ(Value("return variable_global_exists('never_set');").real, 0);
  EXPECT_EQ(Value("return variable_global_exists('score2');").real, 1);
  // A built-in name is a global variable of its own, which code never reads.
  g_score.score = 3;
  EXPECT_EQ(Value("return variable_global_get('score');").real, 0);
  Exec("variable_global_set('score', 77);");
  EXPECT_EQ(Value("return variable_global_get('score');").real, 77);
  EXPECT_EQ(g_score.score, 3);
  // Any text names a variable, blanks and all; values are stored unchanged.
  EXPECT_EQ(Value("variable_global_set('two words', 'text'); return variable_global_get('two words');").Str(),
            "text");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(CodeExecution, ArraysByNameShareTheCodesElements) {
  Exec("variable_global_array2_set('a', 1, 2, 7); variable_global_array_set('a', 5, 'five');");
  EXPECT_EQ(Value("return global.a[1, 2];").real, 7);
  EXPECT_EQ(Value("return global.a[5];").Str(), "five");
  EXPECT_EQ(Value("return variable_global_array_get('a', 5);").Str(), "five");
  Exec("b[3] = 4; b[2, 9] = 8;");
  EXPECT_EQ(Value("return variable_local_array_get('b', 3) + variable_local_array2_get('b', 2, 9);").real, 12);
  Exec("variable_local_array2_set('b', 0, 4, 1);");
  EXPECT_EQ(Value("return b[4];").real, 1);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(CodeExecution, IndicesOutsideTheStorage) {
  Exec("global.a[3] = 1; c[31999] = 2;");
  const char* too_big[] = {
      "return variable_global_array_get('a', 32000);",  "variable_global_array_set('a', 32000, 1);",
      "variable_global_array2_set('a', 32000, -5, 1);", "return variable_local_array2_get('c', 0, 32000);",
      "variable_local_array2_set('c', 1, 40000, 1);",
  };
  for (const char* code : too_big) {
    Errors().clear();
    EXPECT_EQ(Value(code).real, 0) << code;
    ASSERT_EQ(Errors().size(), 1u) << code;
    EXPECT_NE(Errors()[0].find("Array index >= 32000"), std::string::npos);
  }
  // A negative index reaches no element: reads give 0, writes do nothing, and
  // (1, -1) does not alias the element (0, 31999).
  Errors().clear();
  EXPECT_EQ(Value("return variable_global_array_get('a', -1);").real, 0);
  EXPECT_EQ(Value("return variable_local_array2_get('c', 1, -1);").real, 0);
  Exec("variable_local_array2_set('c', 1, -1, 9); variable_global_array_set('a', -3, 9);"
       "variable_local_array_set('alarm', -1, 5);");
  EXPECT_EQ(Value("return c[31999];").real, 2);
  EXPECT_EQ(Value("return variable_global_exists('a') + global.a[3];").real, 2);
  // A first index far below 0 is no overflow of the flat index either.
  EXPECT_EQ(Value("return variable_global_array2_get('a', -power(2, 62), 0);").real, 0);
  Exec("variable_local_array2_set('c', -power(2, 63), 5, 1);");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(CodeExecution, LocalVariablesReachBuiltIns) {
  EXPECT_EQ(Value("return variable_local_exists('x');").real, 1);
  EXPECT_EQ(Value("return variable_local_exists('nothing_like_it');").real, 0);
  Exec("variable_local_set('x', 12); variable_local_set('mine', 'm'); variable_local_array_set('alarm', 2, 30);");
  EXPECT_EQ(self_->x, 12);
  EXPECT_EQ(Value("return mine + string(alarm[2]);").Str(), "m30");
  EXPECT_EQ(Value("return variable_local_get('x') + variable_local_array_get('alarm', 2);").real, 42);
  // A read-only built-in changes nothing and says nothing.
  const int32_t id = self_->id;
  Exec("variable_local_set('id', 5);");
  EXPECT_EQ(self_->id, id);
  // The locals of the running code are not what these functions reach.
  EXPECT_EQ(Value("var t; t = 3; return variable_local_exists('t');").real, 0);
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
