// The collision pass finds the same events, pairs and order whether it walks
// the other object's whole list or narrows it through the room's broad
// phase, while the events move, create and destroy instances.
#include "tests/support/fixtures/loop_fixture.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/events/event.h"
#include "core/events/event_dispatch.h"
#include "core/events/event_types.h"
#include "core/events/object_lists.h"
#include "core/loop/step_collisions.h"
#include "core/world/instance_commands.h"
#include "tests/support/fixtures/world_fixture.h"
#include "core/loop/run_state.h"

namespace looptest {
namespace {

constexpr int32_t kCreate = 0, kCollision = 4;
constexpr int32_t kA = 0, kB = 1;

class CollisionEvents : public LoopGame {
 protected:
  // `count_a` instances of a over the first of n instances of b, 40 pixels
  // apart; every collision event is logged as "self>other".
  std::string Run(int32_t count_a, int32_t n, bool broad_phase) {
    TearDown();
    game_ = GameDesc();
    SetUp();
    game_.library_init_code = {"global.log = \"\"; global.n = 0"};
    game_.sprites.push_back(WEntry<CSprite>{true, "square", SquareSprite(16)});
    ObjectBuilder a, b;
    // The first collision brings the last b onto this a (a later position
    // of b's list, met in the same walk), the second takes the other out of
    // the room's lists (which builds every list anew), the ninth makes a
    // collision query; later ones create a b beside it, destroy the other
    // and move this a on to the next b.
    a.Sprite(0).On(kCollision, kB, Code(R"(
      global.log += string(id) + ">" + string(other.id) + " ";
      global.n += 1;
      if (global.n == 1) with (instance_find(1, instance_number(1) - 1)) { x = other.x; y = other.y; }
      if (global.n == 2) instance_deactivate_object(other);
      if (global.n == 9) global.log += string(place_free(x, y)) + " ";
      if (global.n mod 3 == 0) instance_create(x + 4, y, 1);
      if (global.n mod 4 == 0) with (other) instance_destroy();
      if (global.n mod 5 == 0) x += 40;)"));
    // Every seventh b met moves on to the next a (a later position of a's
    // list, met in a later walk).
    b.Sprite(0).On(kCollision, kA, Code(R"(
      global.log += string(id) + ">" + string(other.id) + " ";
      if (global.n mod 7 == 0) { x = other.x + 40; y = other.y; })"));
    b.On(kCollision, kB, Code(R"(global.log += string(id) + "~" + string(other.id) + " ";)"));
    AddObject("a", a);
    AddObject("b", b);
    const int32_t r = AddRoom("r");
    for (int32_t k = 0; k < count_a; ++k) Place(r, kA, 40 * (k % 50), 40 * (k / 50));
    for (int32_t k = 0; k < n; ++k) Place(r, kB, 40 * (k % 50), 40 * (k / 50));
    first_a_ = game_.last_instance_id - n - count_a + 1;
    last_b_ = game_.last_instance_id;
    SetBroadPhaseEnabled(broad_phase);
    Play(3);
    SetBroadPhaseEnabled(true);
    return GlobalText("log");
  }
  int32_t first_a_ = 0, last_b_ = 0;
};

TEST_F(CollisionEvents, BroadPhaseGivesThePlainWalksEventsInItsOrder) {
  // A few a's among many b's query the room's grid; many a's take b's
  // list into a grid of their own.
  for (auto [count_a, n] : {std::pair{3, 5}, {3, 33}, {3, 400}, {40, 300}}) {
    SCOPED_TRACE(testing::Message() << count_a << " a, " << n << " b");
    const std::string walk = Run(count_a, n, false);
    const std::string broad = Run(count_a, n, true);
    EXPECT_EQ(broad, walk);
    // The b moved onto the first a by the first event is met in that walk.
    const std::string a0 = std::to_string(first_a_), b0 = std::to_string(first_a_ + count_a);
    const std::string start = a0 + ">" + b0 + " " + b0 + ">" + a0 + " " + a0 + ">" + std::to_string(last_b_) + " ";
    EXPECT_EQ(walk.rfind(start, 0), 0u) << walk;
  }
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

}  // namespace
}  // namespace looptest

// Through the broad phase the pass fires the plain walk's events in its
// order and leaves every instance where the walk leaves it, over layouts of
// the lists in a crowd of solid and loose instances: the other object's
// instances in uneven runs between a third object's, which spreads their
// list keys unevenly, and the active list sorted by depth away from the
// object lists' order.
namespace {

std::vector<int64_t> g_fired;
void RecordFired(const CInstance* self, int32_t, int32_t, int32_t number) {
  g_fired.push_back(int64_t(self->id) * 8 + number);
}

using CollisionPassLayouts = WorldTest;

TEST_F(CollisionPassLayouts, BroadPhaseGivesThePlainWalksEventsAndPositions) {
  const int32_t disc = AddTestSprite(16, 16, 8, 8, [](int32_t x, int32_t y) {
    return (x - 8) * (x - 8) + (y - 8) * (y - 8) <= 64;
  });
  const int32_t solid = AddTestObject(disc, true), loose = AddTestObject(disc, false);
  const int32_t filler = AddTestObject(disc, false);
  for (auto [self, other] : {std::pair{solid, loose}, {loose, loose}})
    GetObject(self)->GetOrAddEvent(kEventTypeCollision, other)->AddCodeAction("");
  BuildEventObjectLists();
  SetEventTrace(RecordFired);
  struct RLayout {
    const char* name;
    int32_t longest_run;  // of loose or filler instances in a row
    bool sorted_by_depth;
    bool lists_rebuilt;  // as a new parent at run time rebuilds them
  };
  for (const RLayout& layout : {RLayout{"even", 1, false, false}, {"runs", 60, false, false},
                                {"runs, depth order", 60, true, false}, {"runs, depth order, new parent", 60, true, true}}) {
    SCOPED_TRACE(layout.name);
    auto run = [&](bool broad) {
      room_->ClearInstances();
      g_run.LastInstanceId = 100000;
      std::mt19937 rng{7};
      auto coord = [&] { return std::uniform_real_distribution<double>(0, 400)(rng); };
      bool loose_run = true;
      for (int n = 0; n < 900; loose_run = !loose_run) {
        const int32_t run_of = loose_run ? loose : filler;
        for (int k = int(rng() % uint32_t(layout.longest_run)); k >= 0 && n < 900; --k, ++n) {
          CInstance* i = Add(n % 9 == 0 ? solid : run_of, coord(), coord());
          i->SetDirection(double(rng() % 360));
          i->SetSpeed(3);
          i->depth = layout.sorted_by_depth ? double(rng() % 7) : 0;
        }
      }
      room_->SortInstancesByDepth();
      if (layout.lists_rebuilt) room_->RebuildDescendantLists();
      SetBroadPhaseEnabled(broad);
      g_fired.clear();
      for (int step = 0; step < 2; ++step) {
        for (CInstance* i : room_->instances) {
          i->xprevious = i->x;
          i->yprevious = i->y;
          i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
        }
        HandleCollisionEvents();
      }
      for (CInstance* i : room_->instances) {
        g_fired.push_back(std::llround(i->x * 1000));
        g_fired.push_back(std::llround(i->y * 1000));
      }
      return g_fired;
    };
    const std::vector<int64_t> walk = run(false);
    EXPECT_GT(walk.size(), size_t(2 * 900) + 200);  // collisions happened
    EXPECT_EQ(run(true), walk);
  }
  SetEventTrace(nullptr);
  SetBroadPhaseEnabled(true);
}

}  // namespace
