/*
 * Exercises the objects section, the object table and the triggers section through round trips and
 * lookups. Objects are written and loaded with LoadObjectTable, which also requires that the whole
 * stream is consumed. The tests then check properties, event slots and actions, name lookup with
 * empty slots, deletion and addition. A fixture builds a parent chain to test event inheritance
 * and ancestry. Each test reads indices from the table it has just loaded.
 */
#include <gtest/gtest.h>

#include "core/events/event_dispatch.h"
#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "platform/desktop/message_box.h"
#include "core/resources/trigger.h"
#include "core/resources/trigger_table.h"
#include "tests/support/fixtures/logic_fixtures.h"

namespace {

std::vector<std::string> messages;
void RecordMessage(const std::string& text) { messages.push_back(text); }

// Builds an otherwise default object whose parent field holds the given index.
std::shared_ptr<CObject> ObjectWithParent(int32_t parent) {
  auto o = std::make_shared<CObject>();
  o->parent = parent;
  return o;
}

// ASSERT_TRUE in a void helper only returns from the helper, so a failed load is reported but the
// calling test keeps running.
void LoadObjectTable(const std::vector<WEntry<CObject>>& objects) {
  CStream s = Written([&](CStream& w) { WriteObjectsSection(w, objects); });
  ASSERT_TRUE(LoadObjects(s));
  EXPECT_EQ(s.Remaining(), 0u);
}

TEST(ObjectSection, RoundTripKeepsPropertiesEventsAndActions) {
  messages.clear();
  // The unknown action function below is reported through the message sink, which is captured here
  // and checked after loading.
  SetMessageSink(RecordMessage);
  auto o = std::make_shared<CObject>();
  o->sprite = 3;
  o->solid = true;
  o->visible = false;
  o->depth = -20;
  o->persistent = true;
  o->mask = 2;
  AddAction(*o->GetOrAddEvent(3, 2), CodeAction("x += 1;"));
  // A function-type action whose function does not exist, with every flag set and an argument kind
  // of 15, so each field can be checked after the round trip.
  auto call = std::make_unique<CAction>(0);
  call->kind = 0;
  call->may_be_relative = call->is_question = call->has_applies_to = true;
  call->execution_type = kActionExecFunction;
  call->function_name = "no_such_function";
  call->argument_count = 3;
  call->argument_kind_count = 8;
  call->argument_kinds = {0, 1, 2, 15, 4, 5, 6, 7};
  call->applies_to = -2;
  call->relative = true;
  call->argument_text_count = 3;
  call->argument_texts[0] = "3*4";
  call->argument_texts[1] = "abc";
  call->argument_texts[2] = "'q'";
  call->is_not = true;
  AddAction(*o->GetOrAddEvent(2, 11), std::move(call));

  // Slot 1 is empty, and obj_child's parent is index 0, obj_wall.
  LoadObjectTable({Entry("obj_wall", o), Missing<CObject>(), Entry("obj_child", ObjectWithParent(0))});
  SetMessageSink(nullptr);
  // Loading reports only the one unknown function and still succeeds.
  EXPECT_EQ(messages, std::vector<std::string>{"Failed to locate action function no_such_function"});

  ASSERT_EQ(GetObjectCount(), 3);
  const CObject* r = GetObject(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->sprite, 3);
  EXPECT_TRUE(r->solid);
  EXPECT_FALSE(r->visible);
  EXPECT_EQ(r->depth, -20);
  EXPECT_TRUE(r->persistent);
  EXPECT_EQ(r->parent, -1);
  EXPECT_EQ(r->mask, 2);
  EXPECT_EQ(r->events[3].size(), 3u);  // begin and normal step slots exist, empty
  // The slot exists but holds no actions, so it reads as no event.
  EXPECT_EQ(r->GetEvent(3, 0), nullptr);
  ASSERT_NE(r->GetEvent(3, 2), nullptr);
  const CAction* code = r->GetEvent(3, 2)->GetAction(0);
  EXPECT_EQ(code->kind, kActionKindCode);
  EXPECT_EQ(code->argument_texts[0], "x += 1;");

  const CAction* a = r->GetEvent(2, 11)->GetAction(0);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->may_be_relative && a->is_question && a->has_applies_to && a->relative && a->is_not);
  EXPECT_EQ(a->function_id, -1);  // unknown names stay unbound; loading goes on
  EXPECT_EQ(a->argument_count, 3);
  EXPECT_EQ(a->argument_kinds[3], 15);
  EXPECT_EQ(a->applies_to, -2);
  EXPECT_EQ(a->argument_texts[2], "'q'");

  // An empty slot does not exist and reads as "<undefined>".
  EXPECT_FALSE(ObjectExists(1));
  EXPECT_EQ(GetObjectName(1), "<undefined>");
  EXPECT_EQ(GetObjectName(2), "obj_child");
}

// Name lookup is case-sensitive and never matches the empty slot's empty name. A deleted object
// can't be deleted twice or found again. AddObject appends after the three slots, and the new
// index 3 goes into the generated name.
TEST(ObjectTable, NamesAreExactAndSkipEmptySlots) {
  LoadObjectTable({Missing<CObject>(), Entry("Ball", std::make_shared<CObject>()),
                   Entry("ball", std::make_shared<CObject>())});
  EXPECT_EQ(FindObjectByName("ball"), 2);
  EXPECT_EQ(FindObjectByName("Ball"), 1);
  EXPECT_EQ(FindObjectByName(""), -1);  // the empty slot's name is never found
  EXPECT_TRUE(DeleteObject(1));
  EXPECT_FALSE(DeleteObject(1));
  EXPECT_EQ(FindObjectByName("Ball"), -1);
  EXPECT_EQ(AddObject(), 3);
  EXPECT_EQ(GetObjectName(3), "__newobject3");
}

// Asking for number 5 creates slots 0 to 5. None of them has actions, so the type still counts as
// absent. A type of 12 or a negative number is rejected with nullptr.
TEST(ObjectEvents, GetOrAddFillsEveryNumberUpToTheOneAsked) {
  CObject o;
  ASSERT_NE(o.GetOrAddEvent(3, 5), nullptr);
  EXPECT_EQ(o.events[3].size(), 6u);
  EXPECT_FALSE(o.HasEventType(3));
  EXPECT_EQ(o.GetOrAddEvent(12, 0), nullptr);
  EXPECT_EQ(o.GetOrAddEvent(0, -1), nullptr);
}

// 0 <- 1 <- 2 (2's parent is 1, 1's parent is 0); 3 stands alone.
class ObjectFamily : public ::testing::Test {
 protected:
  void SetUp() override {
    auto base = std::make_shared<CObject>();
    AddAction(*base->GetOrAddEvent(3, 0), CodeAction("a"));
    AddAction(*base->GetOrAddEvent(4, 3), CodeAction("hit"));
    auto mid = ObjectWithParent(0);
    mid->GetOrAddEvent(3, 0);  // present but without actions: inherits
    auto leaf = ObjectWithParent(1);
    auto other_child = ObjectWithParent(3);
    LoadObjectTable({Entry("base", base), Entry("mid", mid), Entry("leaf", leaf),
                     Entry("other", std::make_shared<CObject>()), Entry("other_child", other_child)});
  }
};

TEST_F(ObjectFamily, EventsAreInheritedAlongTheParentChain) {
  const CEvent* step = GetObject(0)->GetEvent(3, 0);
  int32_t owner = -1;
  // Object 1's slot has no actions, so the search goes on to its parent 0; owner receives the
  // index whose event was found.
  EXPECT_EQ(FindEvent(1, 3, 0, owner), step);
  EXPECT_EQ(owner, 0);
  EXPECT_EQ(FindEvent(2, 3, 0, owner), step);
  EXPECT_EQ(owner, 0);
  EXPECT_TRUE(GetObject(2)->HasEventTypeInherited(3));
  EXPECT_FALSE(GetObject(3)->HasEventTypeInherited(3));
  // A collision with a descendant of 3 finds the event written for 3.
  EXPECT_EQ(FindEvent(2, 4, 4, owner), GetObject(0)->GetEvent(4, 3));
  // Object 2 collides with itself here; no object on its chain has a collision event for 2, 1 or
  // 0, so nothing is found.
  EXPECT_EQ(FindEvent(2, 4, 2, owner), nullptr);
}

TEST_F(ObjectFamily, AncestryExcludesSelfUnlessAskedByIndex) {
  // HasAncestor follows the parent chain and never counts the object itself.
  EXPECT_TRUE(GetObject(2)->HasAncestor(0));
  EXPECT_FALSE(GetObject(2)->HasAncestor(2));
  EXPECT_FALSE(GetObject(0)->HasAncestor(2));
  // ObjectIsAncestor(a, b) is true when a is b or lies on b's parent chain.
  EXPECT_TRUE(ObjectIsAncestor(0, 2));
  EXPECT_TRUE(ObjectIsAncestor(2, 2));
  EXPECT_FALSE(ObjectIsAncestor(2, 0));
  EXPECT_FALSE(ObjectIsAncestor(3, 2));
}

// The entry names are empty; the names read back come from each trigger's own name field, and an
// empty slot reads "<Deleted>".
TEST(TriggerSection, RoundTripWithAnEmptySlot) {
  auto t = std::make_shared<CTrigger>();
  t->name = "high";
  t->condition = "return x > 100;";
  t->moment = 2;
  t->constant_name = "tr_high";
  auto u = std::make_shared<CTrigger>();
  u->name = "low";
  u->constant_name = "TR";
  CStream s = Written([&](CStream& w) { WriteTriggersSection(w, {Entry("", t), Missing<CTrigger>(), Entry("", u)}); });
  ASSERT_TRUE(LoadTriggers(s));
  ASSERT_EQ(GetTriggerCount(), 3);
  EXPECT_EQ(GetTrigger(0)->condition, "return x > 100;");
  EXPECT_EQ(GetTrigger(0)->moment, 2);
  EXPECT_FALSE(TriggerExists(1));
  EXPECT_EQ(GetTriggerName(1), "<Deleted>");
  EXPECT_EQ(GetTriggerName(2), "low");
  EXPECT_EQ(FindTriggerByConstant("tr_high"), 0);
  // Constant lookup is case-sensitive: "tr" matches neither "tr_high" nor "TR".
  EXPECT_EQ(FindTriggerByConstant("tr"), -1);
  EXPECT_EQ(FindTriggerByConstant("TR"), 2);
  // The trigger table is global, so it is cleared here to leave no triggers for other tests.
  ClearTriggers();
}

}  // namespace
