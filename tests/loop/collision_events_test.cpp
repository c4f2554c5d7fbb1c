// The collision pass finds the same events, pairs and order whether it walks
// the other object's whole list or narrows it through the room's broad
// phase, while the events move, create and destroy instances.
#include "tests/support/fixtures/loop_fixture.h"

#include <string>

#include "core/world/instance_commands.h"

namespace looptest {
namespace {

constexpr int32_t kCreate = 0, kCollision = 4;
constexpr int32_t kA = 0, kB = 1;

class CollisionEvents : public LoopGame {
 protected:
  // Three instances of a over the first three of n instances of b, 40 pixels
  // apart; every collision event is logged as "self>other".
  std::string Run(int32_t n, bool broad_phase) {
    TearDown();
    game_ = GameDesc();
    SetUp();
    game_.library_init_code = {"global.log = \"\"; global.n = 0"};
    game_.sprites.push_back(WEntry<CSprite>{true, "square", SquareSprite(16)});
    ObjectBuilder a, b;
    // The first collision brings the last b onto this a (a later position
    // of b's list, met in the same walk); later ones create a b beside it,
    // destroy the other and move this a on to the next b.
    a.Sprite(0).On(kCollision, kB, Code(R"(
      global.log += string(id) + ">" + string(other.id) + " ";
      global.n += 1;
      if (global.n == 1) with (instance_find(1, instance_number(1) - 1)) { x = other.x; y = other.y; }
      if (global.n mod 3 == 0) instance_create(x + 4, y, 1);
      if (global.n mod 4 == 0) with (other) instance_destroy();
      if (global.n mod 5 == 0) x += 40;)"));
    b.Sprite(0).On(kCollision, kA, Code(R"(global.log += string(id) + ">" + string(other.id) + " ";)"));
    b.On(kCollision, kB, Code(R"(global.log += string(id) + "~" + string(other.id) + " ";)"));
    AddObject("a", a);
    AddObject("b", b);
    const int32_t r = AddRoom("r");
    for (int32_t k = 0; k < 3; ++k) Place(r, kA, 40 * k, 0);
    for (int32_t k = 0; k < n; ++k) Place(r, kB, 40 * (k % 50), 40 * (k / 50));
    first_a_ = game_.last_instance_id - n - 2;
    last_b_ = game_.last_instance_id;
    SetBroadPhaseEnabled(broad_phase);
    Play(3);
    SetBroadPhaseEnabled(true);
    return GlobalText("log");
  }
  int32_t first_a_ = 0, last_b_ = 0;
};

TEST_F(CollisionEvents, BroadPhaseGivesThePlainWalksEventsInItsOrder) {
  for (int32_t n : {5, 33, 400}) {
    SCOPED_TRACE(n);
    const std::string walk = Run(n, false);
    const std::string broad = Run(n, true);
    EXPECT_EQ(broad, walk);
    // The b moved onto the first a by the first event is met in that walk.
    const std::string a0 = std::to_string(first_a_), b0 = std::to_string(first_a_ + 3);
    const std::string start = a0 + ">" + b0 + " " + b0 + ">" + a0 + " " + a0 + ">" + std::to_string(last_b_) + " ";
    EXPECT_EQ(walk.rfind(start, 0), 0u) << walk;
  }
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

}  // namespace
}  // namespace looptest
