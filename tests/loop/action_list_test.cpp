// Action lists: questions with else, blocks, repeats, exit, applies-to,
// inherited events and a pending room change stopping everything.
#include "tests/support/fixtures/loop_fixture.h"

#include "core/resources/object_table.h"
#include "core/loop/run_state.h"
#include "core/loop/game_loop.h"
#include "script/function_registry.h"
#include "script/script_state.h"

namespace looptest {
namespace {

constexpr int32_t kCreate = 0;
constexpr int32_t kStep = 3;
constexpr int32_t kOther = 7;

std::unique_ptr<CAction> Log(const std::string& text) { return Code("global.log += \"" + text + "\""); }

class ActionLists : public LoopGame {
 protected:
  void SetUp() override {
    LoopGame::SetUp();
    game_.library_init_code = {"global.log = \"\""};
  }
};

TEST_F(ActionLists, ControlFlowOfOneList) {
  struct Case {
    const char* what;
    std::function<void(ObjectBuilder&)> actions;
    const char* log;
  } cases[] = {
      {"true question skips else branch",
       [](ObjectBuilder& b) {
         b.On(kCreate, 0, QuestionCode("return 1")).On(kCreate, 0, Log("a")).On(kCreate, 0, Kind(3));
         b.On(kCreate, 0, Log("b")).On(kCreate, 0, Log("c"));
       },
       "ac"},
      {"false question runs else branch",
       [](ObjectBuilder& b) {
         b.On(kCreate, 0, QuestionCode("return 0")).On(kCreate, 0, Log("a")).On(kCreate, 0, Kind(3));
         b.On(kCreate, 0, Log("b")).On(kCreate, 0, Log("c"));
       },
       "bc"},
      {"not flag inverts",
       [](ObjectBuilder& b) { b.On(kCreate, 0, QuestionCode("return 1", true)).On(kCreate, 0, Log("a")); }, ""},
      {"false question skips a whole block",
       [](ObjectBuilder& b) {
         b.On(kCreate, 0, QuestionCode("return 0")).On(kCreate, 0, Kind(1)).On(kCreate, 0, Log("a"));
         b.On(kCreate, 0, Log("b")).On(kCreate, 0, Kind(2)).On(kCreate, 0, Log("c"));
       },
       "c"},
      {"false question skips a repeated block",
       [](ObjectBuilder& b) {
         b.On(kCreate, 0, QuestionCode("return 0")).On(kCreate, 0, Repeat("2")).On(kCreate, 0, Kind(1));
         b.On(kCreate, 0, Log("a")).On(kCreate, 0, Kind(2)).On(kCreate, 0, Log("b"));
       },
       "b"},
      {"repeat 2.5 runs twice", [](ObjectBuilder& b) { b.On(kCreate, 0, Repeat("2.5")).On(kCreate, 0, Log("a")); },
       "aa"},
      {"repeat 3.5 runs four times",
       [](ObjectBuilder& b) { b.On(kCreate, 0, Repeat("3.5")).On(kCreate, 0, Log("a")); }, "aaaa"},
      {"repeat 0.5 runs none",
       [](ObjectBuilder& b) { b.On(kCreate, 0, Repeat("0.5")).On(kCreate, 0, Log("a")).On(kCreate, 0, Log("b")); },
       "b"},
      {"negative repeat skips",
       [](ObjectBuilder& b) { b.On(kCreate, 0, Repeat("-3")).On(kCreate, 0, Log("a")).On(kCreate, 0, Log("b")); },
       "b"},
      {"repeat of a block with a question inside",
       [](ObjectBuilder& b) {
         b.On(kCreate, 0, Code("global.n = 0")).On(kCreate, 0, Repeat("3")).On(kCreate, 0, Kind(1));
         b.On(kCreate, 0, Code("global.n += 1")).On(kCreate, 0, QuestionCode("return global.n == 2"));
         b.On(kCreate, 0, Log("two")).On(kCreate, 0, Kind(3)).On(kCreate, 0, Log("x")).On(kCreate, 0, Kind(2));
       },
       "xtwox"},
      {"exit inside a block ends the event",
       [](ObjectBuilder& b) {
         b.On(kCreate, 0, Kind(1)).On(kCreate, 0, Log("a")).On(kCreate, 0, Kind(4)).On(kCreate, 0, Log("b"));
         b.On(kCreate, 0, Kind(2)).On(kCreate, 0, Log("c"));
       },
       "a"},
      {"stray else and end block run nothing",
       [](ObjectBuilder& b) {
         b.On(kCreate, 0, Kind(3)).On(kCreate, 0, Log("a")).On(kCreate, 0, Kind(2)).On(kCreate, 0, Log("b"));
       },
       "ab"},
      {"skipped block steps statement by statement: a question consumes the end block",
       [](ObjectBuilder& b) {
         b.On(kCreate, 0, QuestionCode("return 0")).On(kCreate, 0, Kind(1)).On(kCreate, 0, QuestionCode("return 1"));
         b.On(kCreate, 0, Kind(2)).On(kCreate, 0, Log("x"));
       },
       ""},
      {"skipped block: a repeat before the end block consumes it, a later end closes",
       [](ObjectBuilder& b) {
         b.On(kCreate, 0, QuestionCode("return 0")).On(kCreate, 0, Kind(1)).On(kCreate, 0, Repeat("1"));
         b.On(kCreate, 0, Kind(2)).On(kCreate, 0, Log("x")).On(kCreate, 0, Kind(2)).On(kCreate, 0, Log("y"));
       },
       "y"},
      {"skipped block: a question before a nested block skips that block whole",
       [](ObjectBuilder& b) {
         b.On(kCreate, 0, QuestionCode("return 0")).On(kCreate, 0, Kind(1)).On(kCreate, 0, QuestionCode("return 1"));
         b.On(kCreate, 0, Kind(1)).On(kCreate, 0, Log("a")).On(kCreate, 0, Kind(2)).On(kCreate, 0, Log("b"));
         b.On(kCreate, 0, Kind(2)).On(kCreate, 0, Log("c"));
       },
       "c"},
      {"block never closed runs to the end",
       [](ObjectBuilder& b) { b.On(kCreate, 0, Kind(1)).On(kCreate, 0, Log("a")).On(kCreate, 0, Log("b")); }, "ab"},
      {"function question with else",
       [](ObjectBuilder& b) {
         b.On(kCreate, 0, Call("action_if", {{0, "0.5"}}, true)).On(kCreate, 0, Log("t"));
         b.On(kCreate, 0, Kind(3)).On(kCreate, 0, Log("f"));
         b.On(kCreate, 0, Call("action_if_variable", {{0, "1"}, {1, "x"}, {0, "0"}}, true)).On(kCreate, 0, Log("eq"));
       },
       "t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    game_ = GameDesc();
    SetUp();
    ObjectBuilder b;
    c.actions(b);
    AddObject("obj", b);
    Place(AddRoom("r"), 0, 10, 10);
    Play(1);
    EXPECT_EQ(GlobalText("log"), c.log);
  }
  // The comparison of a real with a text reported its error.
  ASSERT_FALSE(errors_.empty());
  EXPECT_NE(errors_.back().find("Cannot compare arguments."), std::string::npos);
}

// What the code of an action saw as its script arguments.
std::vector<RValue> g_seen;
bool PeekArguments(CInstance*, CInstance*, int, RValue*, RValue&) {
  g_seen.assign(g_script.arguments, g_script.arguments + 3);
  return true;
}

TEST_F(ActionLists, CodeActionArgumentsAreSetAndRestored) {
  static bool registered = false;
  if (!registered) RegisterFunction("loop_test_peek_arguments", PeekArguments, 0);
  registered = true;
  ObjectBuilder b;
  // A library action run as code, with two arguments: 3*4 folded to a
  // constant and a literal text.
  auto a = std::make_unique<CAction>(kActionKindNormal);
  a->execution_type = kActionExecCode;
  a->code = "loop_test_peek_arguments()";
  a->argument_count = 2;
  a->argument_kind_count = 2;
  a->argument_kinds = {0, 1};
  a->argument_text_count = 2;
  a->argument_texts[0] = "3*4";
  a->argument_texts[1] = "x";
  b.On(kCreate, 0, std::move(a));
  AddObject("obj", b);
  Place(AddRoom("r"), 0, 0, 0);
  g_script.arguments[0] = RValue(7.0);
  g_script.arguments[1] = RValue("outer");
  g_script.arguments[2] = RValue(9.0);
  Play(1);
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0].real, 12);
  EXPECT_EQ(g_seen[1].Str(), "x");
  EXPECT_EQ(g_seen[2].real, 9);  // beyond the action's count: untouched
  EXPECT_EQ(g_script.arguments[0].real, 7);
  EXPECT_EQ(g_script.arguments[1].Str(), "outer");
}

TEST_F(ActionLists, AppliesToObjectsAndDescendants) {
  ObjectBuilder controller, target, child, none;
  controller.On(kCreate, 0, AppliesTo(Log("t"), 1));
  // A question applied to an object without instances answers true.
  controller.On(kCreate, 0, AppliesTo(QuestionCode("return 0"), 3)).On(kCreate, 0, Log("q"));
  // Every instance must answer true.
  controller.On(kCreate, 0, AppliesTo(QuestionCode("return 1"), 1)).On(kCreate, 0, Log("all"));
  AddObject("controller", controller);
  AddObject("target", target);
  child.Parent(1);
  AddObject("child", child);
  AddObject("none", none);
  int32_t r = AddRoom("r");
  Place(r, 1, 0, 0);
  Place(r, 2, 0, 0);
  Place(r, 0, 0, 0);
  Play(1);
  EXPECT_EQ(GlobalText("log"), "ttqall");
}

// An event of one code action takes a shorter route than a list; what the
// action applies to, and the relative choice it sets for its run only, hold
// on it too.
TEST_F(ActionLists, ALoneCodeActionKeepsItsTargetAndRelativeChoice) {
  ObjectBuilder controller, target;
  controller.On(kCreate, 0, AppliesTo(Log("t"), 1));
  const std::string log_relative = "global.log += string(argument_relative);";
  auto relative = Code(log_relative + " event_user(0); " + log_relative);
  relative->may_be_relative = true;
  relative->relative = true;
  controller.On(kStep, 0, std::move(relative));
  controller.On(kOther, 10, Code(log_relative));
  AddObject("controller", controller);
  AddObject("target", target);
  int32_t r = AddRoom("r");
  Place(r, 1, 0, 0);
  Place(r, 1, 0, 0);
  Place(r, 0, 0, 0);
  Play(1);
  // Created: each of the target's two instances logs. Stepped: the relative
  // action sees 1, the user event it runs sees 0, and after it 1 again.
  EXPECT_EQ(GlobalText("log"), "tt101");
}

TEST_F(ActionLists, InheritedEventsRunWithTheirOwnerAsContext) {
  ObjectBuilder parent, child, grandchild;
  parent.On(kStep, 0, Code("global.log += \"p\"; undefined_in_parent += 1"));
  child.Parent(0).On(kStep, 0, Call("action_inherited")).On(kStep, 0, Code("undefined_in_child += 1"));
  grandchild.Parent(1);
  AddObject("Parent", parent);
  AddObject("Child", child);
  AddObject("Grandchild", grandchild);
  Place(AddRoom("r"), 2, 0, 0);
  Play(1);
  EXPECT_EQ(GlobalText("log"), "p");
  auto fired = Fired(kStep);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0].owner, 1);  // the grandchild runs the child's step event
  EXPECT_EQ(fired[1].owner, 0);  // whose first action runs the parent's
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_NE(errors_[0].find("for object Parent"), std::string::npos) << errors_[0];
  // After the parent's event the context is the child's again.
  EXPECT_NE(errors_[1].find("for object Child"), std::string::npos) << errors_[1];
}

TEST_F(ActionLists, CollisionEventFoundThroughTheOtherObjectsParent) {
  ObjectBuilder a, base, derived, special;
  a.On(4, 1, Log("base"));
  a.On(4, 3, Log("special"));
  AddObject("a", a);
  AddObject("base", base);
  derived.Parent(1);
  AddObject("derived", derived);
  special.Parent(1);
  AddObject("special", special);
  Place(AddRoom("r"), 0, 0, 0);
  ASSERT_TRUE(Load());
  int32_t owner = -1;
  EXPECT_NE(FindEvent(0, 4, 2, owner), nullptr);  // derived's parent is base
  EXPECT_EQ(owner, 0);
  CEvent* own = FindEvent(0, 4, 3, owner);  // the own event with special wins
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own, FindEvent(0, 4, 3, owner));
  EXPECT_NE(own, FindEvent(0, 4, 1, owner));
}

TEST_F(ActionLists, RoomChangeStopsEveryListUntilCarriedOut) {
  ObjectBuilder first, second;
  // The code runs to its end; the next action and every later event do not.
  first.On(kCreate, 0, Code("global.log += \"a\"; game_end(); global.log += \"b\"")).On(kCreate, 0, Log("c"));
  second.On(kCreate, 0, Log("d"));
  // End events still run while the game ends.
  second.On(kOther, 5, Log("e"));
  AddObject("first", first);
  AddObject("second", second);
  int32_t r = AddRoom("r");
  Place(r, 0, 0, 0);
  Place(r, 1, 0, 0);
  Play(10);
  EXPECT_EQ(GlobalText("log"), "abe");
  EXPECT_TRUE(Fired(kStep).empty());
}

TEST_F(ActionLists, ParentCycleMadeAtRunTimeEndsTheWalk) {
  ObjectBuilder a, b;
  a.On(kStep, 1, Log("a"));
  AddObject("a", a);
  AddObject("b", b);
  Place(AddRoom("r"), 1, 0, 0);
  ASSERT_TRUE(Load());
  // What object_set_parent would make: 0 -> 1 -> 0.
  GetObject(0)->parent = 1;
  GetObject(1)->parent = 0;
  int32_t owner = -1;
  EXPECT_NE(FindEvent(1, kStep, 1, owner), nullptr);
  EXPECT_EQ(owner, 0);
  EXPECT_EQ(FindEvent(1, kStep, 0, owner), nullptr);
  EXPECT_EQ(FindEvent(1, 4, 0, owner), nullptr);
}

TEST_F(ActionLists, EndlessEventRecursionIsAFatalError) {
  ObjectBuilder a, b;
  // Each step event runs the parent's, and the parents make a cycle.
  a.On(kStep, 0, Call("action_inherited"));
  b.On(kStep, 0, Call("action_inherited"));
  AddObject("a", a);
  AddObject("b", b);
  Place(AddRoom("r"), 0, 0, 0);
  ASSERT_TRUE(Load());
  GetObject(0)->parent = 1;
  GetObject(1)->parent = 0;
  Play(5);
  ASSERT_FALSE(errors_.empty());
  EXPECT_NE(errors_.back().find("FATAL ERROR"), std::string::npos);
  EXPECT_NE(errors_.back().find("nested too deeply"), std::string::npos);
  EXPECT_LT(StepsRun(), 2);
}

TEST_F(ActionLists, EndlessCreateChainIsStoppedWithAnError) {
  ObjectBuilder a;
  // Every create event creates another instance, whose create event runs at once.
  a.On(kCreate, 0, Code("instance_create(0, 0, 0)"));
  a.On(kStep, 0, Log("s"));
  AddObject("a", a);
  Place(AddRoom("r"), 0, 0, 0);
  Play(3);
  ASSERT_FALSE(errors_.empty());
  const std::string& text = errors_.front();
  EXPECT_TRUE(text.find("nested too deeply") != std::string::npos ||
              text.find("Recursion too deep") != std::string::npos)
      << text;
  EXPECT_FALSE(g_run.game_running);
}

TEST_F(ActionLists, VeryLongChainOfQuestionsIsStoppedNotOverflowed) {
  ObjectBuilder a;
  // Each question runs the next one as its statement: the nesting is as
  // deep as the list is long.
  for (int i = 0; i < 30000; ++i) a.On(kCreate, 0, Call("action_if", {{0, "1"}}, true));
  a.On(kCreate, 0, Log("end"));
  AddObject("a", a);
  Place(AddRoom("r"), 0, 0, 0);
  Play(2);
  ASSERT_FALSE(errors_.empty());
  EXPECT_NE(errors_.front().find("nested too deeply"), std::string::npos) << errors_.front();
  EXPECT_EQ(GlobalText("log"), "");
}

}  // namespace
}  // namespace looptest
