// Events, objects and time lines a game takes out while their code runs:
// the code that is running finishes as written (the sanitizers see any use
// of what was freed), and what no running code belongs to is freed at once
// rather than when the outermost event ends.
#include "tests/support/fixtures/loop_fixture.h"

#include "core/events/retired_code.h"
#include "script/function_registry.h"

namespace looptest {
namespace {

constexpr int32_t kCreate = 0;
constexpr int32_t kStep = 3;
constexpr int32_t kOther = 7;
constexpr int32_t kUser0 = 10;

bool RetiredHeld(CInstance*, CInstance*, int, RValue*, RValue& result) {
  result.SetReal(g_retired_code.held ? 1 : 0);
  return true;
}

class RetiredCode : public LoopGame {
 protected:
  void SetUp() override {
    LoopGame::SetUp();
    int32_t id = -1;
    if (!FindBuiltinFunction("test_retired_held", id)) RegisterFunction("test_retired_held", RetiredHeld, 0);
    SetEventTrace(nullptr);
  }
};

// Each object's step event takes out its own code, or code an outer event
// runs, and goes on; the logs show every part of the code ran.
TEST_F(RetiredCode, CodeTakenOutWhileItRunsFinishes) {
  ObjectBuilder list, sole, outer, inner, timed, cleared;
  // An action list deletes its own object; its second action still runs.
  list.On(kStep, 0, Code("global.list += 'a'; object_delete(object_index); global.list += 'b';"))
      .On(kStep, 0, Code("global.list += 'c';"));
  // One code action clears its own event, then deletes its object.
  sole.On(kStep, 0, Code("object_event_clear(object_index, ev_step, ev_step_normal); global.sole += 'd';"
                         "object_delete(object_index); global.sole += 'e';"));
  // An inner event deletes the object whose event runs it.
  outer.On(kStep, 0, Code("with (3) event_user(0); global.nested += 'o';"));
  inner.On(kOther, kUser0, Code("object_delete(2); global.nested += 'i';"));
  // A moment deletes its own time line.
  timed.On(kCreate, 0, Code("global.t = timeline_add();"
                            "timeline_moment_add(global.t, 1, 'global.moment += \"m\"; timeline_delete(global.t);"
                            " global.moment += \"n\";');"
                            "timeline_index = global.t; timeline_running = true;"));
  // A moment clears every moment of its own time line.
  cleared.On(kCreate, 0, Code("global.c = timeline_add();"
                              "timeline_moment_add(global.c, 1, 'timeline_clear(global.c); global.cleared += \"c\";');"
                              "timeline_index = global.c; timeline_running = true;"));
  AddObject("obj_list", list);
  AddObject("obj_sole", sole);
  AddObject("obj_outer", outer);
  AddObject("obj_inner", inner);
  AddObject("obj_timed", timed);
  AddObject("obj_cleared", cleared);
  game_.library_init_code = {"global.list = ''; global.sole = ''; global.nested = ''; global.moment = '';"
                                "global.cleared = '';"};
  const int32_t room = AddRoom("r");
  for (int32_t object = 0; object < 6; ++object) Place(room, object, 0, 0);
  Play(4);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(GlobalText("list"), "abc");
  EXPECT_EQ(GlobalText("sole"), "de");
  EXPECT_EQ(GlobalText("nested"), "io");
  EXPECT_EQ(GlobalText("moment"), "mn");
  EXPECT_EQ(GlobalText("cleared"), "c");
  EXPECT_FALSE(g_retired_code.held);
}

// Inside an event, what it deletes and clears elsewhere is freed at once;
// only its own code, still running, waits for the event to end.
TEST_F(RetiredCode, OnlyRunningCodeWaitsForTheEventToEnd) {
  ObjectBuilder controller, other;
  other.On(kOther, kUser0, Code("x = 1;")).On(kOther, kUser0, Code("x = 2;"));
  controller.On(kCreate, 0, Code(R"(
    repeat (3) {
      o = object_add(); object_event_add(o, ev_step, 0, 'x = 1;'); object_delete(o);
      t = timeline_add(); timeline_moment_add(t, 5, 'x = 1;'); timeline_delete(t);
      t = timeline_add(); timeline_moment_add(t, 5, 'x = 1;'); timeline_moment_clear(t, 5); timeline_delete(t);
    }
    object_event_clear(1, ev_other, ev_user0);
    object_delete(1);
    global.held_elsewhere = test_retired_held();
    object_event_clear(object_index, ev_create, 0);
    global.held_own = test_retired_held();
  )"));
  AddObject("obj_controller", controller);
  AddObject("obj_other", other);
  Place(AddRoom("r"), 0, 0, 0);
  Play(2);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(GlobalReal("held_elsewhere"), 0);
  EXPECT_EQ(GlobalReal("held_own"), 1);
  EXPECT_FALSE(g_retired_code.held);
}

}  // namespace
}  // namespace looptest
