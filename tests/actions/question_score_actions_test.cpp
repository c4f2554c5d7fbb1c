// The question actions and the score, lives, health and caption actions.
#include "core/events/event_types.h"
#include "core/loop/input_state.h"
#include "core/drawing/room_draw.h"
#include "tests/actions/action_world.h"
#include "core/loop/score_state.h"

namespace actiontest {
namespace {

// Fixture whose Blocks() builds the mover, wall and block and starts the room; the mover's other
// events count the no-more-lives and no-more-health events in globals.
class QuestionActions : public ActionWorld {
 protected:
  // A mover at (0, 0), a solid wall at (32, 0) and a plain block at (0, 32),
  // all 16 x 16.
  void Blocks() {
    game_.sprites.push_back(WEntry<CSprite>{true, "square", looptest::SquareSprite(16)});
    ObjectBuilder mover, wall, block;
    mover.Sprite(0).On(kEventTypeOther, kOtherNoMoreLives, Code("global.no_lives += 1;"))
        .On(kEventTypeOther, kOtherNoMoreHealth, Code("global.no_health += 1;"));
    wall.Sprite(0).Solid();
    block.Sprite(0);
    AddObject("mover", mover);
    AddObject("wall", wall);
    AddObject("block", block);
    const int32_t r = AddRoom("r");
    Place(r, 0, 0, 0, "global.no_lives = 0; global.no_health = 0;");
    Place(r, 1, 32, 0);
    Place(r, 2, 0, 32);
    Start();
  }
};

TEST_F(QuestionActions, PlacesAndCounts) {
  Blocks();
  CInstance& m = Inst(0);
  // if_empty and if_collision take (x, y, which) and are opposites. At (30, 0) the mover's 16-wide
  // box overlaps the wall at 32; at (0, 30) it overlaps only the plain block. if_object takes
  // (object, x, y). if_number takes (object, number, op), with 0 equal, 1 smaller, 2 larger;
  // object 1 has one instance, so 1 > 1 is false.
  struct Case {
    const char* action;
    std::vector<RValue> args;
    bool relative;
    double want;
  } cases[] = {
      {"action_if_empty", {R(30), R(0), R(0)}, false, 0},  // the solid wall
      {"action_if_empty", {R(0), R(30), R(0)}, false, 1},  // only solid ones count
      {"action_if_empty", {R(0), R(30), R(1)}, false, 0},  // any other choice: all
      {"action_if_empty", {R(0), R(30), R(2)}, false, 0},
      {"action_if_collision", {R(0), R(30), R(1)}, false, 1},
      {"action_if_collision", {R(0), R(30), R(0)}, false, 0},
      {"action_if_object", {R(2), R(0), R(30)}, false, 1},
      {"action_if_object", {R(2), R(0), R(-30)}, false, 0},
      {"action_if_number", {R(1), R(1), R(0)}, false, 1},
      {"action_if_number", {R(1), R(1.5), R(1)}, false, 1},  // 1 < 1.5
      {"action_if_number", {R(1), R(1), R(2)}, false, 0},
      {"action_if_number", {R(-3), R(3), R(7)}, false, 1},  // other choices: equal
      {"action_if_number", {R(9), R(0), R(0)}, false, 1},   // no such object: none
  };
  for (const Case& c : cases) {
    // The message prints the first three arguments, so a failing case can be found in the table.
    EXPECT_EQ(Ask(c.action, &m, c.args, c.relative), c.want) << c.action << " " << c.args[0].real << ","
                                                             << c.args[1].real << "," << c.args[2].real;
  }
  // Relative adds self's position to x and y.
  m.SetPosition(-30, 0);
  // With the mover at (-30, 0), relative x 60 lands at 30, overlapping the wall at 32: not empty,
  // and object 1 is found there.
  EXPECT_EQ(Ask("action_if_empty", &m, {R(60), R(0), R(0)}, true), 0);
  EXPECT_EQ(Ask("action_if_object", &m, {R(1), R(60), R(0)}, true), 1);
}

TEST_F(QuestionActions, DiceMouseAndGrid) {
  Blocks();
  CInstance& m = Inst(0);
  int ones = 0, halves = 0;
  // One side always answers 1; over 2000 throws of two sides, the 1s fall between 850 and 1150.
  for (int n = 0; n < 2000; ++n) {
    ones += Ask("action_if_dice", &m, {R(1)}) == 1;
    halves += Ask("action_if_dice", &m, {R(2)}) == 1;
  }
  EXPECT_EQ(ones, 2000);
  EXPECT_GT(halves, 850);
  EXPECT_LT(halves, 1150);
  // A negative number of sides answers 1.
  EXPECT_EQ(Ask("action_if_dice", &m, {R(-4)}), 1);
  int huge = 0;
  for (int n = 0; n < 50; ++n) huge += Ask("action_if_dice", &m, {R(1e12)}) == 1;
  EXPECT_EQ(huge, 0);  // far beyond the generator's range: almost never

  ClearMouseState();
  // After clearing, choice 0 (no button) holds.
  EXPECT_EQ(Ask("action_if_mouse", &m, {R(0)}), 1);
  InputMouseDown(1);
  EXPECT_EQ(Ask("action_if_mouse", &m, {R(1)}), 1);
  EXPECT_EQ(Ask("action_if_mouse", &m, {R(0)}), 0);
  EXPECT_EQ(Ask("action_if_mouse", &m, {R(2)}), 0);
  InputMouseUp(1);
  // In the step it was released the left button still counts; no button is
  // held, so "no button" is true as well.
  EXPECT_EQ(Ask("action_if_mouse", &m, {R(1)}), 1);
  EXPECT_EQ(Ask("action_if_mouse", &m, {R(0)}), 1);
  EXPECT_EQ(Ask("action_if_mouse", &m, {R(7)}), 1);
  ClearMouseState();

  // A coordinate counts as aligned when it is a multiple of the snap within a tolerance between
  // 0.0005 and 0.002: 32.0005 and 31.9995 pass, 32.002 fails. A snap of 0 skips that axis, and
  // with y 47 not a multiple of 16 the case fails whatever hsnap is.
  struct Case {
    double x, y, hsnap, vsnap, want;
  } grid[] = {
      {32.0005, 0, 16, 0, 1}, {32.002, 0, 16, 0, 0}, {31.9995, 5, 16, 0, 1},
      {7, 48, 0, 16, 1},      {7, 47, -2, 16, 0},    {7, 47, 0, 0, 1},
  };
  for (const Case& c : grid) {
    m.x = c.x, m.y = c.y;
    EXPECT_EQ(Ask("action_if_aligned", &m, {R(c.hsnap), R(c.vsnap)}), c.want) << c.x << "," << c.y;
  }
}

TEST_F(QuestionActions, ScoreLivesAndHealth) {
  Blocks();
  CInstance& m = Inst(0);
  // 10.6 rounds to 11, then relative +5 gives 16.
  Do("action_set_score", &m, {R(10.6)});
  Do("action_set_score", &m, {R(5)}, true);
  EXPECT_EQ(g_score.score, 16);
  // Score ops as for numbers: 0 equal, 1 smaller (16 < 20), 2 larger (16 > 20 false).
  EXPECT_EQ(Ask("action_if_score", &m, {R(16), R(0)}), 1);
  EXPECT_EQ(Ask("action_if_score", &m, {R(20), R(1)}), 1);
  EXPECT_EQ(Ask("action_if_score", &m, {R(20), R(2)}), 0);

  // The no-more-lives event runs once, when lives cross to 0 or below.
  Do("action_set_life", &m, {R(1)});
  Do("action_set_life", &m, {R(-1)}, true);
  EXPECT_EQ(g_score.lives, 0);
  EXPECT_EQ(GlobalReal("no_lives"), 1);
  Do("action_set_life", &m, {R(-1)}, true);
  EXPECT_EQ(g_score.lives, -1);
  EXPECT_EQ(GlobalReal("no_lives"), 1);
  Do("action_set_life", &m, {R(2.5)});  // halves to even
  EXPECT_EQ(g_score.lives, 2);
  // 2 < 3.
  EXPECT_EQ(Ask("action_if_life", &m, {R(3), R(1)}), 1);

  // 0.5 - 0.75 = -0.25, crossing from above 0 to below, so the no-health event runs once.
  Do("action_set_health", &m, {R(0.5)});
  Do("action_set_health", &m, {R(-0.75)}, true);
  EXPECT_EQ(g_score.health, -0.25);
  EXPECT_EQ(GlobalReal("no_health"), 1);
  Do("action_set_health", &m, {R(0)});
  EXPECT_EQ(GlobalReal("no_health"), 1);  // was not above 0
  Do("action_set_health", &m, {R(40)});
  // Going from 40 to 0 crosses again, so the count reaches 2.
  Do("action_set_health", &m, {R(0)});
  EXPECT_EQ(GlobalReal("no_health"), 2);
  // -0.25 > -1 with op 2.
  EXPECT_EQ(Ask("action_if_health", &m, {R(-1), R(2)}), 1);
}

TEST_F(QuestionActions, CaptionShowsTheScoreEvenAtZero) {
  Blocks();
  g_score.score = 0;
  g_score.score_requested = false;
  // Arguments come in pairs (show flag, label) for score, lives and health; 0.4 is not 1, so lives
  // stay hidden.
  Do("action_set_caption", &Inst(0), {R(1), S("Points "), R(0.4), S("L "), R(1), S("H ")});
  EXPECT_TRUE(g_score.show_score);
  EXPECT_FALSE(g_score.show_lives);
  EXPECT_TRUE(g_score.show_health);
  EXPECT_EQ(g_score.caption_lives, "L ");
  const std::string caption = MakeRoomCaption(Room());
  // A score of 0 still appears after its label.
  EXPECT_NE(caption.find("Points 0"), std::string::npos) << caption;
  EXPECT_NE(caption.find("H "), std::string::npos) << caption;
  Do("action_set_caption", &Inst(0), {R(2), S("P"), R(1), S("L "), R(0), S("H")});
  EXPECT_FALSE(g_score.show_score);  // only exactly 1 shows
  EXPECT_TRUE(g_score.show_lives);
}

}  // namespace
}  // namespace actiontest
