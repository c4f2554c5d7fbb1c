// Walks over an object's instances (`with`, instance_find, instance_number,
// nearest and furthest) see the object's family as it stands at that
// moment, through parent changes, object deletion, activation, copies, room
// changes and saved games, in a game run in-process.
#include <random>

#include "runner/process_reset.h"
#include "tests/support/family_walks.h"
#include "tests/support/fixtures/read_value.h"

namespace {

class FamilyWalks : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    std::string problem;
    ASSERT_TRUE(walks_.Start(problem)) << problem;
  }
  void TearDown() override {
    walks_.Stop();
    ResetProcessState();
  }

  CFamilyWalks walks_;
};

// The game starts in room 0 with two families, 1 <- 2 <- 3 and 4 <- 5, and
// object 6 alone. Each case walks every object first (so that any list kept
// between walks is made), makes its change, and walks again; the returned
// text then tells what the change's own walks saw.
TEST_F(FamilyWalks, AParentChangeTakesEffectAtOnce) {
  struct RCase {
    const char* name;
    const char* code;
    const char* seen;
  };
  const RCase cases[] = {
      // The instance of 3 leaves 2's family and stays in 1's.
      {"moved up a level", "object_set_parent(3, 1); return string(instance_number(2)) + string(instance_find(2, 1));",
       "2100006"},
      {"moved to another family",
       "object_set_parent(2, 4); var s; s = \"\"; with (1) s += \"x\"; return s + string(instance_number(4));", "x5"},
      {"parent cleared", "object_set_parent(5, -1); return string(instance_number(4));", "1"},
      {"parent gained", "object_set_parent(4, 1); return string(instance_number(1));", "6"},
      {"link deleted", "object_delete(2); return string(instance_number(1)) + string(instance_number(2));", "10"},
      {"cycle refused", "object_set_parent(1, 3); return string(instance_number(1));", "4"},
  };
  for (const RCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string problem;
    ASSERT_TRUE(walks_.Start(problem)) << problem;
    ASSERT_EQ(walks_.Check(), "");
    EXPECT_EQ(walks_.Run(c.code), c.seen);
    EXPECT_EQ(walks_.Check(), "");
  }
}

// A change made in one room reaches the lists of a persistent room left
// earlier: the game goes to room 2 (taking the persistent instance of 3
// along), moves 2 under 4 there, and comes back.
TEST_F(FamilyWalks, AParentChangeReachesTheRoomsLeftBehind) {
  ASSERT_EQ(walks_.Check(), "");
  walks_.Run("room_goto(2)");
  ASSERT_EQ(walks_.Check(), "");
  walks_.Run("object_set_parent(2, 4)");
  ASSERT_EQ(walks_.Check(), "");
  walks_.Run("room_goto(0)");
  EXPECT_EQ(walks_.Check(), "");
  // 1 keeps its own instance; 4 gains both of 2 and the one of 3 carried back.
  EXPECT_EQ(walks_.Run("return string(instance_number(1)) + string(instance_number(4));"), "15");
}

// A game saved with an instance of an object made at run time, loaded by a
// fresh start whose table lacks that object: the instance is in no family
// until the object is made again, then in its family and its new parent's.
TEST_F(FamilyWalks, AnObjectMadeAfterALoadTakesTheInstancesThatCarryIt) {
  const uint8_t kSaveOrLoad = 14, kSave = 1, kLoad = 0;
  walks_.Run("var o; o = object_add(); object_set_parent(o, 4); instance_create(0, 0, o);");
  walks_.Apply(kSaveOrLoad, 0, kSave);
  std::string problem;
  ASSERT_TRUE(walks_.Start(problem, true)) << problem;
  walks_.Apply(kSaveOrLoad, 0, kLoad);
  ASSERT_EQ(walks_.Check(), "");
  EXPECT_EQ(walks_.Run("return string(instance_number(4));"), "2");
  walks_.Run("object_add()");
  EXPECT_EQ(walks_.Check(), "");
  EXPECT_EQ(walks_.Run("return string(instance_number(7));"), "1");
  walks_.Run("object_set_parent(7, 4)");
  EXPECT_EQ(walks_.Check(), "");
  EXPECT_EQ(walks_.Run("return string(instance_number(4));"), "3");
}

// Random operations, each followed by the check of every object's walks.
TEST_F(FamilyWalks, RandomOperationsKeepEveryWalkOnTheFamily) {
  constexpr int32_t kSeeds = 40, kOperations = 150;
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    std::string problem;
    ASSERT_TRUE(walks_.Start(problem)) << problem;
    std::mt19937 random(seed);
    std::string done;
    for (int32_t n = 0; n < kOperations; ++n) {
      const uint32_t bytes = random();
      done += walks_.Apply(uint8_t(bytes), uint8_t(bytes >> 8), uint8_t(bytes >> 16)) + "\n";
      const std::string difference = walks_.Check();
      ASSERT_EQ(difference, "") << "seed " << seed << ", after:\n" << done;
    }
  }
}

}  // namespace
