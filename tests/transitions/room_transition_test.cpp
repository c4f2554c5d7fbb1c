// Room changes that play transitions in a running game on a real device: the
// old and the new room pictured into surfaces, user kinds drawn by scripts
// over transition_steps + 1 frames, the errors of a failing script, and the
// surfaces gone once the new room runs.
#include <algorithm>

#include "core/loop/room_transition.h"
#include "graphics/draw_device.h"
#include "graphics/surface.h"
#include "script/script.h"
#include "tests/support/fixtures/loop_fixture.h"

namespace {

using looptest::Code;
using looptest::LoopGame;
using looptest::ObjectBuilder;

constexpr int32_t kRedColour = 0x0000FF, kBlueColour = 0xFF0000;

class RoomTransitions : public LoopGame {
 protected:
  void AddScript(const std::string& name, const std::string& source) {
    auto script = std::make_shared<CScript>();
    script->source = source;
    game_.scripts.push_back(WEntry<CScript>{true, name, script});
  }

  // Room 0 (red) runs leaving_code on its first step and goes to the next
  // room (the room start sets transition_kind back to 0, so the code sets it
  // there); room 1 (blue) runs arrival_code at its creation and step_code at
  // its first step, then ends the game.
  void Build(const std::string& leaving_code, const std::string& arrival_code, const std::string& step_code) {
    ObjectBuilder leaver, arriver;
    leaver.On(0, 0, Code("global.ts = '';")).On(3, 0, Code(leaving_code + " room_goto_next();"));
    arriver.On(0, 0, Code(arrival_code)).On(3, 0, Code(step_code + "; game_end();"));
    const int32_t a = AddObject("leaver", leaver), b = AddObject("arriver", arriver);
    const int32_t first = AddRoom("first"), second = AddRoom("second");
    for (int32_t r : {first, second}) {
      RoomRes(r).width = 64;
      RoomRes(r).height = 48;
    }
    RoomRes(first).background_color = kRedColour;
    RoomRes(second).background_color = kBlueColour;
    Place(first, a, 0, 0);
    Place(second, b, 0, 0);
  }

  size_t ErrorsStartingWith(const std::string& prefix) const {
    return size_t(std::count_if(errors_.begin(), errors_.end(),
                                [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
  }
};

TEST_F(RoomTransitions, AUserKindScriptDrawsEveryFrameFromBothRooms) {
  AddScript("scr_record",
            "global.ts += string(round(argument4 * 100)) + ' ';"
            "global.old_px = surface_getpixel(argument0, 1, 1);"
            "global.new_px = surface_getpixel(argument1, 1, 1);"
            "global.size = string(argument2) + 'x' + string(argument3);"
            "draw_surface(argument1, 0, 0);");
  // Kind 5 is built in: the user kind takes its place.
  Build("transition_steps = 4; global.defined = transition_define(5, 'scr_record'); transition_kind = 5;",
        "global.during = surface_exists(0) + surface_exists(1);",
        "global.after = surface_exists(0) + surface_exists(1); global.kind = transition_kind;");
  Play(10);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(GlobalReal("defined"), 1);
  EXPECT_EQ(GlobalText("ts"), "0 25 50 75 100 ") << "steps + 1 frames from t 0 to t 1";
  EXPECT_EQ(GlobalReal("old_px"), kRedColour) << "the old room's picture";
  EXPECT_EQ(GlobalReal("new_px"), kBlueColour) << "the new room's first frame";
  EXPECT_EQ(GlobalText("size"), "64x48");
  EXPECT_EQ(GlobalReal("during"), 2) << "both pictures exist while the new room starts";
  EXPECT_EQ(GlobalReal("after"), 0) << "and are gone once it runs";
  EXPECT_EQ(GlobalReal("kind"), 0) << "transition_kind is set back";
}

// Rooms of different sizes: the transition plays at the new room's size,
// the old picture stretched over it and the new one filling it.
TEST_F(RoomTransitions, BothPicturesTakeTheNewRoomsSize) {
  AddScript("scr_sizes",
            "global.size = string(argument2) + 'x' + string(argument3)"
            " + ' ' + string(surface_get_width(argument0)) + 'x' + string(surface_get_height(argument0))"
            " + ' ' + string(surface_get_width(argument1)) + 'x' + string(surface_get_height(argument1));"
            "global.old_px = surface_getpixel(argument0, 94, 70);"
            "global.new_px = surface_getpixel(argument1, 94, 70);");
  Build("transition_steps = 1; transition_define(30, 'scr_sizes'); transition_kind = 30;", "", "");
  RoomRes(1).width = 96;
  RoomRes(1).height = 72;
  Play(10);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(GlobalText("size"), "96x72 96x72 96x72");
  EXPECT_EQ(GlobalReal("old_px"), kRedColour) << "the old room stretched to the new size";
  EXPECT_EQ(GlobalReal("new_px"), kBlueColour) << "the new room drawn at its own size";
}

TEST_F(RoomTransitions, AFailingScriptIsReportedOnEveryFrameAndTheRoomStillChanges) {
  AddScript("scr_bad", "draw_surface(argument0, 0, 0); return no_such_variable;");
  Build("transition_steps = 0; transition_define(30, 'scr_bad'); transition_kind = 30;", "",
        "global.arrived = 1; global.after = surface_exists(0) + surface_exists(1)");
  Play(10);
  EXPECT_EQ(ErrorsStartingWith("ERROR in transition function scr_bad\r"), 2u)
      << "steps below 1 count as 1: two frames";
  EXPECT_EQ(GlobalReal("arrived"), 1);
  EXPECT_EQ(GlobalReal("after"), 0);
}

// Only a known kind makes the two pictures; every kind leaves none behind.
struct RKindCase {
  int32_t kind;
  double pictures_while_starting;
};

class KindsOfTransition : public RoomTransitions, public ::testing::WithParamInterface<RKindCase> {};

TEST_P(KindsOfTransition, PictureOnlyKnownKindsAndFreeThem) {
  Build("transition_steps = 2; transition_kind = " + std::to_string(GetParam().kind) + ";",
        "global.during = surface_exists(0) + surface_exists(1);",
        "global.after = surface_exists(0) + surface_exists(1)");
  Play(10);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(GlobalReal("during"), GetParam().pictures_while_starting);
  EXPECT_EQ(GlobalReal("after"), 0);
}

INSTANTIATE_TEST_SUITE_P(BuiltInAndUndefined, KindsOfTransition,
                         ::testing::Values(RKindCase{1, 2}, RKindCase{21, 2}, RKindCase{22, 0}, RKindCase{0, 0}),
                         [](const auto& info) { return "kind" + std::to_string(info.param.kind); });

TEST_F(RoomTransitions, AnUndrawnNewRoomGivesUpItsTransition) {
  // Without automatic drawing the new room is never drawn into its picture:
  // the pictures go and drawing stays on the screen.
  Build("transition_steps = 2; transition_kind = 1;", "automatic_draw = false;",
        "global.after = surface_exists(0) + surface_exists(1); global.reset = surface_reset_target()");
  Play(10);
  EXPECT_EQ(GlobalReal("after"), 0);
  EXPECT_EQ(GlobalReal("reset"), 0) << "no surface is the drawing target";
}

TEST_F(RoomTransitions, TheBuiltInsDefineAndTestKinds) {
  AddScript("scr_record", "");
  Build("global.ok = transition_define(30, 'scr_record');"
        "global.unknown = transition_define(31, 'no_such_function');"
        "global.too_big = transition_define(1000000, 'scr_record');"
        "global.e21 = transition_exists(21); global.e22 = transition_exists(22);"
        "global.e30 = transition_exists(30); global.e31 = transition_exists(31);"
        "global.e0 = transition_exists(0); global.big = transition_exists(1000000);",
        "", "");
  Play(3);
  const struct {
    const char* name;
    double want;
  } cases[] = {{"ok", 1}, {"unknown", 0}, {"too_big", 1}, {"e21", 1}, {"e22", 0},
               {"e30", 1}, {"e31", 0},     {"e0", 0},      {"big", 0}};
  for (const auto& c : cases) EXPECT_EQ(GlobalReal(c.name), c.want) << c.name;
}

TEST(UserTransitionTable, HoldsOnlyTheDefinedPositiveKinds) {
  ResetRoomTransitions();
  DefineTransition(1500, "scr", 100000);
  EXPECT_TRUE(UserTransitionExists(1500));
  EXPECT_FALSE(UserTransitionExists(1499));
  EXPECT_FALSE(UserTransitionExists(2600));
  DefineTransition(0, "scr", 100000);
  DefineTransition(-3, "scr", 100000);
  EXPECT_FALSE(UserTransitionExists(0));
  EXPECT_FALSE(UserTransitionExists(-3));
  ResetRoomTransitions();
  EXPECT_FALSE(UserTransitionExists(1500));
}

TEST(TransitionWithoutSurfaces, TurnsOffAndTheRoomChangesAtOnce) {
  if (DeviceExists()) GTEST_SKIP() << "a device exists in this process: surfaces can be made";
  ResetRoomTransitions();
  EXPECT_TRUE(BeginTransition(1));
  EXPECT_FALSE(SurfaceExists(0)) << "no picture of the old room could be made";
  EXPECT_EQ(GetSurfaceTarget(), -1);
  EXPECT_FALSE(PlayTransition()) << "only the frame is presented, and there is no device to present it";
  ResetRoomTransitions();
}

}  // namespace
