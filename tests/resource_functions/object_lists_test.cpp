// The event object lists, the collision pairs and the room's descendant
// lists as the object built-ins change objects at run time: kept as a full
// build makes them, for a cost that does not grow with the objects a game
// has made before.
#include <algorithm>
#include <random>

#include "core/events/event_dispatch.h"
#include "core/events/event_types.h"
#include "core/events/object_lists.h"
#include "tests/support/fixtures/resource_call_fixture.h"

namespace {

using restest::ResourceTest;

// The highest event number any list holds, and past it.
constexpr int32_t kNumbersSeen = 140;

struct RListsSnapshot {
  std::vector<std::vector<int32_t>> lists;
  std::vector<std::pair<int32_t, int32_t>> pairs;
  std::vector<std::vector<int32_t>> families;  // instance ids by object
  bool operator==(const RListsSnapshot&) const = default;
};

bool Has(int32_t object, int32_t type, int32_t number) {
  int32_t owner = -1;
  return ObjectExists(object) && FindEvent(object, type, number, owner) != nullptr;
}

// The numbers listed per type: none for collisions (they have the pairs),
// the first of the one-event types, the alarms, the step kinds and the
// first 129 numbers of the rest (the fixture has no triggers).
int32_t ListedNumbers(int32_t type) {
  switch (type) {
    case kEventTypeCreate: case kEventTypeDestroy: case kEventTypeDraw: return 1;
    case kEventTypeAlarm: return 13;
    case kEventTypeStep: return 17;
    case kEventTypeCollision: case kEventTypeTrigger: return 0;
    default: return 129;
  }
}

class ObjectLists : public ResourceTest {
 protected:
  // The lists as the events that a dispatch finds define them.
  RListsSnapshot Expected() const {
    RListsSnapshot s;
    const int32_t count = GetObjectCount();
    for (int32_t type = 0; type < kEventTypeCount; ++type)
      for (int32_t n = 0; n < kNumbersSeen; ++n) {
        std::vector<int32_t> list;
        for (int32_t o = 0; o < count && n < ListedNumbers(type); ++o)
          if (Has(o, type, n)) list.push_back(o);
        s.lists.push_back(list);
      }
    for (int32_t i = 0; i < count; ++i)
      for (int32_t j = i; j < count; ++j)
        if (ObjectExists(i) && ObjectExists(j) && (Has(i, kEventTypeCollision, j) || Has(j, kEventTypeCollision, i)))
          s.pairs.emplace_back(i, j);
    room_->RebuildDescendantLists();
    s.families = Snapshot().families;
    return s;
  }

  // The lists as kept equal the lists built whole.
  void ExpectAsBuiltWhole() {
    const RListsSnapshot kept = Snapshot();
    BuildEventObjectLists();
    const RListsSnapshot built = Snapshot();
    EXPECT_EQ(kept.lists, built.lists);
    EXPECT_EQ(kept.pairs, built.pairs);
  }

  RListsSnapshot Snapshot() const {
    RListsSnapshot s;
    for (int32_t type = 0; type < kEventTypeCount; ++type)
      for (int32_t n = 0; n < kNumbersSeen; ++n) s.lists.push_back(EventObjectList(type, n));
    s.pairs = CollisionPairs();
    for (int32_t o = 0; o < GetObjectCount(); ++o) {
      std::vector<int32_t> ids;
      if (const auto* list = room_->ObjectInstanceList(o))
        for (const CInstance* i : *list) ids.push_back(i->id);
      s.families.push_back(ids);
    }
    return s;
  }
};

// A long run of random changes through the built-ins, checked at random
// points (so that updates pile up between checks) against the events a
// dispatch finds; a full build then gives the same.
TEST_F(ObjectLists, ChangesKeepTheListsAFullBuildMakes) {
  std::mt19937 random(71);
  auto pick = [&](int32_t n) { return int32_t(random() % uint32_t(n)); };
  auto object = [&] { return pick(GetObjectCount() + 2) - 1; };
  struct REventKind {
    int32_t type, numbers;
  };
  const REventKind kinds[] = {{kEventTypeCreate, 1}, {kEventTypeStep, 3},   {kEventTypeAlarm, 12},
                              {kEventTypeKeyboard, 135}, {kEventTypeOther, 20}, {kEventTypeDraw, 1},
                              {kEventTypeCollision, 0}};
  auto event = [&](int32_t& type, int32_t& number) {
    const REventKind& k = kinds[pick(int32_t(std::size(kinds)))];
    type = k.type;
    // Collisions also name deleted objects and objects not made yet.
    number = k.numbers > 0 ? pick(k.numbers) : pick(GetObjectCount() + 4);
  };
  BuildEventObjectLists();
  int32_t checks = 0;
  for (int32_t round = 0; round < 1500; ++round) {
    int32_t type = 0, number = 0;
    switch (pick(12)) {
      case 0: case 1:
        if (GetObjectCount() < 40) Call("object_add", {});
        break;
      case 2: case 3: case 4: case 5:
        event(type, number);
        Call("object_event_add", {object(), type, number, "x = 1;"});
        break;
      case 6:
        event(type, number);
        Call("object_event_clear", {object(), type, number});
        break;
      case 7:
        if (pick(3) == 0) Call("object_delete", {object()});
        break;
      case 8: case 9: case 10:
        Call("object_set_parent", {object(), object()});
        break;
      default:
        if (GetObjectCount() > 0) Add(pick(GetObjectCount()), 0, 0);
        break;
    }
    TakeErrors();
    if (pick(6) != 0) continue;
    const RListsSnapshot updated = Snapshot();
    const RListsSnapshot expected = Expected();
    ASSERT_EQ(updated.lists, expected.lists) << "round " << round;
    ASSERT_EQ(updated.pairs, expected.pairs) << "round " << round;
    ASSERT_EQ(updated.families, expected.families) << "round " << round;
    BuildEventObjectLists();
    ASSERT_TRUE(Snapshot() == expected) << "round " << round;
    ++checks;
  }
  EXPECT_GT(checks, 100);
  EXPECT_FALSE(CollisionPairs().empty());
}

// A collision event cleared from one object no longer pairs it with the
// object it named, even after that object itself changes (its list entry
// is read again and must not find the old namer).
TEST_F(ObjectLists, AClearedCollisionStaysClearedWhenItsTargetChanges) {
  const double mover = Call("object_add", {}).real;
  const double wall = Call("object_add", {}).real;
  BuildEventObjectLists();
  Call("object_event_add", {mover, kEventTypeCollision, wall, "x = 1;"});
  auto paired = [&] {
    const auto pairs = CollisionPairs();
    return std::find(pairs.begin(), pairs.end(), std::pair{int32_t(mover), int32_t(wall)}) != pairs.end();
  };
  ASSERT_TRUE(paired());
  Call("object_event_clear", {mover, kEventTypeCollision, wall});
  EXPECT_FALSE(paired());
  Call("object_event_add", {wall, kEventTypeStep, 0, "x = 1;"});
  EXPECT_FALSE(paired());
  EXPECT_EQ(CollisionPairs(), Expected().pairs);
}

// A deep chain of heirs, with events and collisions along it, moved as a
// whole, split, joined and cut: after each change the lists are what a full
// build makes (which the test above holds to what the dispatch finds), and a
// change reads about each heir once, not its chain.
TEST_F(ObjectLists, ParentChangesOnADeepChainCostAboutItsHeirs) {
  constexpr int32_t kDepth = 200;
  std::vector<double> chain;
  for (int32_t i = 0; i < kDepth; ++i) chain.push_back(Call("object_add", {}).real);
  const double left = Call("object_add", {}).real, right = Call("object_add", {}).real;
  for (int32_t i = 1; i < kDepth; ++i) Call("object_set_parent", {chain[size_t(i)], chain[size_t(i - 1)]});
  for (int32_t i = 0; i < kDepth; i += 37)
    Call("object_event_add", {chain[size_t(i)], kEventTypeAlarm, i % 12, "x = 1;"});
  Call("object_event_add", {left, kEventTypeStep, 1, "x = 1;"});
  Call("object_event_add", {right, kEventTypeCollision, chain[150], "x = 1;"});
  Call("object_event_add", {chain[60], kEventTypeCollision, left, "x = 1;"});
  Call("object_event_add", {chain[120], kEventTypeCollision, chain[10], "x = 1;"});
  BuildEventObjectLists();
  const struct RChange {
    double object, parent;
  } changes[] = {{chain[0], left}, {chain[0], right}, {chain[100], left}, {chain[100], chain[99]},
                 {chain[0], -1},   {chain[50], right}, {chain[50], chain[49]}};
  for (const RChange& c : changes) {
    SCOPED_TRACE(testing::Message() << c.object << " under " << c.parent);
    const uint64_t before = ObjectListSlotsRead();
    Call("object_set_parent", {c.object, c.parent});
    EXPECT_LT(ObjectListSlotsRead() - before, uint64_t(8 * kDepth));
    ExpectAsBuiltWhole();
  }
  // A link of the chain deleted: its heirs' chains end with them.
  Call("object_delete", {chain[80]});
  ExpectAsBuiltWhole();
  EXPECT_TRUE(TakeErrors().empty());
}

// Adding an object, giving it events and deleting it reads a few objects,
// however many the game made and deleted before.
TEST_F(ObjectLists, AChangeReadsOnlyTheObjectsItConcerns) {
  for (int32_t i = 0; i < 200; ++i) Call("object_add", {});
  for (int32_t i = 0; i < 200; ++i) Call("object_delete", {i});
  const double parent = Call("object_add", {}).real;
  BuildEventObjectLists();
  const uint64_t before = ObjectListSlotsRead();
  for (int32_t round = 0; round < 5; ++round) {
    const double o = Call("object_add", {}).real;
    Call("object_set_parent", {o, parent});
    Call("object_event_add", {o, kEventTypeStep, 0, "x = 1;"});
    Call("object_event_add", {o, kEventTypeCollision, o, "x = 1;"});
    Call("object_event_clear", {o, kEventTypeStep, 0});
    Call("object_delete", {o});
  }
  EXPECT_LT(ObjectListSlotsRead() - before, 400u);
  EXPECT_TRUE(TakeErrors().empty());
}

}  // namespace
