// The action family's registration, the motion actions and the room and
// game-flow built-ins, called through the registry as actions call them.
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/world/instance.h"
#include "core/world/room.h"
#include "core/loop/loop_state.h"
#include "core/events/event_context.h"
#include "core/loop/run_state.h"
#include "core/loop/game_loop.h"
#include "functions/function_action.h"
#include "script/function_registry.h"
#include "core/events/action_executor.h"
#include "tests/support/fixtures/loop_fixture.h"

namespace looptest {
namespace {

// One row of builtin_names.tsv, whose columns run family, order, name, argument count.
struct RName {
  std::string family, name;
  int32_t order, count;
};

// Returns the rows of one family in file order; the order column is read but not used to sort. A
// missing file gives an empty list.
std::vector<RName> NamesOf(const std::string& family) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/builtin_names.tsv");
  std::vector<RName> out;
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with '#' are not rows.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    RName n;
    row >> n.family >> n.order >> n.name >> n.count;
    if (n.family == family) out.push_back(n);
  }
  return out;
}

// The names of a family from first_order on are registered consecutively,
// with their counts.
void ExpectRegisteredInOrder(const std::vector<RName>& names, size_t first) {
  // The registry id of row first becomes the base, and row i must sit at base + (i - first): with
  // first 2 and base 40, row 5 is expected at id 43.
  ASSERT_LT(first, names.size());
  int32_t base = -1;
  ASSERT_TRUE(FindBuiltinFunction(names[first].name, base)) << names[first].name;
  for (size_t i = first; i < names.size(); ++i) {
    const RBuiltinFunction* f = GetBuiltinFunction(base + int32_t(i - first));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name, names[i].name);
    EXPECT_EQ(f->argument_count, names[i].count) << names[i].name;
  }
}

// Fixture whose Do helper calls built-ins straight through the registry, bypassing the action
// list.
class ActionFunctions : public LoopGame {
 protected:
  // A loaded game with its first room started, no step run.
  void Start() {
    ASSERT_TRUE(Load());
    StartGame();
    ASSERT_NE(g_loop.current_room, nullptr);
  }
  // Instance by position in the current room; Start must have run so current_room is set.
  CInstance& Inst(int32_t i) { return *g_loop.current_room->GetInstance(i); }
  // Looks a built-in up by name and calls its handler with self as both self and other. The result
  // starts at 0.0, so a handler that writes nothing answers 0.
  RValue Do(const std::string& name, CInstance* self, std::vector<RValue> args, bool relative = false) {
    int32_t id = -1;
    EXPECT_TRUE(FindBuiltinFunction(name, id)) << name;
    // Handlers always see eight arguments; the ones a call leaves out are default RValues.
    args.resize(8);
    // The flag stays set after the call, so every call passes relative explicitly or takes the
    // default false.
    g_event.argument_relative = relative;
    RValue result(0.0);
    GetBuiltinFunction(id)->handler(self, self, int(args.size()), args.data(), result);
    return result;
  }
};

TEST_F(ActionFunctions, FamiliesRegisterTheirNamesInOrder) {
  auto actions = NamesOf("action");
  // All 135 action rows must be registered consecutively from the first.
  ASSERT_EQ(actions.size(), 135u);
  ExpectRegisteredInOrder(actions, 0);
  int32_t first = -1;
  ASSERT_TRUE(FindBuiltinFunction("action_path_old", first));
  EXPECT_EQ(first, 0);  // the action family comes first of all
  auto game = NamesOf("game");
  size_t first_room_name = 0;
  while (first_room_name < game.size() && game[first_room_name].name != "room_goto") ++first_room_name;
  // Only the game rows from room_goto to the end, 13 of them, are checked for consecutive ids. A
  // missing room_goto leaves 0 rows and fails here.
  ASSERT_EQ(game.size() - first_room_name, 13u);
  ExpectRegisteredInOrder(game, first_room_name);
}

TEST_F(ActionFunctions, MoveChoosesAMarkedDirection) {
  ObjectBuilder b;
  AddObject("o", b);
  Place(AddRoom("r"), 0, 100, 100);
  Start();
  CInstance& i = Inst(0);
  // Speed 3 first, so the next calls can show whether action_move changed it.
  Do("action_set_motion", &i, {RValue(0.0), RValue(3.0)});
  // A nine-character string with no mark leaves the speed at 3, not 9.
  Do("action_move", &i, {RValue("000000000"), RValue(9.0)});
  EXPECT_EQ(i.speed, 3);
  // An eight-character string is rejected with one error and changes nothing.
  Do("action_move", &i, {RValue("00001000"), RValue(9.0)});
  EXPECT_EQ(i.speed, 3);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("Wrong argument to action_move()."), std::string::npos);
  int seen225 = 0, seen45 = 0;
  // With two marks each call picks one of them. Over 200 calls both directions must appear more
  // than 50 times and no third one at all.
  for (int n = 0; n < 200; ++n) {
    Do("action_move", &i, {RValue("100000001"), RValue(4.0)});
    EXPECT_EQ(i.speed, 4);
    seen225 += i.direction == 225;
    seen45 += i.direction == 45;
  }
  EXPECT_EQ(seen225 + seen45, 200);
  EXPECT_GT(seen225, 50);
  EXPECT_GT(seen45, 50);
  Do("action_move", &i, {RValue("100000001"), RValue(1.0)}, true);
  EXPECT_EQ(i.speed, 5);  // relative adds the current speed
  // The middle mark alone stops the instance, ignoring the speed argument 4.
  Do("action_move", &i, {RValue("000010000"), RValue(4.0)});
  EXPECT_EQ(i.speed, 0);
  EXPECT_EQ(i.direction, 0);
}

TEST_F(ActionFunctions, MotionSettersAndRelativeChoices) {
  ObjectBuilder b;
  AddObject("o", b);
  Place(AddRoom("r"), 0, 100, 100);
  Start();
  CInstance& i = Inst(0);
  Do("action_set_motion", &i, {RValue(0.0), RValue(2.0)});
  // Relative adds the vector: (2, 0) plus 2 at 90 degrees gives hspeed 2 and vspeed -2, since
  // upward is negative y.
  Do("action_set_motion", &i, {RValue(90.0), RValue(2.0)}, true);
  EXPECT_EQ(i.hspeed, 2);
  EXPECT_EQ(i.vspeed, -2);
  // 2 + 3 = 5 under relative.
  Do("action_set_hspeed", &i, {RValue(3.0)}, true);
  EXPECT_EQ(i.hspeed, 5);
  Do("action_reverse_xdir", &i, {});
  EXPECT_EQ(i.hspeed, -5);
  // From (100, 100), relative (10, -10) lands on (110, 90).
  Do("action_move_to", &i, {RValue(10.0), RValue(-10.0)}, true);
  EXPECT_EQ(i.x, 110);
  EXPECT_EQ(i.y, 90);
  Do("action_snap", &i, {RValue(20.0), RValue(0.0)});  // 110 / 20 = 5.5: halves to even
  EXPECT_EQ(i.x, 120);
  // From (120, 90) the point (120, 0) lies straight up, so the direction is 90.
  Do("action_move_point", &i, {RValue(120.0), RValue(0.0), RValue(3.0)});
  EXPECT_EQ(i.speed, 3);
  EXPECT_EQ(i.direction, 90);
  Do("action_set_gravity", &i, {RValue(270.0), RValue(0.5)});
  // Relative adds both: 270 + 10 = 280 and 0.5 + 0.25 = 0.75.
  Do("action_set_gravity", &i, {RValue(10.0), RValue(0.25)}, true);
  EXPECT_EQ(i.gravity_direction, 280);
  EXPECT_EQ(i.gravity, 0.75);
  Do("action_path_end", &i, {});
  EXPECT_EQ(i.path_index, -1);
  Do("action_set_alarm", &i, {RValue(10.0), RValue(3.0)}, true);
  EXPECT_EQ(i.alarm[3], 10);  // relative on an unset alarm sets it
  Do("action_set_alarm", &i, {RValue(5.0), RValue(3.0)}, true);
  // 10 + 5 = 15 once the alarm is set.
  EXPECT_EQ(i.alarm[3], 15);
}

TEST_F(ActionFunctions, WrapChoices) {
  ObjectBuilder b;
  AddObject("o", b);
  Place(AddRoom("r"), 0, 0, 0);
  Start();
  CInstance& i = Inst(0);
  struct Case {
    double choice;
    double x, y, hspeed, vspeed;
    double want_x, want_y;
  } cases[] = {
      {2, -5, -5, -1, -1, 635, 475},  // both
      {0, -5, -5, -1, -1, 635, -5},   // horizontal only
      {1, 645, -5, 1, -1, 645, 475},  // vertical only
      {3, -5, -5, -1, -1, -5, -5},    // no such choice: nothing
  };
  // Each case resets position and speeds so that no case depends on the one before. A coordinate
  // of -5 moving outward wraps to 635 or 475.
  for (const Case& c : cases) {
    i.x = c.x, i.y = c.y, i.hspeed = c.hspeed, i.vspeed = c.vspeed;
    Do("action_wrap", &i, {RValue(c.choice)});
    EXPECT_EQ(i.x, c.want_x) << c.choice;
    EXPECT_EQ(i.y, c.want_y) << c.choice;
  }
}

TEST_F(ActionFunctions, PlaceTestsAgainstSolidInstances) {
  // One 16-pixel square sprite is shared by all three objects; only the wall is solid.
  game_.sprites.push_back(WEntry<CSprite>{true, "square", SquareSprite(16)});
  ObjectBuilder mover, wall, ghost;
  mover.Sprite(0);
  wall.Sprite(0).Solid();
  ghost.Sprite(0);
  AddObject("mover", mover);
  AddObject("wall", wall);
  AddObject("ghost", ghost);
  int32_t r = AddRoom("r");
  RoomRes(r).width = 64;
  RoomRes(r).height = 64;
  // The mover at (0, 0), the solid wall at (32, 0) and the loose ghost at (0, 32).
  Place(r, 0, 0, 0);
  Place(r, 1, 32, 0);
  Place(r, 2, 0, 32);
  Start();
  CInstance& m = Inst(0);
  // Contact moves up to the wall, never into it.
  Do("action_move_contact", &m, {RValue(0.0), RValue(100.0), RValue(0.0)});
  // The 16-pixel mover stops at x 16, its right edge touching the wall at 32.
  EXPECT_EQ(m.x, 16);
  // Bouncing against 0.7 counts solid instances only; against 1 all.
  m.SetPosition(0, 16);
  Do("action_set_motion", &m, {RValue(270.0), RValue(8.0)});
  Do("action_bounce", &m, {RValue(0.0), RValue(0.7)});
  EXPECT_EQ(m.vspeed, 8);
  Do("action_bounce", &m, {RValue(0.0), RValue(1.0)});
  EXPECT_EQ(m.vspeed, -8);
  // A random place is free of the wall and on the snap grid.
  for (int n = 0; n < 20; ++n) {
    Do("action_move_random", &m, {RValue(16.0), RValue(16.0)});
    // The 16 by 16 arguments are the snap grid, so both coordinates stay multiples of 16.
    EXPECT_EQ(int(m.x) % 16, 0);
    EXPECT_EQ(int(m.y) % 16, 0);
    EXPECT_FALSE(m.x == 32 && m.y == 0);
  }
}

TEST_F(ActionFunctions, RoomNeighboursAndRequests) {
  ObjectBuilder b;
  AddObject("o", b);
  int32_t a = AddRoom("a");
  int32_t c = AddRoom("c");
  int32_t outside = AddRoom("not in order", 30, false);
  Place(a, 0, 0, 0);
  Start();
  // Rooms a and c are in order and outside is not. Past either end, or for a negative or
  // out-of-order room, the answer is -1.
  EXPECT_EQ(Do("room_next", nullptr, {RValue(double(a))}).real, c);
  EXPECT_EQ(Do("room_next", nullptr, {RValue(double(c))}).real, -1);
  EXPECT_EQ(Do("room_previous", nullptr, {RValue(double(a))}).real, -1);
  EXPECT_EQ(Do("room_previous", nullptr, {RValue(-5.0)}).real, -1);
  EXPECT_EQ(Do("room_previous", nullptr, {RValue(double(outside))}).real, -1);
  EXPECT_EQ(Do("transition_exists", nullptr, {RValue(21.0)}).real, 1);
  EXPECT_EQ(Do("transition_exists", nullptr, {RValue(22.0)}).real, 0);

  // These calls only record a request in pending_room_change; nothing changes rooms yet.
  Do("room_goto", nullptr, {RValue(double(c))});
  Do("game_end", nullptr, {});
  EXPECT_EQ(g_run.pending_room_change, kRoomChangeEnd);  // a later request overwrites
  Do("game_restart", nullptr, {});
  EXPECT_EQ(g_run.pending_room_change, kRoomChangeRestart);
  Do("room_restart", nullptr, {});
  // room_restart records the current room, a.
  EXPECT_EQ(g_run.pending_room_change, a);
  Do("game_load", nullptr, {RValue("slot.sav")});
  EXPECT_EQ(g_run.pending_room_change, kRoomChangeLoad);
  // game_load records its file name beside the load request.
  EXPECT_EQ(g_run.pending_load_file, "slot.sav");
  EXPECT_TRUE(errors_.empty());

  g_loop.room = outside;  // a room with no place in the order has no next room
  // room_goto_next asks for room -1, which reports the error and turns the request into an abort.
  Do("room_goto_next", nullptr, {});
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("Unexisting room number: -1"), std::string::npos);
  EXPECT_EQ(g_run.pending_room_change, kRoomChangeAbort);
}

// Integer arguments beyond every integer type: the 64-bit conversion gives
// its minimum, and handlers that keep 32 bits keep its low 32 bits (0), so
// every built-in answers alike; 2^31 keeps its low bits, the int32 minimum.
TEST_F(ActionFunctions, IntegerArgumentsOutOfRangeFollowOneRule) {
  ObjectBuilder b;
  AddObject("o", b);
  const int32_t first = AddRoom("a");
  const int32_t second = AddRoom("c");
  Place(first, 0, 0, 0);
  Start();
  CInstance& i = Inst(0);
  // 2^31 and 2^63 lie just past the largest int32 and int64.
  const double two31 = 2147483648.0, two63 = 9223372036854775808.0, inf = INFINITY;
  const double min64 = -two63, min32 = -two31;
  struct Case {
    double v;
    double round, floor_ceil, seed, room_next, alarm;
  } cases[] = {
      {two31, two31, min32, min32, -1, min32},
      {-two31, -two31, min32, min32, -1, min32},
      {two63, min64, 0, 0, double(second), 0},
      {-two63, min64, 0, 0, double(second), 0},
      {1e300, min64, 0, 0, double(second), 0},
      {-1e300, min64, 0, 0, double(second), 0},
      {NAN, min64, 0, 0, double(second), 0},
      {inf, min64, 0, 0, double(second), 0},
      {-inf, min64, 0, 0, double(second), 0},
  };
  // Every value goes through each built-in in turn. room_next on a value kept as the int32 minimum
  // finds no room (-1), while one kept as 0 asks for room 0, whose next the table expects to be
  // second.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(Do("round", nullptr, {RValue(c.v)}).real, c.round);
    EXPECT_EQ(Do("floor", nullptr, {RValue(c.v)}).real, c.floor_ceil);
    EXPECT_EQ(Do("ceil", nullptr, {RValue(c.v)}).real, c.floor_ceil);
    Do("random_set_seed", nullptr, {RValue(c.v)});
    EXPECT_EQ(Do("random_get_seed", nullptr, {}).real, c.seed);
    EXPECT_EQ(Do("room_next", nullptr, {RValue(c.v)}).real, c.room_next);
    Do("action_set_alarm", &i, {RValue(c.v), RValue(0.0)});
    // The alarm stores the same 32-bit result that floor and ceil give.
    EXPECT_EQ(i.GetAlarm(0), c.alarm);
    // No such wrap choice: nothing moves.
    i.x = -5, i.y = -5, i.hspeed = -1, i.vspeed = -1;
    // Every one of these values becomes a choice other than 0, 1 or 2.
    Do("action_wrap", &i, {RValue(c.v)});
    EXPECT_EQ(i.x, -5);
    EXPECT_EQ(i.y, -5);
  }
}

TEST_F(ActionFunctions, SleepWaitsOnTheClock) {
  int64_t start = fake_now_;
  // A zero sleep leaves the fake clock untouched.
  Do("sleep", nullptr, {RValue(0.0)});
  EXPECT_EQ(fake_now_, start);
  Do("sleep", nullptr, {RValue(1.5)});
  // 1.5 must advance the fake clock by at least 1500 and by less than 1800 of its units.
  EXPECT_GE(fake_now_ - start, 1500);
  EXPECT_LT(fake_now_ - start, 1800);
}

}  // namespace
}  // namespace looptest
