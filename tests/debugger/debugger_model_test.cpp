// The debugger's model without its windows: value texts, watches, the texts
// of the information views and the commands, on a live room.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/loop/loop_observer.h"
#include "debugger/debug_text.h"
#include "debugger/debugger_model.h"
#include "functions/function_families.h"
#include "core/loop/game_window.h"
#include "tests/support/fixtures/vars_fixture.h"
#include "core/loop/run_state.h"

namespace {

namespace fs = std::filesystem;

// Each test gets all built-ins registered, a fresh debugger and a scratch folder; TearDown clears
// the run flags some tests set, so the next test starts neither running, paused nor in debug mode.
class DebuggerModel : public varstest::VarsTest {
 protected:
  void SetUp() override {
    VarsTest::SetUp();
    RegisterAllFunctions();
    // A random_device number keeps the folder apart from others in the temp directory.
    dir_ = fs::temp_directory_path() / ("debugger_" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    g_run.game_running = g_run.game_paused = g_run.debug_mode = false;
    VarsTest::TearDown();
  }
  // The value text of every watch in row order, as the model held it after its last refresh.
  std::vector<std::string> Values() {
    std::vector<std::string> values;
    for (int32_t i = 0; i < debugger_.watches.count(); ++i) values.push_back(debugger_.watches.Value(i));
    return values;
  }
  // Read in binary so the \r\n line ends of saved files are compared as written.
  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  CDebugger debugger_;
  fs::path dir_;
};

TEST(DebugValueText, RealsShowTheFewestEvenDecimalsThatAreExact) {
  const struct {
    RValue value;
    const char* text;
  } cases[] = {
      {3.0, "3"},          {2.0, "2"},          {-7.0, "-7"},        {0.5, "0.50"},
      {0.25, "0.25"},      {0.125, "0.1250"},   {0.0001, "0.0001"},  {-1.5, "-1.50"},
      {1.0 / 3, "0.3333333333"}, {0.375, "0.3750"}, {RValue("a \"b\""), "a \"b\""},
      {RValue(""), ""},
  };
  // Whole reals print without decimals; others use the fewest even count of decimals, at least
  // two, that is exact: 0.125 needs three, so it shows four, and 1/3 stops at ten. Texts keep
  // their quotes.
  for (const auto& c : cases) EXPECT_EQ(FormatDebugValue(c.value), c.text) << c.value.real;
}

TEST(DebugValueText, NamesArePaddedToTwentyAndZerosLeftOut) {
  std::string text;
  // Names are padded after the colon so the value starts at column 21: "x" gets 18 spaces, a name
  // of 19 or more characters none. NUL characters in a text are dropped, so "a\0b" shows as "ab".
  AppendValueLine(text, std::string(19, 'n'), RValue(1.0));
  AppendValueLine(text, std::string(25, 'l'), RValue(std::string("a\0b", 3)));
  AppendValueLine(text, "x", RValue(0.5));
  EXPECT_EQ(text, std::string(19, 'n') + ":1\r\n" + std::string(25, 'l') + ":ab\r\n" + "x:" + std::string(18, ' ') +
                      "0.50\r\n");
  text.clear();
  AppendBuiltinVariableLine(text, nullptr, "no_such_builtin");
  // A name that is no built-in variable shows 0, padded like the others: 15 characters, the colon
  // and four spaces make 20.
  EXPECT_EQ(text, "no_such_builtin:    0\r\n");
}

TEST_F(DebuggerModel, WatchesFollowTheGameAndReportTheirFailures) {
  Exec("global.count = 1; global.name = \"hero\";");
  debugger_.AddWatch("global.count / 4");
  debugger_.AddWatch("global.name");
  debugger_.AddWatch("1 +* 2");
  debugger_.AddWatch("global.missing + 1");
  debugger_.AddWatch("");  // an empty text adds nothing
  // An expression that fails to compile shows COMPILE ERROR, one that fails when run shows ERROR;
  // the empty text added no row, so there are four values.
  EXPECT_EQ(Values(), (std::vector<std::string>{"0.25", "hero", "COMPILE ERROR", "ERROR"}));
  Exec("global.count = 8;");
  // Values are recomputed only here: global.count is now 8, so 8 / 4 gives 2.
  debugger_.UpdateDebugWindows();
  EXPECT_EQ(debugger_.watches.Value(0), "2");
  // Neither failure reached the error output.
  EXPECT_TRUE(varstest::Errors().empty());
  // A changed text compiles anew.
  debugger_.ChangeWatch(2, "1 + 2");
  EXPECT_EQ(debugger_.watches.Value(2), "3");
}

TEST_F(DebuggerModel, WatchRowsChangeDeleteAndClear) {
  for (const char* e : {"1", "2", "3"}) debugger_.AddWatch(e);
  // The empty last row: Delete does nothing, Change adds.
  debugger_.DeleteWatch(3);
  EXPECT_EQ(debugger_.watches.count(), 3);
  // Row 3 is one past the last row, so this Change appends a fourth watch.
  debugger_.ChangeWatch(3, "4");
  ASSERT_EQ(debugger_.watches.count(), 4);
  EXPECT_EQ(debugger_.watches.Expression(3), "4");
  // Change may empty a watch; Delete moves the later ones up.
  debugger_.ChangeWatch(0, "");
  EXPECT_EQ(debugger_.watches.Expression(0), "");
  debugger_.DeleteWatch(1);
  ASSERT_EQ(debugger_.watches.count(), 3);
  EXPECT_EQ(debugger_.watches.Expression(1), "3");
  // Deleting row 1 (the "2") moves "3" and "4" up to rows 1 and 2, their values with them.
  EXPECT_EQ(debugger_.watches.Value(2), "4");
  debugger_.ClearWatches();
  EXPECT_EQ(debugger_.watches.count(), 0);
}

TEST_F(DebuggerModel, WatchFilesHoldOneExpressionALine) {
  debugger_.AddWatch("x");
  debugger_.AddWatch("global.a + 1");
  ASSERT_TRUE(debugger_.SaveWatches((dir_ / "w.txt").string()));
  EXPECT_EQ(ReadFile(dir_ / "w.txt"), "x\r\nglobal.a + 1\r\n");
  // Loading appends each line after the watches there are.
  std::ofstream(dir_ / "more.txt", std::ios::binary) << "2 * 3\nroom_speed\r\nlast";
  // The file mixes \n, \r\n and a last line with no end; each gives one watch, appended as rows 2
  // to 4, and each is evaluated at load, so 2 * 3 shows 6.
  ASSERT_TRUE(debugger_.LoadWatches((dir_ / "more.txt").string()));
  ASSERT_EQ(debugger_.watches.count(), 5);
  EXPECT_EQ(debugger_.watches.Expression(2), "2 * 3");
  EXPECT_EQ(debugger_.watches.Expression(4), "last");
  EXPECT_EQ(debugger_.watches.Value(2), "6");
  // Files that cannot be read or written change nothing.
  EXPECT_FALSE(debugger_.LoadWatches((dir_ / "absent.txt").string()));
  EXPECT_FALSE(debugger_.LoadWatches(dir_.string()));
  EXPECT_EQ(debugger_.watches.count(), 5);
  EXPECT_FALSE(debugger_.SaveWatches((dir_ / "no" / "w.txt").string()));
  // A save into a folder that does not exist fails without making that folder.
  EXPECT_FALSE(fs::exists(dir_ / "no"));
}

TEST_F(DebuggerModel, LocalViewFollowsTheFirstLiveInstanceOfItsObject) {
  CInstance* second = room_->AddInstance(object_, 10, 20);
  // A view opened by object name has id -1 and shows the first instance of that object not marked
  // destroyed; each refresh looks again, moving to the second instance and then to NO SUCH
  // INSTANCE EXISTS.
  RLocalView* view = debugger_.ShowLocalVariables(GetObjectName(object_));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->id, -1);
  EXPECT_EQ(view->view.caption, "Local Variables for " + GetObjectName(object_));
  Exec("hp = 0.5;");
  debugger_.UpdateDebugWindows();
  const std::string& text = view->view.text;
  // Built-in locals come first, starting with x, then a line of underscores, then the instance's
  // own variables such as hp.
  EXPECT_EQ(text.rfind("x:                  0\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("id:                 " + std::to_string(self_->id) + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("path_scale:         1\r\n________________________________\r\nhp:                 0.50\r\n"),
            std::string::npos);
  self_->marked_destroyed = true;
  debugger_.UpdateDebugWindows();
  EXPECT_NE(view->view.text.find("id:                 " + std::to_string(second->id)), std::string::npos);
  second->marked_destroyed = true;
  debugger_.UpdateDebugWindows();
  EXPECT_EQ(view->view.text, "NO SUCH INSTANCE EXISTS");
}

TEST_F(DebuggerModel, LocalViewsByIdReuseClosedRecordsAndStopAtAHundred) {
  RLocalView* by_id = debugger_.ShowLocalVariables(std::to_string(self_->id));
  ASSERT_NE(by_id, nullptr);
  // A view opened by a number is named by ten # signs rather than an object name.
  EXPECT_EQ(by_id->name, "##########");
  EXPECT_NE(by_id->view.text.find("x:"), std::string::npos);
  // A closed window's record is taken again.
  by_id->view.visible = false;
  EXPECT_EQ(debugger_.ShowLocalVariables("-5"), by_id);
  EXPECT_EQ(by_id->id, -5);
  EXPECT_EQ(by_id->view.text, "NO SUCH INSTANCE EXISTS");
  // With the record taken again above, these 99 requests bring the records to 100; the next
  // request returns null and adds none.
  for (int i = 1; i < 100; ++i) ASSERT_NE(debugger_.ShowLocalVariables("1"), nullptr);
  EXPECT_EQ(debugger_.ShowLocalVariables("1"), nullptr);
  EXPECT_EQ(debugger_.local_views.size(), 100u);
}

TEST_F(DebuggerModel, GlobalAndInstanceViewsListWhatTheGameHolds) {
  Exec("global.lives_left = 3; global.title = \"t\";");
  const int32_t sprite = varstest::AddSprite(4, 4, 0, 0);
  self_->SetSpriteIndex(sprite);
  CInstance* gone = room_->AddInstance(object_, 0, 0);
  gone->marked_destroyed = true;
  // The global view lists built-in globals from mouse_x in groups split by the separator, and
  // after the last separator the game's own globals, here lives_left then title.
  debugger_.ShowGlobalVariables();
  debugger_.ShowInstances();
  const std::string& globals = debugger_.global_view.text;
  EXPECT_EQ(globals.rfind("mouse_x:", 0), 0u);
  const std::string separator = "________________________________\r\n";
  EXPECT_NE(globals.find("keyboard_string:    \r\n" + separator + "score:              0\r\n"), std::string::npos)
      << globals;
  EXPECT_NE(globals.find("error_last:         \r\n" + separator), std::string::npos) << globals;
  const size_t last = globals.rfind(separator);
  EXPECT_EQ(globals.substr(last + separator.size()), "lives_left:         3\r\ntitle:              t\r\n");
  char line[80];
  // Each instance row is the id right-aligned in 6 columns and the object and sprite names in 14
  // each; the instance marked destroyed has no row.
  std::snprintf(line, sizeof line, "%6d %14s %14s\r\n", int(self_->id), GetObjectName(object_).c_str(),
                GetSpriteName(sprite).c_str());
  EXPECT_EQ(debugger_.instances_view.text,
            "   Id     Object Name    Sprite Name\r\n" + std::string(36, '_') + "\r\n" + line);
  EXPECT_EQ(debugger_.instances_view.caption, "All Instances");
  // A hidden view is not refreshed.
  debugger_.global_view.visible = false;
  Exec("global.late = 1;");
  debugger_.UpdateDebugWindows();
  EXPECT_EQ(debugger_.global_view.text.find("late"), std::string::npos);
}

TEST_F(DebuggerModel, StatusTextsAndTheInstanceUnderTheMouse) {
  self_->SetSpriteIndex(varstest::AddSprite(8, 8, 0, 0));
  const int32_t mx = GetRoomMouseX(), my = GetRoomMouseY();
  // Both instances use the 8 by 8 sprite: the second stands 4 pixels left of and above the mouse,
  // the first 20, so only the second's sprite covers the mouse.
  self_->SetPosition(mx - 20, my - 20);
  CInstance* under = room_->AddInstance(object_, mx - 4, my - 4);
  under->SetSpriteIndex(self_->sprite_index);
  g_run.fps = 29;
  debugger_.UpdateDebugWindows();
  EXPECT_EQ(debugger_.fps_text, "29 fps");
  EXPECT_EQ(debugger_.instances_text, "2 inst");
  // The mouse is inside the second instance only.
  EXPECT_EQ(debugger_.mouse_text, "mouse id: " + std::to_string(under->id));
  under->SetPosition(mx + 50, my + 50);
  // Tick alone refreshes the mouse text; with the second instance moved away no id follows the
  // label.
  debugger_.Tick();
  EXPECT_EQ(debugger_.mouse_text, "mouse id: ");
}

TEST_F(DebuggerModel, CommandsFollowTheRunningAndPausedStates) {
  // One character per command, in the order Run, Pause, Step, Restart, Stop: not running all are
  // off, running Pause, Restart and Stop are on, paused all but Pause.
  auto enabled = [&] {
    std::string states;
    for (EDebugAction a : {EDebugAction::kRun, EDebugAction::kPause, EDebugAction::kStep, EDebugAction::kRestart,
                           EDebugAction::kStop})
      states += debugger_.IsEnabled(a) ? '1' : '0';
    return states;
  };
  EXPECT_EQ(enabled(), "00000");
  g_run.game_running = true;
  EXPECT_EQ(enabled(), "01011");
  // Running: Run and Step do nothing, Restart asks for it at once.
  debugger_.Run();
  debugger_.Step();
  EXPECT_FALSE(debugger_.LoopCommandWaits());
  debugger_.Restart();
  EXPECT_EQ(g_run.pending_room_change, kRoomChangeRestart);
  EXPECT_FALSE(debugger_.LoopCommandWaits());
  g_run.pending_room_change = kRoomChangeNone;
  EXPECT_TRUE(debugger_.Close());  // closing only hides the window
  debugger_.Pause();
  EXPECT_TRUE(g_run.game_paused);
  EXPECT_EQ(enabled(), "10111");
  // Paused: what runs the loop waits for the program's loop.
  for (auto command : {&CDebugger::Run, &CDebugger::Step, &CDebugger::Stop, &CDebugger::Restart}) {
    CDebugger fresh;
    (fresh.*command)();
    EXPECT_TRUE(fresh.LoopCommandWaits());
  }
  // While paused, Close returns false and leaves a loop command waiting.
  EXPECT_FALSE(debugger_.Close());
  EXPECT_TRUE(debugger_.LoopCommandWaits());
  // Running and not paused, Stop ends the game at once.
  g_run.game_paused = false;
  debugger_.Stop();
  EXPECT_FALSE(g_run.game_running);
  EXPECT_EQ(DebugActionText(EDebugAction::kWatchSave).hint, std::string("Save the watched expressions to a file"));
}

TEST_F(DebuggerModel, ExecuteCodeAndSetSpeed) {
  // ExecuteCode is true here although undefined_name fails at run time, and the assignment before
  // the failure stays done; code that does not compile gives false and is kept as last_code.
  EXPECT_TRUE(debugger_.ExecuteCode("global.done = 7; undefined_name += 1; global.after = 1;"));
  EXPECT_EQ(Real("global.done"), 7);
  EXPECT_TRUE(varstest::Errors().empty());  // the run-time error stays silent
  EXPECT_FALSE(debugger_.ExecuteCode("global.done = ;"));
  EXPECT_EQ(debugger_.last_code(), "global.done = ;");
  room_->speed = 30;
  EXPECT_EQ(debugger_.SpeedText(), "30");
  // None of these is taken: a fraction, a word, an empty text, a number too large, and a trailing
  // space; the speed stays 30.
  for (const char* text : {"4.5", "fast", "", "99999999999", "12 "}) debugger_.SetSpeed(text);
  EXPECT_EQ(room_->speed, 30);
  debugger_.SetSpeed("-3");
  EXPECT_EQ(room_->speed, -3);
  // A leading sign, minus or plus, is accepted.
  debugger_.SetSpeed("+60");
  EXPECT_EQ(room_->speed, 60);
}

TEST_F(DebuggerModel, MessagesGoToTheSinkOnlyInDebugMode) {
  static CDebugger* target = nullptr;
  target = &debugger_;
  // The lambda captures nothing and reaches the debugger through the static.
  SetDebugMessageSink([](const std::string& text) { target->AppendDebugMessage(text); });
  EXPECT_TRUE(Run("show_debug_message(\"outside\");").ok);
  // Outside debug mode the message does not create the messages view.
  EXPECT_FALSE(debugger_.messages_view.made);
  g_run.debug_mode = true;
  Exec("show_debug_message(\"first\"); show_debug_message(2.5);");
  SetDebugMessageSink(nullptr);
  EXPECT_TRUE(debugger_.messages_view.made);
  EXPECT_FALSE(debugger_.messages_view.visible);
  // The first message in debug mode creates the view but leaves it hidden; every message is
  // followed by a blank line.
  EXPECT_EQ(debugger_.messages_view.text, "first\r\n\r\n2.50\r\n\r\n");
}

}  // namespace
