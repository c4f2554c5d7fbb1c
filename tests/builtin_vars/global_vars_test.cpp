// The global variables: arguments, room and room changes, score, lives and
// health with their events, layers and views, input, program facts, errors.
#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/events/event.h"
#include "core/events/event_dispatch.h"
#include "core/loop/input_state.h"
#include "core/resources/object.h"
#include "core/loading/temp_folder.h"
#include "platform/files/self_exe.h"
#include "tests/support/fixtures/vars_fixture.h"
#include "core/events/event_context.h"
#include "core/loop/loop_state.h"
#include "core/loop/run_state.h"
#include "core/loop/score_state.h"

namespace varstest {
namespace {

using GlobalVars = VarsTest;

// Argument slots sit at flat indices 0 to 15, and argument3 and argument[3] reach the same slot.
// Any other index reads and writes slot 0 instead of raising an error. That covers 16, -1, and the
// two-dimensional [1, 0], which flattens to 32000.
TEST_F(GlobalVars, ArgumentsFoldBadIndicesToSlotZero) {
  Exec("argument0 = 'zero'; argument[3] = 33");
  EXPECT_EQ(g_script.arguments[0].Str(), "zero");
  EXPECT_EQ(Real("argument3"), 33);
  EXPECT_EQ(Eval("argument[16]").Str(), "zero");
  EXPECT_EQ(Eval("argument[1, 0]").Str(), "zero");
  Exec("argument[16] = 'sixteen'");
  EXPECT_EQ(g_script.arguments[0].Str(), "sixteen");
  // Get passes the flat index straight to the accessor, so a negative index that code cannot write
  // can still be tested.
  EXPECT_EQ(Get("argument", -1).Str(), "sixteen");
  Exec("argument15 = 'last'");
  EXPECT_EQ(Eval("argument[15]").Str(), "last");
  // A real stored over a string leaves no stale text behind.
  Exec("argument0 = 4");
  EXPECT_TRUE(g_script.arguments[0].IsReal());
  EXPECT_EQ(g_script.arguments[0].real, 4);
}

// Three of these globals round the value first and store true only for a rounded 1 or more.
// error_occurred compares the raw value with 0.5 instead. So 0.5 is the one case where they
// differ: it rounds to 0 for the first three but sets error_occurred.
TEST_F(GlobalVars, BooleanGlobalsRoundButErrorOccurredDoesNot) {
  const double values[] = {0.5, 0.51, 1.5, -1, 2};
  for (double v : values) {
    Set("show_lives", RValue(v));
    Set("room_persistent", RValue(v));
    Set("background_showcolor", RValue(v));
    Set("error_occurred", RValue(v));
    // Among the test values only 0.5 and -1 fall below 0.51, so they alone leave the rounded flags
    // false.
    const bool rounded = v >= 0.51;
    EXPECT_EQ(g_score.show_lives, rounded) << v;
    EXPECT_EQ(room_->persistent, rounded) << v;
    EXPECT_EQ(room_->show_color, rounded) << v;
    EXPECT_EQ(g_errors.occurred, v >= 0.5) << v;
  }
}

// View and background arrays have eight entries. An index of 8 or more, a negative one, or a
// two-dimensional one falls back to entry 0. That is why view_xview[8], [1, 0] and -5 all read the
// 11 written to entry 0.
TEST_F(GlobalVars, LayerAndViewIndicesOutsideTheEightMeanZero) {
  Exec("view_xview[0] = 11; view_xview[3] = 33; background_x[9] = 2.5; background_visible[7] = 1");
  EXPECT_EQ(room_->GetView(0)->xview, 11);
  EXPECT_EQ(room_->GetView(3)->xview, 33);
  EXPECT_EQ(room_->GetBack(0)->x, 2.5);
  EXPECT_TRUE(room_->GetBack(7)->visible);
  EXPECT_EQ(Real("view_xview[8]"), 11);
  EXPECT_EQ(Real("view_xview[1, 0]"), 11);
  EXPECT_EQ(Get("view_xview", -5).real, 11);
  EXPECT_EQ(Real("view_xview[3]"), 33);

  // view_object rounds 100001.5 to 100002. background_blend keeps 32 bits and reads them back
  // signed. So 4294967295 and -1 both read as -1.
  Exec("view_angle[2] = 12.5; view_object[2] = 100001.5; background_blend[1] = -1; background_blend[2] = 4294967295");
  EXPECT_EQ(room_->GetView(2)->angle, 12.5);
  EXPECT_EQ(room_->GetView(2)->object, 100002);
  EXPECT_EQ(Real("background_blend[1]"), -1);  // read signed
  EXPECT_EQ(Real("background_blend[2]"), -1);
}

// background_width and background_height are read from the resource that background_index names.
// Slot 1 reads 0 until it is given one. Slot 0 still reads 0 after slot 1 changes.
TEST_F(GlobalVars, BackgroundSizeFollowsTheLayersResource) {
  EXPECT_EQ(Real("background_width[1]"), 0);
  auto background = std::make_unique<CBackground>();
  // The 24 by 10 fill gives the sizes checked below.
  background->FillColor(24, 10, 0xFF);
  const int32_t index = BackgroundTable().Append(std::move(background), "bg");
  Exec("background_index[1] = " + std::to_string(index));
  EXPECT_EQ(Real("background_width[1]"), 24);
  EXPECT_EQ(Real("background_height[1]"), 10);
  EXPECT_EQ(Real("background_width[0]"), 0);
  // The fixture's TearDown clears objects, sprites and rooms but not backgrounds, so the appended
  // one is removed here.
  BackgroundTable().Clear();
}

// instance_id indexes the room's instances in the order they were added, so self_ comes first and
// then second. An index at instance_count or beyond, a negative one, or a two-dimensional one
// reads -4.
TEST_F(GlobalVars, InstanceIdOutsideTheListIsNoone) {
  CInstance* second = room_->AddInstance(object_, 0, 0);
  EXPECT_EQ(Real("instance_count"), 2);
  EXPECT_EQ(Real("instance_id[0]"), self_->id);
  EXPECT_EQ(Real("instance_id[1]"), second->id);
  EXPECT_EQ(Real("instance_id[instance_count]"), -4);
  EXPECT_EQ(Get("instance_id", -1).real, -4);
  EXPECT_EQ(Real("instance_id[1, 0]"), -4);
}

// room_speed is rounded before it is checked. 0.4 rounds to 0, which is refused: an error is
// shown, the speed stays 30 and the run is not aborted. 0.6 rounds to 1 and is accepted without
// error. 60.5 is stored as 60.
TEST_F(GlobalVars, RoomSpeedRefusesValuesRoundingToZeroOrLess) {
  room_->speed = 30;
  Exec("room_speed = 0.4");
  EXPECT_EQ(room_->speed, 30);
  EXPECT_TRUE(ErrorShown("Trying to set the room speed to a value <= 0."));
  EXPECT_FALSE(ErrorAbortUnderway());
  // Errors() is a static list, so it must be emptied before the next step can prove that no error
  // was raised.
  Errors().clear();
  Exec("room_speed = 0.6");
  EXPECT_EQ(room_->speed, 1);
  EXPECT_TRUE(Errors().empty());
  Exec("room_caption = 'Level'; room_speed = 60.5");
  EXPECT_EQ(room_->caption, "Level");
  EXPECT_EQ(Real("room_speed"), 60);
}

TEST_F(GlobalVars, RoomAssignmentRequestsTheChangeWithTheTransitionKind) {
  ClearRooms();
  const int32_t first = AddRoom();
  const int32_t second = AddRoom();
  Exec("transition_kind = 3.5; room = " + std::to_string(second));
  EXPECT_EQ(g_run.pending_room_change, second);
  EXPECT_EQ(g_run.transition_kind, 4);
  // Resetting the pending change lets the next assignment's outcome be seen on its own.
  g_run.pending_room_change = kRoomChangeNone;
  Exec("room = 7");
  EXPECT_EQ(g_run.pending_room_change, kRoomChangeAbort);
  EXPECT_TRUE(ErrorShown("Unexisting room number: 7"));
  (void)first;
}

// transition_steps is rounded and then raised to at least 1, so 0 becomes 1 and 40.5 becomes 40.
TEST_F(GlobalVars, TransitionStepsNeverGoBelowOne) {
  Exec("transition_steps = 0");
  EXPECT_EQ(Real("transition_steps"), 1);
  Exec("transition_steps = 40.5");
  EXPECT_EQ(Real("transition_steps"), 40);
}

// Counts the no-more-lives and no-more-health events run for each instance.
class LivesAndHealth : public VarsTest {
 protected:
  // Code actions on events (7, 6) and (7, 9) of the fixture's object count into lives_events and
  // health_events. A second instance is added so each test can check that every instance receives
  // the event. Both instances start their counters at 0. A failed compile stops the test in SetUp.
  void SetUp() override {
    VarsTest::SetUp();
    CObject* object = GetObject(object_);
    object->GetOrAddEvent(7, 6)->AddCodeAction("lives_events += 1");
    object->GetOrAddEvent(7, 9)->AddCodeAction("health_events += 1");
    ASSERT_TRUE(object->CompileActions());
    other_ = room_->AddInstance(object_, 0, 0);
    Exec("lives_events = 0; health_events = 0");
    Exec("lives_events = 0; health_events = 0", other_);
  }
  // lives and health are process globals, so they are put back to -1 and 100 for whatever runs
  // next.
  void TearDown() override {
    g_score.lives = -1;
    g_score.health = 100;
    VarsTest::TearDown();
  }
  // Count reads the instance's own variable, so each instance keeps a separate tally.
  double Count(const char* name, CInstance* inst) { return Real(name, inst); }

  CInstance* other_ = nullptr;
};

// The lives event fires once per instance only when the rounded lives go from above 0 to 0 or
// below. 3→0 and 5→-3 fire. 0→-1 and -1→0 do not, because lives were not above 0. 1→0.5 fires
// because 0.5 rounds to 0. 1→0.6 rounds to 1 and does not fire. expected accumulates across the
// cases.
TEST_F(LivesAndHealth, LivesFireOnceForEveryInstanceWhenCrossingToZero) {
  const struct {
    double from, to;
    int fired;
  } cases[] = {{3, 0, 1}, {0, -1, 0}, {-1, 0, 0}, {1, 0.5, 1}, {1, 0.6, 0}, {2, 1, 0}, {5, -3, 1}};
  int expected = 0;
  for (const auto& c : cases) {
    // The starting value is written straight into g_score, so no event runs on the way there.
    g_score.lives = int32_t(c.from);
    Exec("lives = " + std::to_string(c.to));
    expected += c.fired;
    EXPECT_EQ(Count("lives_events", self_), expected) << c.from << " -> " << c.to;
    EXPECT_EQ(Count("lives_events", other_), expected) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(Count("health_events", self_), 0);
}

// health fires on moving from above 0 to 0 or below. A second drop from -5 to -10 does not fire
// again. health keeps fractions, so 0.25 counts as above 0 and the step to 0 fires a second time.
TEST_F(LivesAndHealth, HealthFiresWhenItDropsToZeroOrBelow) {
  Exec("health = 100; health = -5");
  EXPECT_EQ(Count("health_events", self_), 1);
  EXPECT_EQ(Count("health_events", other_), 1);
  EXPECT_EQ(g_score.health, -5);
  Exec("health = -10");
  EXPECT_EQ(Count("health_events", self_), 1);
  Exec("health = 0.25; health = 0");  // a real, not rounded
  EXPECT_EQ(Count("health_events", self_), 2);
  EXPECT_EQ(Count("lives_events", self_), 0);
}

// score rounds 2.5 to 2, and show_health takes 0.5 as false. Of these writes, only show_score sets
// score_requested, and it does so even when set to 0.
TEST_F(GlobalVars, ScoreCaptionsAndTheScoreRequest) {
  g_score.score_requested = false;
  Exec("score = 2.5; caption_lives = 'Ships: '; show_health = 0.5");
  EXPECT_EQ(g_score.score, 2);
  EXPECT_EQ(g_score.caption_lives, "Ships: ");
  EXPECT_FALSE(g_score.show_health);
  EXPECT_FALSE(g_score.score_requested);
  Exec("show_score = 0");
  EXPECT_FALSE(g_score.show_score);
  EXPECT_TRUE(g_score.score_requested);
  Exec("show_score = 1; caption_score = 5");  // a real has no string part
  EXPECT_TRUE(g_score.show_score);
  EXPECT_EQ(g_score.caption_score, "");
  // The captions and score are process globals, so the test puts them back before it ends.
  g_score.caption_score = "Score: ";
  g_score.caption_lives = "Lives: ";
  g_score.score = 0;
}

// keyboard_lastchar keeps only the first character of what it is given. An empty string leaves the
// previous character in place.
TEST_F(GlobalVars, KeyboardThroughTheVariables) {
  InstallInputHandlers();
  Exec("keyboard_lastchar = 'xyz'");
  EXPECT_EQ(GetKeyboardLastChar(), 'x');
  Exec("keyboard_lastchar = ''");
  EXPECT_EQ(GetKeyboardLastChar(), 'x');
  EXPECT_EQ(Eval("keyboard_lastchar").Str(), "x");

  // The variable stores any length; the next typed character cuts it first.
  const std::string long_text(5000, 'q');
  Set("keyboard_string", RValue(long_text));
  EXPECT_EQ(Eval("keyboard_string").Str().size(), 5000u);
  InputKeyPress('a');
  // The press shortens the 5000-character string before appending, leaving 1025 characters with
  // 'a' last.
  EXPECT_EQ(GetKeyboardString().size(), 1025u);
  EXPECT_EQ(GetKeyboardString().back(), 'a');

  // keyboard_key rejects 300 and stays 0, and keyboard_lastkey rounds 65.5 to 66. mouse_button and
  // mouse_lastbutton take 0 and 2 as given.
  Exec("keyboard_key = 300; keyboard_lastkey = 65.5; mouse_button = 0; mouse_lastbutton = 2");
  EXPECT_EQ(GetKeyboardKey(), 0);  // out of range: ignored
  EXPECT_EQ(GetKeyboardLastKey(), 66);
  EXPECT_EQ(GetMouseButton(), 0);
  EXPECT_EQ(GetMouseLastButton(), 2);
  // The input state is shared by every test, so it is cleared after these writes.
  ClearInput();
}

// program_directory has no trailing slash, so adding "/" must give a prefix of the executable's
// own path. temp_directory equals the loader's temp folder. current_weekday lies between 1 and 7.
TEST_F(GlobalVars, ProgramFactsAndErrors) {
  const std::string program = Eval("program_directory").Str();
  ASSERT_FALSE(program.empty());
  EXPECT_NE(program.back(), '/');
  EXPECT_EQ(platform::SelfExePath().rfind(program + "/", 0), 0u);
  EXPECT_EQ(Eval("temp_directory").Str(), GetTempFolder());
  EXPECT_EQ(Real("vantrel_version"), 800);
  EXPECT_GE(Real("current_weekday"), 1);
  EXPECT_LE(Real("current_weekday"), 7);
  EXPECT_GE(Real("current_year"), 2024);

  // event_type and event_number read g_event directly. Both are set back to -1 afterwards so the
  // event does not seem to be running later.
  g_event.type = 7;
  g_event.number = 6;
  EXPECT_EQ(Real("event_type"), 7);
  EXPECT_EQ(Real("event_number"), 6);
  g_event.type = g_event.number = -1;

  // ReportError fills error_occurred and error_last, and code can write both back to clear them.
  ReportError("boom", false);
  EXPECT_EQ(Real("error_occurred"), 1);
  EXPECT_EQ(Eval("error_last").Str(), "boom");
  Exec("error_occurred = 0; error_last = ''");
  EXPECT_FALSE(g_errors.occurred);
  EXPECT_EQ(g_errors.last, "");
}

// With no current room, room reads give 0 and writes are dropped. The write is checked through
// room_ itself. current_room is restored at the end so the rest of the test sees the room again.
TEST_F(GlobalVars, NoCurrentRoomReadsZeroAndIgnoresWrites) {
  g_loop.current_room = nullptr;
  EXPECT_EQ(Real("room_width"), 0);
  EXPECT_EQ(Real("view_xview[2]"), 0);
  Exec("view_xview[2] = 5; background_x = 3; room_caption = 'x'");
  EXPECT_EQ(room_->GetView(2)->xview, 0);
  g_loop.current_room = room_.get();
}

}  // namespace
}  // namespace varstest
