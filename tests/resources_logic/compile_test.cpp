// Compilation of actions, events, time lines and triggers during preparation.
#include <gtest/gtest.h>

#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "core/events/event_context.h"
#include "core/resources/timeline.h"
#include "core/resources/timeline_table.h"
#include "core/resources/trigger.h"
#include "core/resources/trigger_table.h"
#include "script/error_report.h"
#include "tests/support/fixtures/logic_fixtures.h"
#include "runner/plugs.h"

namespace {

// Every text handed to the error output during a test, in order.
std::vector<std::string> reported;

// Stores each text; the second argument is ignored.
bool RecordError(const std::string& text, bool) {
  reported.push_back(text);
  return false;
}

// SetUp swaps the output function for RecordError but keeps the current settings, and TearDown
// puts the game's output back; error reporting is reset at both ends so its state does not pass
// from one test to the next.
class Compilation : public ::testing::Test {
 protected:
  void SetUp() override {
    reported.clear();
    ResetErrorReporting();
    SetErrorOutput({ErrorOutput().settings, RecordError});
  }
  void TearDown() override {
    SetErrorOutput(GameErrorOutput());
    ResetErrorReporting();
  }
  // Matches the text anywhere in a report, not only at its start.
  static bool Reported(const std::string& start) {
    for (const auto& r : reported)
      if (r.find(start) != std::string::npos) return true;
    return false;
  }
};

TEST_F(Compilation, ArgumentsFoldToConstantsOrStayCompiled) {
  CAction a(0);
  a.execution_type = kActionExecFunction;
  a.argument_count = 3;
  a.argument_kinds = {0, 2, 0, 0, 0, 0, 0, 0};
  // 3*4 folds to the constant 12, the quoted text of kind 2 becomes the string abc without its
  // quotes, and x + 1 stays compiled because it reads a variable.
  a.argument_texts[0] = "3*4";
  a.argument_texts[1] = "'abc'";
  a.argument_texts[2] = "x + 1";
  ASSERT_TRUE(a.Compile());
  EXPECT_EQ(a.argument_kinds[0], kArgumentConstant);
  EXPECT_EQ(a.argument_values[0].real, 12);
  EXPECT_EQ(a.compiled_arguments[0], nullptr);
  EXPECT_EQ(a.argument_kinds[1], kArgumentConstant);
  EXPECT_EQ(a.argument_values[1].Str(), "abc");
  EXPECT_EQ(a.argument_kinds[2], kArgumentCompiled);
  EXPECT_NE(a.compiled_arguments[2], nullptr);
}

TEST_F(Compilation, VariableActionsBecomeAssignments) {
  // The assignment's source is "score += 10" when relative and "score = 10" when not; in both
  // cases the action becomes a normal one, with no arguments and empty code.
  for (bool relative : {true, false}) {
    CAction a(kActionKindVariable);
    a.execution_type = kActionExecCode;
    a.relative = relative;
    a.argument_count = 2;
    a.argument_texts[0] = "score";
    a.argument_texts[1] = "10";
    ASSERT_TRUE(a.Compile());
    EXPECT_EQ(a.kind, kActionKindNormal);
    EXPECT_EQ(a.argument_count, 0);
    EXPECT_EQ(a.code, "");
    ASSERT_NE(a.compiled_code, nullptr);
    std::string source;
    a.compiled_code->GetSource(source);
    EXPECT_EQ(source, relative ? "score += 10" : "score = 10");
  }
}

// A failing action stops the compilation where it stands, and the event
// context names that place.
TEST_F(Compilation, ObjectActionFailureStopsWithItsPlace) {
  auto good = std::make_shared<CObject>();
  AddAction(*good->GetOrAddEvent(0, 0), CodeAction("a = 1;"));
  auto bad = std::make_shared<CObject>();
  // The bad object's event gets a good action first, so the failing one is action 1; the absent
  // slot puts the bad object at index 2.
  AddAction(*bad->GetOrAddEvent(3, 1), CodeAction("b = 2;"));
  AddAction(*bad->GetOrAddEvent(3, 1), CodeAction("c = ;"));
  CStream s = Written([&](CStream& w) { WriteObjectsSection(w, {Entry("good", good), Missing<CObject>(), Entry("bad", bad)}); });
  ASSERT_TRUE(LoadObjects(s));
  EXPECT_FALSE(CompileObjectActions());
  EXPECT_EQ(g_event.object, 2);
  EXPECT_EQ(g_event.type, 3);
  EXPECT_EQ(g_event.number, 1);
  EXPECT_EQ(g_event.action, 1);
  EXPECT_TRUE(Reported("COMPILATION ERROR in code action\r")) << (reported.empty() ? "" : reported[0]);
  // The good object, before the bad one, was compiled before the failure stopped the run.
  EXPECT_NE(GetObject(0)->GetEvent(0, 0)->GetAction(0)->compiled_code, nullptr);
}

// A compile that succeeds leaves the event context as it found it, so an
// error raised later outside any event names no event of the last object.
TEST_F(Compilation, SuccessfulCompilesLeaveNoStaleEvent) {
  auto o = std::make_shared<CObject>();
  AddAction(*o->GetOrAddEvent(7, 4), CodeAction("a = 1;"));
  CStream s = Written([&](CStream& w) { WriteObjectsSection(w, {Entry("obj", o)}); });
  ASSERT_TRUE(LoadObjects(s));
  auto t = std::make_shared<CTimeLine>();
  t->AddMoment(3);
  AddAction(*t->GetMomentEvent(0), CodeAction("b = 1;"));
  CStream ts = Written([&](CStream& w) { WriteTimeLinesSection(w, {Entry("t", t)}); });
  ASSERT_TRUE(LoadTimeLines(ts));
  // Each field is set to -1 first, so the checks below show whether compiling wrote anything back
  // into the event context.
  g_event.object = g_event.type = g_event.number = -1;
  ASSERT_TRUE(CompileObjectActions());
  ASSERT_TRUE(CompileTimeLineActions());
  EXPECT_EQ(g_event.object, -1);
  EXPECT_EQ(g_event.type, -1);
  EXPECT_EQ(g_event.number, -1);
}

TEST_F(Compilation, BadArgumentIsReportedWithItsIndex) {
  CAction a(0);
  a.execution_type = kActionExecFunction;
  a.argument_count = 2;
  a.argument_texts[0] = "1";
  // The unbalanced "(" is argument 1, the second one, and its index is named in the report.
  a.argument_texts[1] = "(";
  EXPECT_FALSE(a.Compile());
  EXPECT_TRUE(Reported("COMPILATION ERROR in argument 1\r"));
}

TEST_F(Compilation, TimeLineMomentsCompileAsMomentEvents) {
  auto t = std::make_shared<CTimeLine>();
  t->AddMoment(5);
  t->AddMoment(40);
  AddAction(*t->GetMomentEvent(1), CodeAction("if"));
  CStream s = Written([&](CStream& w) { WriteTimeLinesSection(w, {Missing<CTimeLine>(), Entry("t", t)}); });
  ASSERT_TRUE(LoadTimeLines(s));
  // A time line failure gives the time line's index as the object, type 100000, and the moment's
  // own value, 40, as the number rather than its position.
  EXPECT_FALSE(CompileTimeLineActions());
  EXPECT_EQ(g_event.object, 1);
  EXPECT_EQ(g_event.type, 100000);
  EXPECT_EQ(g_event.number, 40);
}

TEST_F(Compilation, TriggerConditionsCompileAsPrograms) {
  auto ok = std::make_shared<CTrigger>();
  ok->condition = "return x > 100;";
  auto bad = std::make_shared<CTrigger>();
  bad->name = "broken";
  bad->condition = "return (;";
  // A good trigger and an absent slot compile; the second section, with a bad trigger, must fail
  // and name the trigger in the report.
  CStream s = Written([&](CStream& w) { WriteTriggersSection(w, {Entry("", ok), Missing<CTrigger>()}); });
  ASSERT_TRUE(LoadTriggers(s));
  EXPECT_TRUE(CompileTriggers());
  EXPECT_NE(GetTrigger(0)->compiled_condition, nullptr);
  CStream t = Written([&](CStream& w) { WriteTriggersSection(w, {Entry("", ok), Entry("", bad)}); });
  ASSERT_TRUE(LoadTriggers(t));
  EXPECT_FALSE(CompileTriggers());
  EXPECT_TRUE(Reported("COMPILATION ERROR in condition of trigger broken\r"));
  // The trigger table is left empty so later tests start without triggers.
  ClearTriggers();
}

}  // namespace
