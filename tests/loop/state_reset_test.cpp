// The process-wide state reset: after a game changed the game state, its
// globals, the random seed and the room, the reset gives the next start the
// values of a fresh process.
#include "tests/support/fixtures/loop_fixture.h"

#include <cmath>
#include <filesystem>

#include "core/events/event.h"
#include "core/resources/font.h"
#include "core/loop/loop_state.h"
#include "core/loop/score_state.h"
#include "core/events/event_context.h"
#include "core/loop/run_state.h"
#include "graphics/draw_device.h"
#include "graphics/text.h"
#include "core/loop/input_state.h"
#include "core/loop/room_transition.h"
#include "core/loop/step_input_events.h"
#include "core/events/retired_code.h"
#include "planning/planning_state.h"
#include "planning/motion_grid.h"
#include "graphics/shapes.h"
#include "script/constants.h"
#include "script/error_report.h"
#include "script/random.h"
#include "script/script_state.h"
#include "script/variable_names.h"
#include "script/variables.h"
#include "structures/structures_state.h"
#include "runner/process_reset.h"

namespace looptest {
namespace {

constexpr int32_t kCreate = 0, kMouse = 6;
constexpr int32_t kMouseEnter = 10;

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
  EXPECT_EQ(g_score.score, 50);
  EXPECT_EQ(g_score.lives, 3);
  EXPECT_EQ(g_score.health, 20);
  EXPECT_EQ(g_score.caption_score, "Points: ");
  EXPECT_EQ(g_loop.room, 1);
  EXPECT_EQ(GlobalReal("gold"), 7);
  EXPECT_EQ(GetDrawColor(), 255);
  g_input.key_down[65] = true;

  ResetProcessState();

  const ScoreState fresh_score;
  const RunState fresh_run;
  EXPECT_EQ(g_score.score, fresh_score.score);
  EXPECT_EQ(g_score.lives, fresh_score.lives);
  EXPECT_EQ(g_score.health, fresh_score.health);
  EXPECT_EQ(g_score.show_lives, fresh_score.show_lives);
  EXPECT_EQ(g_score.caption_score, fresh_score.caption_score);
  EXPECT_EQ(g_loop.room, 0);
  EXPECT_EQ(g_run.pending_room_change, kRoomChangeNone);
  EXPECT_EQ(g_run.LastInstanceId, fresh_run.LastInstanceId);
  EXPECT_FALSE(g_run.game_running);
  EXPECT_EQ(g_loop.current_room, nullptr);
  EXPECT_TRUE(g_loop.live_rooms.empty());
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

// The input records, the step passes' mouse positions and the transitions
// come back too: queued and held synthesised keys, the key map, the steps
// and user kinds of transitions, and the mouse position the last step saw,
// so a mouse resting on an instance enters it again in the next game.
TEST_F(StateReset, InputMouseAndTransitionsAreBackAtStartUp) {
  game_.sprites.push_back(WEntry<CSprite>{true, "square", SquareSprite(16)});
  ObjectBuilder b;
  b.Sprite(0).On(kMouse, kMouseEnter, Code("var n; n = 0"));
  AddObject("obj", b);
  Place(AddRoom("r"), 0, 40, 40);
  // The mouse rests on the instance the whole time.
  SetMousePositionSource([](int32_t& x, int32_t& y) { x = y = 45; });
  struct RSourceRemoval {
    ~RSourceRemoval() { SetMousePositionSource(nullptr); }
  } removal;
  const auto enters = [this] {
    int count = 0;
    for (const RFired& f : Fired(kMouse)) count += f.number == kMouseEnter;
    return count;
  };
  Play(1);
  EXPECT_EQ(enters(), 1);
  // Without a reset the mouse never left, so a new game sees no enter.
  Play(1);
  EXPECT_EQ(enters(), 0);

  ASSERT_TRUE(QueueSyntheticKeyPress(65));
  ProcessSyntheticInput();
  ASSERT_TRUE(QueueSyntheticKeyRelease(65));
  EXPECT_TRUE(IsSyntheticKeyHeld(65));
  EXPECT_EQ(CountSyntheticInput(), 1u);
  SetKeyMap(65, 66);
  SetTransitionSteps(5);
  DefineTransition(30, "mine", 100000);
  ASSERT_TRUE(UserTransitionExists(30));

  ResetProcessState();

  EXPECT_FALSE(IsSyntheticKeyHeld(65));
  EXPECT_EQ(CountSyntheticInput(), 0u);
  EXPECT_FALSE(IsKeyDown(65));
  EXPECT_EQ(GetKeyMap(65), 65);
  EXPECT_EQ(GetTransitionSteps(), 80);
  EXPECT_FALSE(UserTransitionExists(30));
  Play(1);
  EXPECT_EQ(enters(), 1);
}

// Each field of the state records, dirtied by a game through built-ins and
// actions and by the knobs a fuzzer or fixture turns, is back at its
// start-up value after the reset.
TEST_F(StateReset, EveryStateRecordIsBackAtItsStartUpValues) {
  auto script = std::make_shared<CScript>();
  script->source = "return argument0 + 1;";
  game_.scripts.push_back({true, "scr_next", script});
  auto font = std::make_shared<CFont>();
  font->name = "Arial";
  font->size = 10;
  font->first = 32;
  font->last = 127;
  game_.fonts.push_back({true, "fnt_main", font});
  game_.library_init_code = {"global.started = 1"};
  ObjectBuilder quiet;
  ObjectBuilder dirtier;
  dirtier.On(kCreate, 0, Code(
      "globalvar held; held = scr_next(1);"
      "global.me = (id).x;"  // the instance-id cache keeps this instance's place
      "mp_potential_settings(45, 5, 2, false); global.grid = mp_grid_create(0, 0, 2, 2, 16, 16);"
      "draw_set_font(fnt_main); global.bad = never_set"));  // a run-time error
  dirtier.On(kCreate, 0, Call("ds_set_precision", {{0, "0.5"}}, false, true));
  AddObject("quiet", quiet);
  AddObject("dirtier", dirtier);
  const int32_t room = AddRoom("only");
  Place(room, 0, 0, 0);
  Place(room, 1, 0, 0);
  Play(1);

  ASSERT_EQ(errors_.size(), 1u) << errors_.front();
  EXPECT_EQ(GlobalReal("held"), 2);
  const int32_t held = GetUserVariableId("held");
  EXPECT_TRUE(IsGlobalVariable(held));
  EXPECT_EQ(g_script.instance_cache_last, 1);
  EXPECT_GT(g_script.arguments_epoch, 0u);
  EXPECT_FALSE(g_script.argument_pool.arrays.empty());
  EXPECT_TRUE(g_errors.occurred);
  EXPECT_FALSE(g_errors.last.empty());
  EXPECT_FALSE(g_run.library_init_code.empty());
  EXPECT_TRUE(g_event.argument_relative);
  EXPECT_EQ(g_text.font, 0);
  EXPECT_EQ(g_structures.precision, 0.5);
  EXPECT_EQ(g_planning.potential_settings.max_rotation, 45);
  EXPECT_NE(GetGrid(0), nullptr);

  // What no game reaches: the budgets, the outermost script arguments, a
  // latched code error, a fatal report with its log, retired code.
  g_script.step_budget = 5;
  g_script.stack_budget = 1;
  g_script.element_budget = 3;
  g_script.max_string_length = 4;
  g_script.arguments[0] = RValue("left");
  BuildCompileErrorText(nullptr, 1, "bad");
  const std::filesystem::path log = std::filesystem::temp_directory_path() / "state_reset_errors.log";
  SetErrorLogPath(log.string());
  SetErrorOutput({[] { return RErrorSettings{false, true, false}; }, ErrorOutput().window});
  ReportError("fatal", true);
  SetErrorLogPath("game_errors.log");
  std::filesystem::remove(log);
  EXPECT_TRUE(ErrorAbortUnderway());
  EXPECT_FALSE(g_errors.log_not_yet_written);
  EXPECT_TRUE(g_errors.code_error_latched);
  // Retired while it runs: kept until no action list runs.
  auto running_event = std::make_unique<CEvent>();
  {
    CRunningCode running(running_event.get());
    RetireEvent(std::move(running_event));
  }
  EXPECT_TRUE(g_retired_code.held);
  // The device's render switches a game turns.
  SetFog(true, 255, 1, 2);
  SetBlendMode(1);
  SetLighting(true);
  SetCulling(true);
  SetTextureRepeat(true);
  const DeviceState device_before = g_device;

  ResetProcessState();

  const ScriptState script_start;
  EXPECT_EQ(g_script.step_budget, script_start.step_budget);
  EXPECT_EQ(g_script.stack_budget, script_start.stack_budget);
  EXPECT_EQ(g_script.element_budget, script_start.element_budget);
  EXPECT_EQ(g_script.max_string_length, script_start.max_string_length);
  EXPECT_EQ(g_script.arguments, g_script.outermost_arguments);
  EXPECT_TRUE(g_script.arguments[0].IsReal());
  EXPECT_EQ(g_script.arguments[0].real, 0);
  EXPECT_EQ(g_script.arguments_epoch, 0u);
  EXPECT_EQ(g_script.call_depth, 0);
  EXPECT_TRUE(g_script.argument_pool.arrays.empty());
  EXPECT_EQ(g_script.argument_pool.depth, 0u);
  EXPECT_FALSE(IsGlobalVariable(held));
  EXPECT_EQ(GlobalVariables().count(), 0);
  EXPECT_EQ(g_script.instance_cache_last, 0);
  EXPECT_EQ(g_script.instance_cache_previous, 0);

  const ErrorState errors_start;
  EXPECT_EQ(g_errors.code_error_text, errors_start.code_error_text);
  EXPECT_EQ(g_errors.code_error_latched, errors_start.code_error_latched);
  EXPECT_EQ(g_errors.last, errors_start.last);
  EXPECT_EQ(g_errors.occurred, errors_start.occurred);
  EXPECT_EQ(g_errors.abort_underway, errors_start.abort_underway);
  EXPECT_EQ(g_errors.log_not_yet_written, errors_start.log_not_yet_written);

  EXPECT_FALSE(g_event.argument_relative);
  EXPECT_TRUE(g_run.library_init_code.empty());
  EXPECT_FALSE(g_retired_code.held);
  EXPECT_EQ(g_text.font, -1);

  const DeviceState device_start;
  EXPECT_EQ(g_device.fog, device_start.fog);
  EXPECT_EQ(g_device.fog_colour, device_start.fog_colour);
  EXPECT_EQ(g_device.blend_source, device_start.blend_source);
  EXPECT_EQ(g_device.blend_destination, device_start.blend_destination);
  EXPECT_EQ(g_device.lighting, device_start.lighting);
  EXPECT_EQ(g_device.culling, device_start.culling);
  EXPECT_EQ(g_device.texture_repeat, device_start.texture_repeat);
  // What stands for the live device and the modules hooked into it stays.
  EXPECT_EQ(g_device.device, device_before.device);
  EXPECT_EQ(g_device.region_width, device_before.region_width);
  EXPECT_NE(device_before.free_all_surfaces, nullptr);
  EXPECT_EQ(g_device.free_all_surfaces, device_before.free_all_surfaces);
  EXPECT_EQ(g_device.clear_textures, device_before.clear_textures);

  const RPotentialSettings planner_start;
  EXPECT_EQ(g_structures.precision, kDefaultDataStructurePrecision);
  EXPECT_EQ(g_planning.potential_settings.max_rotation, planner_start.max_rotation);
  EXPECT_EQ(g_planning.potential_settings.rotate_step, planner_start.rotate_step);
  EXPECT_EQ(g_planning.potential_settings.ahead, planner_start.ahead);
  EXPECT_EQ(g_planning.potential_settings.on_the_spot, planner_start.on_the_spot);
  EXPECT_EQ(GetGrid(0), nullptr);

  // The globalvar flags get their start-up size again on first use.
  RValue unused;
  GetGlobalVariable(held, 0, unused);
  EXPECT_EQ(g_script.globalvar_flags.size(), 10000u);
}

// The circle tables follow the precision: after a game lowered it, a circle
// drawn after the reset is a ring of the start-up precision's points again.
TEST_F(StateReset, CirclesHaveTheStartUpPrecisionAgain) {
  SetCirclePrecision(8);
  DrawCircle(0, 0, 10, false);
  ASSERT_EQ(LastShape().primitive_count, 8);

  ResetProcessState();

  DrawCircle(0, 0, 10, false);
  const RShapeRecord& ring = LastShape();
  ASSERT_EQ(ring.primitive_count, 24);
  for (int i = 0; i <= 24; ++i) {
    EXPECT_NEAR(ring.x[i + 1], 10 * std::cos(2 * M_PI * i / 24), 1e-4) << i;
    EXPECT_NEAR(ring.y[i + 1], 10 * std::sin(2 * M_PI * i / 24), 1e-4) << i;
  }
}

}  // namespace
}  // namespace looptest
