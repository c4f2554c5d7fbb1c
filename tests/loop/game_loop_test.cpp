// The game loop: the order of events within a step and around rooms and
// games, alarms, time lines, keys, the special keys, restarts, persistent
// instances and the pacing at the room's speed on a fake clock.
#include "tests/support/fixtures/loop_fixture.h"

#include <SDL.h>

#include "core/loop/input_state.h"
#include "core/resources/object_table.h"
#include "core/world/room.h"
#include "core/loop/loop_state.h"
#include "core/loop/run_state.h"
#include "core/loop/score_state.h"
#include "core/loop/game_loop.h"
#include "core/loop/step_input_events.h"
#include "core/loop/desktop_events.h"

namespace looptest {
namespace {

constexpr int32_t kCreate = 0, kAlarm = 2, kStep = 3, kCollision = 4, kKeyboard = 5, kMouse = 6, kOther = 7,
                  kKeyPress = 9, kKeyRelease = 10, kTrigger = 11, kMoment = 100000;
constexpr int32_t kKeyA = 65;

std::unique_ptr<CAction> Nop() { return Code("var n; n = 0"); }

std::vector<std::pair<int32_t, int32_t>> TypesAndNumbers(const std::vector<RFired>& fired) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const RFired& f : fired) out.emplace_back(f.type, f.number);
  return out;
}

using GameLoop = LoopGame;

TEST_F(GameLoop, EventsOfOneStepComeInTheirFixedOrder) {
  auto trigger = std::make_shared<CTrigger>();
  trigger->name = "always";
  trigger->condition = "return 1";
  trigger->moment = 2;  // end step
  game_.triggers.push_back(WEntry<CTrigger>{true, "", trigger});
  auto line = std::make_shared<CTimeLine>();
  line->AddMoment(0);
  line->GetMomentEvent(0)->actions.push_back(Nop());
  game_.timelines.push_back(WEntry<CTimeLine>{true, "tl", line});

  ObjectBuilder b;
  b.On(kCreate, 0, Call("action_set_alarm", {{0, "1"}, {0, "0"}}));
  for (auto [type, number] : std::vector<std::pair<int32_t, int32_t>>{
           {kStep, 1}, {kAlarm, 0}, {kKeyboard, kKeyA}, {kKeyPress, kKeyA}, {kKeyRelease, kKeyA},
           {kMouse, 50}, {kStep, 0}, {kOther, 0}, {kStep, 2}, {kTrigger, 0}})
    b.On(type, number, Nop());
  AddObject("obj", b);
  Place(AddRoom("r"), 0, -10, 10);  // outside the room: the other event 0 fires
  on_pump_ = [](int64_t steps) {
    if (steps != 0 || CountSyntheticInput() > 0 || IsMouseButtonDown(1)) return;
    // Pressed and released between two steps, and the left button held.
    QueueSyntheticKeyPress(kKeyA);
    QueueSyntheticKeyRelease(kKeyA);
    InputMouseDown(1);
    CInstance* inst = g_loop.current_room->GetInstance(0);
    inst->timeline_index = 0;
    inst->timeline_running = true;
  };
  Play(1);
  std::vector<std::pair<int32_t, int32_t>> expected = {
      {kCreate, 0}, {kStep, 1},        {kMoment, 0}, {kAlarm, 0}, {kKeyboard, kKeyA}, {kKeyPress, kKeyA},
      {kKeyRelease, kKeyA}, {kMouse, 50}, {kStep, 0},  {kOther, 0}, {kTrigger, 0},      {kStep, 2}};
  EXPECT_EQ(TypesAndNumbers(Fired()), expected);
}

TEST_F(GameLoop, TriggersFireOnlyOnATrueRealAtTheirMoment) {
  auto make = [](const std::string& name, const std::string& condition, int32_t moment) {
    auto t = std::make_shared<CTrigger>();
    t->name = name;
    t->condition = condition;
    t->moment = moment;
    return WEntry<CTrigger>{true, "", t};
  };
  game_.triggers = {make("odd", "global.t += 1; return global.t mod 2 == 1", 0), WEntry<CTrigger>{false, "", nullptr},
                    make("bad", "return nope", 1), make("text", "return \"yes\"", 2)};
  game_.library_init_code = {"global.t = 0"};
  ObjectBuilder b;
  for (int32_t n = 0; n < 4; ++n) b.On(kTrigger, n, Nop());
  AddObject("obj", b);
  Place(AddRoom("r"), 0, 0, 0);
  Play(4);
  auto fired = Fired(kTrigger);
  ASSERT_EQ(fired.size(), 2u);  // steps 1 and 3
  EXPECT_EQ(fired[0].number, 0);
  EXPECT_EQ(fired[1].number, 0);
  ASSERT_EQ(errors_.size(), 4u);
  EXPECT_EQ(errors_[0].rfind("ERROR in trigger bad\r\n", 0), 0u) << errors_[0];
}

TEST_F(GameLoop, OutsideAndBoundaryEventsAtTheRoomEdge) {
  game_.sprites.push_back(WEntry<CSprite>{true, "square", SquareSprite(16)});
  ObjectBuilder point, boxed;
  point.On(kOther, 0, Nop()).On(kOther, 1, Nop());
  boxed.Sprite(0).On(kOther, 0, Nop()).On(kOther, 1, Nop());
  AddObject("point", point);
  AddObject("boxed", boxed);
  int32_t r = AddRoom("r");
  Place(r, 0, 640, 10);  // on the edge: nothing
  Place(r, 0, 641, 10);  // past it: outside and boundary
  Place(r, 1, 630, 10);  // its box crosses the edge: boundary only
  Play(1);
  std::vector<std::pair<int32_t, int32_t>> got;
  for (const RFired& f : Fired(kOther)) got.emplace_back(f.id - game_.last_instance_id + 3, f.number);
  // Instances 1, 2, 3 in placing order; outside events first, then boundaries.
  EXPECT_EQ(got, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}, {2, 1}, {3, 1}}));
}

TEST_F(GameLoop, AlarmsTimeLinesAndKeysAcrossSteps) {
  auto line = std::make_shared<CTimeLine>();
  for (int32_t step : {0, 3}) {
    line->AddMoment(step);
    line->GetMomentEvent(line->FindMoment(step))->actions.push_back(Nop());
  }
  game_.timelines.push_back(WEntry<CTimeLine>{true, "tl", line});
  ObjectBuilder b;
  b.On(kCreate, 0, Call("action_set_alarm", {{0, "0"}, {0, "0"}}));  // 0: never fires
  b.On(kCreate, 0, Call("action_set_alarm", {{0, "3"}, {0, "1"}}));
  b.On(kAlarm, 0, Nop()).On(kAlarm, 1, Nop()).On(kKeyboard, 0, Nop()).On(kKeyboard, 1, Nop());
  AddObject("obj", b);
  Place(AddRoom("r"), 0, 10, 10);
  on_pump_ = [](int64_t steps) {
    static bool started = false;
    if (steps == 0 && !started) {
      started = true;
      CInstance* inst = g_loop.current_room->GetInstance(0);
      inst->timeline_index = 0;
      inst->timeline_running = true;
    }
    if (steps == 4 && !IsKeyDown(kKeyA)) InputKeyDown(kKeyA);
  };
  Play(6);
  std::vector<std::pair<int32_t, int32_t>> moments, alarms, keyboard;
  int32_t step = 0;
  for (const RFired& f : Fired()) {
    if (f.type == kStep) continue;
    if (f.type == kKeyboard) {
      if (f.number == 0) ++step;  // one no-key event per step before the key
      keyboard.emplace_back(step, f.number);
    }
    if (f.type == kMoment) moments.emplace_back(f.number, 0);
    if (f.type == kAlarm) alarms.emplace_back(f.number, 0);
  }
  EXPECT_EQ(moments, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {3, 0}}));
  EXPECT_EQ(alarms, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
  // Four steps without a key, then the held key in steps five and six.
  ASSERT_EQ(keyboard.size(), 6u);
  EXPECT_EQ(keyboard[3].second, 0);
  EXPECT_EQ(keyboard[4].second, 1);
  EXPECT_EQ(keyboard[5].second, 1);
}

// Keys that piled up (more than one step takes: a key-down and its
// character count one each) reach the game through the loop's own message
// processing over the following steps, every character in order: each step
// begins its count of keys afresh.
TEST_F(GameLoop, KeysBeyondOneStepsShareReachTheGameInTheStepsAfter) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  ObjectBuilder b;
  b.On(kCreate, 0, Code("global.typed = \"\""));
  b.On(kStep, 0, Code("global.typed += keyboard_string; keyboard_string = \"\""));
  AddObject("obj", b);
  Place(AddRoom("r"), 0, 10, 10);
  const int keys = kStepKeyLimit + 88;  // three steps' share
  std::string sent;
  // Queued as fetched together (pushing would stamp each with its own time).
  auto queue = [](SDL_Event e) {
    e.common.timestamp = 1000;
    SDL_PeepEvents(&e, 1, SDL_ADDEVENT, 0, 0);
  };
  for (int i = 0; i < keys; ++i) {
    const char letter = char('a' + i % 26);
    sent += letter;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_a + i % 26;
    queue(e);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.text[0] = letter;
    queue(text);
    e.type = SDL_KEYUP;
    queue(e);
  }
  SetTestMessagePump(nullptr);
  ConnectGameWindow(0);
  Play(6);
  DisconnectGameWindow();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  EXPECT_EQ(GlobalText("typed"), sent);
}

TEST_F(GameLoop, MomentsRunInTheStepTheirPositionIsPassed) {
  auto line = std::make_shared<CTimeLine>();
  for (int32_t step : {0, 3}) {
    line->AddMoment(step);
    line->GetMomentEvent(line->FindMoment(step))->actions.push_back(Code("global.log += \"m\""));
  }
  game_.timelines.push_back(WEntry<CTimeLine>{true, "tl", line});
  game_.library_init_code = {"global.log = \"\""};
  ObjectBuilder b;
  b.On(kStep, 0, Code("global.log += \".\""));
  AddObject("obj", b);
  Place(AddRoom("r"), 0, 10, 10);
  on_pump_ = [](int64_t steps) {
    CInstance* inst = g_loop.current_room ? g_loop.current_room->GetInstance(0) : nullptr;
    if (steps == 0 && inst && !inst->timeline_running) {
      inst->timeline_index = 0;
      inst->timeline_running = true;
      inst->timeline_loop = true;
    }
  };
  Play(9);
  // Moments at 0 and 3 with speed 1, looping once the position passes 3.
  EXPECT_EQ(GlobalText("log"), "m...m.m...m.m.");
}

TEST_F(GameLoop, RoomAndGameEventsInTheirOrder) {
  ObjectBuilder b;
  for (int32_t n : {2, 3, 4, 5}) b.On(kOther, n, Nop());
  b.On(kCreate, 0, Nop());
  b.On(kStep, 0, Call("action_next_room", {{0, "0"}}));
  AddObject("obj", b);
  int32_t r0 = AddRoom("first");
  int32_t r1 = AddRoom("second");
  Place(r0, 0, 0, 0);
  Place(r1, 0, 0, 0);
  Play(2);
  auto got = TypesAndNumbers(Fired());
  std::vector<std::pair<int32_t, int32_t>> expected = {
      {kCreate, 0},                                  // first room
      {kOther, 2},  {kOther, 4},  {kStep, 0},       // game start, room start, the step that moves on
      {kOther, 5},                                   // room end of the first room
      {kCreate, 0}, {kOther, 4}, {kStep, 0},        // the second room: its instance, room start
      {kOther, 5},  {kOther, 3}};                    // the fatal move past the last room ends the game
  EXPECT_EQ(got, expected);
  ASSERT_FALSE(errors_.empty());
  EXPECT_NE(errors_.back().find("Moving to next room after the last room."), std::string::npos);
}

TEST_F(GameLoop, GameEndAndRestart) {
  ObjectBuilder b;
  b.On(kCreate, 0, Call("action_set_alarm", {{0, "2"}, {0, "0"}}));
  b.On(kAlarm, 0, Code("score = 50; lives = 3; game_restart()"));
  b.On(kOther, 2, Nop()).On(kOther, 3, Nop());
  AddObject("obj", b);
  Place(AddRoom("r"), 0, 0, 0);
  Play(3);
  // Started, restarted after two steps, ended by the step limit: two game
  // starts and two game ends, each start in a fresh room with the score and
  // lives of a new game.
  EXPECT_EQ(TypesAndNumbers(Fired(kOther)),
            (std::vector<std::pair<int32_t, int32_t>>{{kOther, 2}, {kOther, 3}, {kOther, 2}, {kOther, 3}}));
  EXPECT_EQ(Fired(kCreate).size(), 2u);
  EXPECT_EQ(StepsRun(), 3);
  EXPECT_FALSE(g_run.game_running);
  EXPECT_EQ(g_loop.current_room, nullptr);
  EXPECT_EQ(g_score.score, 0);
  EXPECT_EQ(g_score.lives, -1);
}

TEST_F(GameLoop, MousePositionsOfEnterAndLeaveOutlastARestart) {
  game_.sprites.push_back(WEntry<CSprite>{true, "square", SquareSprite(16)});
  ObjectBuilder b;
  b.Sprite(0).On(kCreate, 0, Call("action_set_alarm", {{0, "2"}, {0, "0"}}));
  b.On(kAlarm, 0, Code("game_restart()"));
  b.On(kMouse, 10, Nop()).On(kMouse, 11, Nop());
  AddObject("obj", b);
  Place(AddRoom("r"), 0, 40, 40);
  // The mouse rests on the instance the whole time.
  SetMousePositionSource([](int32_t& x, int32_t& y) { x = y = 45; });
  Play(5);
  SetMousePositionSource(nullptr);
  // It entered once, at the first step; the restarts after steps two and
  // four found the mouse where it was.
  int enters = 0;
  for (const RFired& f : Fired(kMouse)) enters += f.number == 10;
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(Fired(kCreate).size(), 3u);
}

TEST_F(GameLoop, EscapeEndsTheGameAndOtherKeysDoNot) {
  ObjectBuilder b;
  b.On(kOther, 3, Nop());
  AddObject("obj", b);
  Place(AddRoom("r"), 0, 0, 0);
  on_pump_ = [](int64_t steps) {
    if (steps == 2 && CountSyntheticInput() == 0 && GetKeyboardLastKey() == 0) {
      QueueSyntheticKeyPress(kKeyA);
      QueueSyntheticKeyRelease(kKeyA);
    }
    if (steps == 3 && GetKeyboardLastKey() != 27) QueueSyntheticKeyPress(27);
  };
  Play(50);
  EXPECT_EQ(StepsRun(), 4);
  EXPECT_EQ(Fired(kOther).size(), 1u);  // game end
}

TEST_F(GameLoop, UnknownRoomInRoomGotoIsFatal) {
  ObjectBuilder b;
  b.On(kCreate, 0, Code("room_goto(999); global.after = 1"));
  b.On(kStep, 0, Nop());
  AddObject("obj", b);
  Place(AddRoom("r"), 0, 0, 0);
  Play(10);
  ASSERT_FALSE(errors_.empty());
  EXPECT_NE(errors_[0].find("FATAL ERROR"), std::string::npos);
  EXPECT_NE(errors_[0].find("Unexisting room number: 999"), std::string::npos);
  EXPECT_TRUE(Fired(kStep).empty());
  EXPECT_FALSE(g_run.game_running);
}

TEST_F(GameLoop, InvalidFirstRoomIsRefused) {
  ObjectBuilder b;
  AddObject("obj", b);
  AddRoom("r", 30, false);
  game_.room_order = {5};
  // The reader refuses an order naming no room; the loop itself refuses to
  // start one as well.
  EXPECT_FALSE(Load());
  EXPECT_EQ(load_message_, "Error: Error in resource data.");
  game_.room_order = {0};
  ASSERT_TRUE(Load());
  StartRoom(5, true);
  ASSERT_FALSE(errors_.empty());
  EXPECT_NE(errors_[0].find("Unexisting room number: 5"), std::string::npos);
  EXPECT_EQ(g_run.pending_room_change, kRoomChangeAbort);
  EXPECT_EQ(g_loop.current_room, nullptr);
}

TEST_F(GameLoop, PersistentInstanceFollowsAndReplacesItsCopy) {
  ObjectBuilder keeper;
  keeper.Persistent().On(kCreate, 0, Nop()).On(kOther, 4, Nop());
  AddObject("keeper", keeper);
  int32_t r0 = AddRoom("a");
  int32_t r1 = AddRoom("b");
  RoomRes(r0).persistent = true;
  Place(r0, 0, 5, 5);
  (void)r1;
  ASSERT_TRUE(Load());
  // After the first step to room b, after the second back to a.
  on_pump_ = [](int64_t steps) {
    static int64_t moved_after = 0;
    if (steps >= 1 && steps <= 2 && moved_after < steps) {
      moved_after = steps;
      g_run.pending_room_change = steps == 1 ? 1 : 0;
    }
  };
  Play(4);
  // One create only: the keeper was carried to b and back to a, where it
  // replaced the copy the persistent room kept.
  EXPECT_EQ(Fired(kCreate).size(), 1u);
  auto starts = Fired(kOther);
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0].id, starts[2].id);
}

// A destroyed instance leaves the room at the end of its step, also when it
// was deactivated before that end and only comes back in a later step.
TEST_F(GameLoop, DestroyedInstancesLeaveAtTheEndOfTheStepTheyAreActiveIn) {
  game_.library_init_code = {"global.log = \"\"; global.s = 0"};
  ObjectBuilder control, thing;
  control.On(kStep, 0, Code(R"(
    global.s += 1;
    global.log += string(instance_count) + " ";
    if (global.s == 1) with (thing) if (x == 40) instance_destroy();
    if (global.s == 2) { with (thing) if (x == 0) instance_destroy(); instance_deactivate_all(true); }
    if (global.s == 3) instance_activate_all();)"));
  AddObject("control", control);
  AddObject("thing", thing);
  const int32_t r = AddRoom("r");
  Place(r, 0, 500, 500);
  for (int32_t x : {0, 40, 80}) Place(r, 1, x, 0);
  Play(4);
  EXPECT_EQ(GlobalText("log"), "4 3 1 2 ");
}

// The pacing at the room's speed, measured on the fake clock.
TEST_F(GameLoop, StepsArePacedByTheRoomSpeed) {
  struct Case {
    int32_t speed;
    int64_t steps;
    int64_t expected_us;
  } cases[] = {{10, 20, 2000000}, {60, 120, 1999920}, {0, 3, 3000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    TearDown();
    game_ = GameDesc();
    SetUp();
    ObjectBuilder b;
    AddObject("obj", b);
    AddRoom("r", c.speed);
    ASSERT_TRUE(Load());
    int64_t start = fake_now_;
    Play(c.steps);
    int64_t took = fake_now_ - start;
    EXPECT_GE(took, c.expected_us);
    EXPECT_LT(took, c.expected_us + 1000000 / std::max(c.speed, 1));
  }
}

TEST_F(GameLoop, FpsCountsTheRoundsOfTheLastWholeSecond) {
  ObjectBuilder b;
  AddObject("obj", b);
  AddRoom("r", 25);
  Play(80);
  EXPECT_EQ(g_run.fps, 25);
}

TEST_F(GameLoop, CollidingSolidInstancesGoBackAndFireBothWays) {
  game_.sprites.push_back(WEntry<CSprite>{true, "square", SquareSprite(16)});
  ObjectBuilder a, b;
  a.Sprite(0).Solid().On(kCollision, 1, Nop());
  a.On(kCreate, 0, Code("var n; n = 0"));
  b.Sprite(0).On(kCollision, 0, Nop());
  AddObject("a", a);
  AddObject("b", b);
  int32_t r = AddRoom("r");
  Place(r, 0, 0, 0);
  Place(r, 1, 40, 0);
  ASSERT_TRUE(Load());
  static double x_after;
  x_after = -1;
  on_pump_ = [](int64_t steps) {
    CInstance* p = g_loop.current_room ? g_loop.current_room->GetInstance(0) : nullptr;
    if (!p || steps != 0) return;
    if (p->hspeed == 0) p->hspeed = 30;  // meets b after moving
    x_after = p->x;
  };
  Play(1);
  auto fired = Fired(kCollision);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0].object, 0);
  EXPECT_EQ(fired[1].object, 1);
  // a went back; moving again would collide again, so it stays back.
  EXPECT_EQ(x_after, 0);
}

}  // namespace
}  // namespace looptest
