// The process-wide state reset: after a game changed the game state, its
// globals, the random seed and the room, the reset gives the next start the
// values of a fresh process.
#include "tests/support/fixtures/loop_fixture.h"

#include "core/game_state.h"
#include "core/input_state.h"
#include "graphics/shapes.h"
#include "script/constants.h"
#include "script/random.h"
#include "tests/support/state_reset.h"

namespace looptest {
namespace {

constexpr int32_t kCreate = 0;

using StateReset = LoopGame;

TEST_F(StateReset, AFreshStartAfterTheResetSeesStartUpValues) {
  ObjectBuilder changer;
  changer.On(kCreate, 0, Code(
      "global.seen_health = health; global.seen_caption = caption_score; global.seen_lives_shown = show_lives;"
      "score = 50; lives = 3; health = 20; show_lives = true; caption_score = 'Points: ';"
      "global.gold = 7; random_set_seed(1234); draw_set_color(255);"
      "room_goto_next()"));
  ObjectBuilder noter;
  noter.On(kCreate, 0, Code("global.reached = room"));
  AddObject("changer", changer);
  AddObject("noter", noter);
  Place(AddRoom("first"), 0, 0, 0);
  Place(AddRoom("second"), 1, 0, 0);

  Play(3);
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(GlobalReal("reached"), 1);
  EXPECT_EQ(GlobalReal("seen_health"), 100);
  EXPECT_EQ(GameState.score, 50);
  EXPECT_EQ(GameState.lives, 3);
  EXPECT_EQ(GameState.health, 20);
  EXPECT_EQ(GameState.caption_score, "Points: ");
  EXPECT_EQ(GameState.room, 1);
  EXPECT_EQ(GlobalReal("gold"), 7);
  EXPECT_EQ(GetDrawColor(), 255);
  Input.key_down[65] = true;

  ResetProcessState();

  const RGameState fresh;
  EXPECT_EQ(GameState.score, fresh.score);
  EXPECT_EQ(GameState.lives, fresh.lives);
  EXPECT_EQ(GameState.health, fresh.health);
  EXPECT_EQ(GameState.show_lives, fresh.show_lives);
  EXPECT_EQ(GameState.caption_score, fresh.caption_score);
  EXPECT_EQ(GameState.room, fresh.room);
  EXPECT_EQ(GameState.pending_room_change, kRoomChangeNone);
  EXPECT_EQ(GameState.LastInstanceId, fresh.LastInstanceId);
  EXPECT_FALSE(GameState.game_running);
  EXPECT_EQ(GameState.current_room, nullptr);
  EXPECT_TRUE(GameState.live_rooms.empty());
  EXPECT_TRUE(Global("gold").missing);
  EXPECT_EQ(ConstantCount(), kBuiltinConstantCount);
  EXPECT_EQ(GetDrawColor(), 0);
  EXPECT_FALSE(IsKeyDown(65));
  // The seed is drawn from the clock again, as at start-up.
  SetRandomSeed(1234);
  ResetProcessState();
  EXPECT_NE(GetRandomSeed(), 1234u);

  // The same game started again finds the start-up values that a game start
  // itself does not restore.
  Play(1);
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(GlobalReal("seen_health"), 100);
  EXPECT_EQ(GlobalText("seen_caption"), "Score: ");
  EXPECT_EQ(GlobalReal("seen_lives_shown"), 0);
}

}  // namespace
}  // namespace looptest
