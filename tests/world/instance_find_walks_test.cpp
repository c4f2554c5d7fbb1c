// instance_find(obj, k) and instance_number(obj) answer as the plain walk
// does (each call counting the live instances from the list's start) while
// a loop moves k along and the game changes under it: instances destroyed
// before, at and after the one found, made, changed and copied, parents
// changed, instances deactivated and taken back, the active list put in
// depth order, rooms left and entered again, games saved and loaded.
#include <random>

#include "core/loop/loop_state.h"
#include "core/resources/object_table.h"
#include "core/world/instance.h"
#include "core/world/room.h"
#include "functions/function_frame.h"
#include "runner/process_reset.h"
#include "script/function_registry.h"
#include "tests/support/family_walks.h"
#include "tests/support/find_walks.h"

namespace {

constexpr int32_t kAll = -3;

// The same as built-ins, so that a game's own loop can compare at every round.
bool PlainFindBuiltin(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, PlainInstanceFind(ArgInt(args, 0), ArgInt(args, 1)));
  return true;
}

bool PlainNumberBuiltin(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, PlainInstanceNumber(ArgInt(args, 0)));
  return true;
}

class InstanceFindWalks : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    std::string problem;
    ASSERT_TRUE(walks_.Start(problem)) << problem;
    int32_t id = -1;
    if (!FindBuiltinFunction("plain_find", id)) {
      RegisterFunction("plain_find", PlainFindBuiltin, 2, "obj, n");
      RegisterFunction("plain_number", PlainNumberBuiltin, 1, "obj");
    }
  }
  void TearDown() override {
    walks_.Stop();
    ResetProcessState();
  }

  std::string Compare(int32_t target, int32_t k) { return find_walks_.Compare(target, k); }

  CFamilyWalks walks_;
  CFindWalks find_walks_{walks_};
};

// The game starts in room 0 with families 1 <- 2 <- 3 and 4 <- 5 and object
// 6 alone; each case makes the family of 1 larger, then runs a game's loop
// over instance_find with a change at every round, comparing each answer
// with the plain walk's, and returns the rounds that differ.
TEST_F(InstanceFindWalks, ALoopThatChangesTheGameSeesWhatThePlainWalkSees) {
  struct RCase {
    const char* name;
    const char* target;
    const char* change;  // k, i (the instance found) and last are the loop's
  };
  const RCase cases[] = {
      {"the one found destroyed", "1", "with (i) instance_destroy();"},
      {"the one found last round destroyed", "1", "with (last) instance_destroy(); last = i;"},
      {"the one before it found again and destroyed", "1",
       "if (k > 0) with (instance_find(1, k - 1)) instance_destroy();"},
      {"the first destroyed every round", "all", "with (instance_find(all, 0)) instance_destroy();"},
      {"one further on destroyed", "1", "with (instance_find(1, k + 2)) instance_destroy();"},
      {"instances made", "1", "if (k mod 2 == 0) instance_create(0, 0, 3); else instance_create(0, 0, 4);"},
      {"changed into another family", "1", "with (i) instance_change(4, false);"},
      {"changed within the family", "1", "with (instance_find(1, 0)) instance_change(3, true);"},
      {"copied", "all", "with (i) instance_copy(false);"},
      {"copied after its own destroy", "1", "with (i) { instance_destroy(); instance_copy(false); }"},
      {"parents changed", "1",
       "if (k mod 3 == 0) object_set_parent(4, 1); else if (k mod 3 == 1) object_set_parent(2, -1); "
       "else object_set_parent(2, 1);"},
      {"deactivated and taken back", "1",
       "if (k mod 2 == 0) instance_deactivate_object(instance_find(1, 0)); else instance_activate_all();"},
      {"deactivated one by one", "all", "if (i != id) instance_deactivate_object(i);"},
      {"all deactivated and taken back", "all", "instance_deactivate_all(true); instance_activate_all();"},
      {"destroyed elsewhere", "4", "with (instance_find(1, 0)) instance_destroy(); instance_create(0, 0, 5);"},
  };
  for (const RCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string problem;
    ASSERT_TRUE(walks_.Start(problem)) << problem;
    walks_.Run("repeat (12) { instance_create(0, 0, 2); instance_create(0, 0, 3); instance_create(0, 0, 5); }");
    const std::string t = c.target;
    const std::string loop =
        "var k, i, bad, last; bad = \"\"; last = noone; for (k = 0; k < instance_number(" + t + ") && k < 200; k += 1) { "
        "i = instance_find(" + t + ", k); "
        "if (i != plain_find(" + t + ", k) || instance_number(" + t + ") != plain_number(" + t + ")) "
        "bad += string(k) + \" \"; " + c.change + " "
        "if (instance_find(" + t + ", k) != plain_find(" + t + ", k)) bad += string(k) + \"' \"; } "
        "return \"rounds \" + string(k) + \", differing: \" + bad;";
    const std::string seen = walks_.Run(loop);
    const size_t comma = seen.find(',');
    ASSERT_NE(comma, std::string::npos) << "the loop did not finish: " << seen;
    EXPECT_EQ(seen.substr(comma), ", differing: ") << seen;
    EXPECT_NE(seen.substr(0, comma), "rounds 0") << "the loop did not run";
  }
}

// A walk left at some k keeps answering as the plain walk when the game is
// asked about other targets in between, goes to another room and back, or
// destroys instances elsewhere, and when k jumps back or ahead.
TEST_F(InstanceFindWalks, AWalkLeftAndTakenUpAgainStillAgrees) {
  walks_.Run("repeat (6) { instance_create(0, 0, 3); instance_create(0, 0, 6); }");
  struct RCase {
    const char* name;
    const char* between;
  };
  const RCase cases[] = {
      {"other targets asked", "instance_find(4, 1); instance_number(all); instance_find(2, 3); instance_find(5, 0);"},
      // The persistent instances of 3 and 6 go along, and are destroyed there.
      {"another room", "room_goto(2)"},
      {"back again", "with (6) instance_destroy(); with (3) if (id mod 2) instance_destroy(); room_goto(0)"},
      {"half of 3 destroyed", "with (3) if (id mod 2) instance_destroy();"},
      {"an instance of 1 changed into 6", "with (instance_find(1, 0)) instance_change(6, false);"},
  };
  for (int32_t target : {1, 3, kAll, 6})
    for (int32_t k = 0; k < 3; ++k) ASSERT_EQ(Compare(target, k), "") << "target " << target;
  for (const RCase& c : cases) {
    SCOPED_TRACE(c.name);
    walks_.Run(c.between);
    for (int32_t target : {1, 3, kAll, 6})
      for (int32_t k : {3, 4, 5, 1, 6, 7, 0, 2}) ASSERT_EQ(Compare(target, k), "") << "target " << target;
  }
}

// Changes that leave the cursor's own index holding the same instance, or
// the cursor past the end with the list as long as before, while the
// instances before it are others: the walk must not trust what it counted.
// The game starts with instances 100001 to 100006 of objects 1, 2, 3, 4, 5
// and 2, in that order.
TEST_F(InstanceFindWalks, ListsChangedUnderTheCursorAreWalkedAgain) {
  const auto compare_up_to = [&](int32_t target, int32_t last) {
    for (int32_t k = 0; k <= last; ++k) ASSERT_EQ(Compare(target, k), "") << "k " << k;
  };
  {
    SCOPED_TRACE("parents changed: the family of 1 trades 2 and 3 for 4 and 5 ahead of the cursor");
    walks_.Run("instance_create(0, 0, 5); instance_create(0, 0, 1); with (100005) instance_destroy();");
    compare_up_to(1, 4);  // 100001, 100002, 100003, 100006, then the new instance of 1
    walks_.Run("object_set_parent(2, -1); object_set_parent(4, 1);");
    for (int32_t k : {4, 3, 5}) EXPECT_EQ(Compare(1, k), "") << "k " << k;
  }
  {
    SCOPED_TRACE("depth order: a destroyed instance ahead of the cursor goes last, a live one comes first");
    std::string problem;
    ASSERT_TRUE(walks_.Start(problem)) << problem;
    compare_up_to(kAll, 3);
    walks_.Run("with (100003) { instance_destroy(); depth = -1000; } with (100005) depth = 1000;");
    g_loop.current_room->SortInstancesByDepth();
    ASSERT_EQ(g_loop.current_room->instances[3]->id, 100004);
    for (int32_t k : {3, 4, 2}) EXPECT_EQ(Compare(kAll, k), "") << "k " << k;
  }
  {
    SCOPED_TRACE("a destroyed instance deactivated, one made: the list as long as before");
    std::string problem;
    ASSERT_TRUE(walks_.Start(problem)) << problem;
    compare_up_to(1, 5);  // past the last of 1's four
    walks_.Run("with (100002) instance_destroy(); instance_deactivate_object(100002); instance_create(0, 0, 3);");
    for (int32_t k : {3, 4, 2}) EXPECT_EQ(Compare(1, k), "") << "k " << k;
  }
  {
    SCOPED_TRACE("an instance of the room marked while the room is not the current one");
    std::string problem;
    ASSERT_TRUE(walks_.Start(problem)) << problem;
    compare_up_to(1, 2);
    CRoom* room = g_loop.current_room;
    g_loop.current_room = nullptr;
    room->instances[1]->MarkDestroyed();  // 100002, ahead of the cursor
    g_loop.current_room = room;
    for (int32_t k : {3, 2, 4}) EXPECT_EQ(Compare(1, k), "") << "k " << k;
  }
}

// Random loops: a target's k moves on one at a time (now and then back or
// ahead, or over to another target's loop), with random changes of the game
// in between (those of the family walks: instances made, destroyed, changed,
// copied, deactivated and activated; parents set; objects added and deleted;
// depth order; steps; rooms; saved and loaded games) and destroys of
// instances near the one found; every answer is compared with the plain walk.
TEST_F(InstanceFindWalks, RandomLoopsAgreeWithThePlainWalk) {
  constexpr uint32_t kSeeds = 40;
  constexpr int32_t kSteps = 250;
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    std::string problem;
    ASSERT_TRUE(walks_.Start(problem)) << problem;
    find_walks_.Begin();
    std::mt19937 random(seed);
    for (int32_t step = 0; step < kSteps; ++step) {
      const uint32_t r = random();
      const std::string difference = find_walks_.Step(uint8_t(r), uint8_t(r >> 8), uint8_t(r >> 16), uint8_t(r >> 24));
      ASSERT_EQ(difference, "") << "seed " << seed << ", after:\n" << find_walks_.Done();
    }
  }
}

}  // namespace
