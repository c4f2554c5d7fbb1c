// Dispatch finds events through a table built per object: every change to
// objects, events, actions or parents must be seen by the next dispatch,
// mid-game and mid-pass as well as between games.
#include "tests/support/fixtures/loop_fixture.h"

#include "core/events/dispatch_table.h"
#include "core/events/event_dispatch.h"
#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "script/variable_names.h"
#include "script/variables.h"

namespace looptest {
namespace {

constexpr int32_t kCreate = 0;
constexpr int32_t kStep = 3;
constexpr int32_t kOther = 7;
constexpr int32_t kUser0 = 10;

class EventTable : public LoopGame {
 protected:
  void SetUp() override {
    LoopGame::SetUp();
    game_.library_init_code = {"global.log = \"\""};
    // The log shows what ran; the fixture's trace would send every pass
    // down the general route, which a game without a trace never takes.
    SetEventTrace(nullptr);
  }
};

// Each change is made by the game itself, then the child (object 1, parent
// object 0) is dispatched the event named; the log shows what ran.
TEST_F(EventTable, RunTimeChangesAreSeenByTheNextDispatch) {
  struct Case {
    const char* change;
    const char* dispatch;
    const char* log;
  } cases[] = {
      {"", "event_user(0)", ""},
      {"object_event_add(0, ev_other, ev_user0, 'global.log += \"p\"')", "event_user(0)", "p"},
      {"object_event_add(1, ev_other, ev_user0, 'global.log += \"c\"')", "event_user(0)", "c"},
      {"object_event_add(1, ev_other, ev_user0, 'global.log += \"d\"')", "event_user(0)", "cd"},
      {"object_event_clear(1, ev_other, ev_user0)", "event_user(0)", "p"},
      {"object_set_parent(1, -1)", "event_user(0)", ""},
      {"object_set_parent(1, 0)", "event_user(0)", "p"},
      // Past the table's numbers and for collisions, the same inheritance.
      {"object_event_add(0, ev_other, 300, 'global.log += \"q\"')", "event_perform(ev_other, 300)", "q"},
      {"object_event_add(0, ev_collision, 2, 'global.log += \"k\"')", "event_perform(ev_collision, 2)", "k"},
      {"", "event_perform_object(-3, ev_other, ev_user0); event_perform_object(99999, ev_other, ev_user0)", ""},
      {"object_delete(0)", "event_user(0); event_perform(ev_other, 300)", ""},
  };
  std::string code, expected;
  for (const Case& c : cases) {
    code += std::string(c.change) + "; global.log += \"|\"; with (1) { " + c.dispatch + " }\n";
    expected += std::string("|") + c.log;
  }
  ObjectBuilder parent, child, controller;
  child.Parent(0);
  controller.On(kCreate, 0, Code(code));
  AddObject("parent", parent);
  AddObject("child", child);
  AddObject("controller", controller);
  const int32_t room = AddRoom("r");
  Place(room, 1, 0, 0);
  Place(room, 2, 0, 0);
  Play(1);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(GlobalText("log"), expected);
}

TEST_F(EventTable, AnEventClearedMidPassIsNotRunForTheRestOfThePass) {
  ObjectBuilder a;
  a.On(kStep, 0, Code("global.log += \"a\"; object_event_clear(object_index, ev_step, ev_step_normal)"));
  AddObject("a", a);
  const int32_t room = AddRoom("r");
  for (int i = 0; i < 3; ++i) Place(room, 0, 16 * i, 0);
  Play(2);
  EXPECT_EQ(GlobalText("log"), "a");
}

// An event that replaces its own object's event: the instances after it run
// the new event in the same pass, whether that is one code action or a list.
TEST_F(EventTable, AnEventReplacedMidPassRunsForTheRestOfThePass) {
  ObjectBuilder a, c;
  a.On(kStep, 0, Code("global.log += \"a\"; object_event_clear(0, ev_step, ev_step_normal);"
                      "object_event_add(0, ev_step, ev_step_normal, 'global.log += \"b\"')"));
  c.On(kStep, 0, Code("global.log += \"c\"; object_event_clear(1, ev_step, ev_step_normal);"
                      "object_event_add(1, ev_step, ev_step_normal, 'global.log += \"d\"');"
                      "object_event_add(1, ev_step, ev_step_normal, 'global.log += \"e\"')"));
  AddObject("a", a);
  AddObject("c", c);
  const int32_t room = AddRoom("r");
  for (int32_t object = 0; object < 2; ++object)
    for (int i = 0; i < 3; ++i) Place(room, object, 16 * i, 16 * object);
  Play(1);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(GlobalText("log"), "abbcdede");
}

// Each instance's event in a pass runs in the context of its event (the
// inherited one naming its owner), also after another event ran nested in
// the instance before it.
TEST_F(EventTable, EachInstanceOfAPassRunsInTheContextOfItsEvent) {
  ObjectBuilder parent, child;
  parent.On(kStep, 0,
            Code("global.log += string(event_object) + string(event_type) + string(event_number) + \" \";"
                 "event_user(0)"));
  parent.On(kOther, kUser0, Code("global.log += \"u\" + string(event_type) + string(event_number) + \" \""));
  child.Parent(0);
  AddObject("parent", parent);
  AddObject("child", child);
  const int32_t room = AddRoom("r");
  Place(room, 1, 0, 0);
  Place(room, 1, 16, 0);
  Play(1);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(GlobalText("log"), "030 u710 030 u710 ");
}

// The pass keeps to the objects that had the event when it began, even when
// an event gives more objects the event and the lists are rebuilt.
TEST_F(EventTable, EventsAddedMidPassRunFromTheNextPass) {
  ObjectBuilder a, b, c;
  a.On(kStep, 0, Code("if (global.log == \"\") object_event_add(1, ev_step, ev_step_normal, 'global.log += \"b\"')"));
  c.On(kStep, 0, Code("global.log += \"c\""));
  AddObject("a", a);
  AddObject("b", b);
  AddObject("c", c);
  const int32_t room = AddRoom("r");
  for (int32_t object = 0; object < 3; ++object) Place(room, object, 16 * object, 0);
  Play(2);
  EXPECT_EQ(GlobalText("log"), "cbc");
}

TEST_F(EventTable, AnObjectAddedAtRunTimeRunsItsEvents) {
  ObjectBuilder controller;
  controller.On(kCreate, 0,
                Code("if (object_index == 0) { var o; o = object_add();"
                     "object_event_add(o, ev_create, 0, 'global.log += \"n\"'); instance_create(0, 0, o);"
                     "object_set_parent(o, object_index); instance_create(0, 0, o);"
                     "object_event_clear(o, ev_create, 0); instance_create(0, 0, o); }"));
  controller.On(kCreate, 0, Code("if (object_index != 0) global.log += \"i\""));
  AddObject("controller", controller);
  Place(AddRoom("r"), 0, 0, 0);
  Play(1);
  // Its own event, also once it has a parent; once cleared, the parent's.
  EXPECT_EQ(GlobalText("log"), "nni");
}

// Changes made through the objects' own functions, as loading and the tools
// make them, between dispatches of the same event.
TEST_F(EventTable, ObjectAndEventChangesAreSeenByTheNextDispatch) {
  ObjectBuilder a, b;
  a.On(kOther, kUser0, Code("global.n = 1"));
  AddObject("a", a);
  AddObject("b", b);
  Place(AddRoom("r"), 0, 0, 0);
  ASSERT_TRUE(Load());
  CInstance inst(100001, 0, 0, 1);
  auto run = [&](int32_t object) {
    SetGlobalVariable(GetUserVariableId("n"), 0, RValue(0.0));
    PerformEvent(&inst, &inst, object, kOther, kUser0);
    return GlobalReal("n");
  };
  EXPECT_EQ(run(1), 0);
  ASSERT_TRUE(SetObjectParent(1, 0));
  EXPECT_EQ(run(1), 1);
  CEvent* own = GetObject(1)->GetOrAddEvent(kOther, kUser0);
  own->AddCodeAction("global.n = 2");
  EXPECT_EQ(run(1), 0) << "an action not yet compiled runs nothing";
  ASSERT_TRUE(GetObject(1)->CompileActions());
  EXPECT_EQ(run(1), 2);
  own->Clear();
  EXPECT_EQ(run(1), 1);
  ASSERT_TRUE(DeleteObject(0));
  EXPECT_EQ(run(1), 0);
  EXPECT_EQ(run(0), 0);

  // A new table of objects with the same indexes.
  ClearObjects();
  EXPECT_EQ(run(1), 0);
  ::AddObject();
  const int32_t fresh = ::AddObject();
  GetObject(fresh)->GetOrAddEvent(kOther, kUser0)->AddCodeAction("global.n = 3");
  ASSERT_TRUE(GetObject(fresh)->CompileActions());
  EXPECT_EQ(run(fresh), 3);
}

// A game that adds an object, runs its event and deletes it again, step
// after step, keeps no row of the deleted ones: only a pointer per slot.
TEST_F(EventTable, DeletedObjectsKeepNoRows) {
  ObjectBuilder a;
  a.On(kOther, kUser0, Code("global.n += 1"));
  AddObject("a", a);
  Place(AddRoom("r"), 0, 0, 0);
  ASSERT_TRUE(Load());
  SetGlobalVariable(GetUserVariableId("n"), 0, RValue(0.0));
  CInstance inst(100001, 0, 0, 0);
  for (int i = 0; i < 500; ++i) {
    const int32_t o = ::AddObject();
    GetObject(o)->GetOrAddEvent(kOther, kUser0)->AddCodeAction("global.n += 10");
    ASSERT_TRUE(GetObject(o)->CompileActions());
    PerformEvent(&inst, &inst, o, kOther, kUser0);
    PerformEvent(&inst, &inst, 0, kOther, kUser0);
    ASSERT_TRUE(DeleteObject(o));
  }
  EXPECT_EQ(GlobalReal("n"), 500 * 11);
  size_t rows = 0;
  for (const auto& row : dispatch_table::g_table.rows) rows += row != nullptr;
  EXPECT_LE(rows, 1u) << "only the object that still exists keeps a row";
}

}  // namespace
}  // namespace looptest
