// The code error text and the run-time error reporter: window, log and abort
// as the three settings say.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/events/event_name.h"
#include "core/events/event_context.h"
#include "core/loop/run_state.h"
#include "core/loading/application.h"
#include "tests/support/fixtures/registry_support.h"
#include "runner/plugs.h"

namespace {

using registry_test::Recorder;
using registry_test::UseRecordingReporter;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CodeErrorText, ProgramErrorNamesLineColumnAndShowsTheLine) {
  // The second argument picks the form. With 1 the text names the line and draws a caret. With 2,
  // as below, it says "expression", shows the source inline and draws no caret. In the first call,
  // position 6 counts from the line feed that follows the CR. That leading line feed takes no
  // caret column, so the caret comes after 3 + 6 - 2 = 7 spaces, not 8.
  std::string source = "x = 1;\r\ny = ;";
  // The ";" of the second line is byte 13 (1-based).
  EXPECT_EQ(FormatCodeErrorText(source, 1, 13, "Unexpected symbol in expression."),
            "Error in code at line 2:\r   \ny = ;\r       ^\rat position 6: Unexpected symbol in expression.");
  EXPECT_EQ(FormatCodeErrorText("1 +", 2, 3, "Unexpected symbol in expression."),
            "Error in expression:1 +\r position 3: Unexpected symbol in expression.");
}

// The caret stands under the column's character as the line is shown, on
// the first line too, and a line ends where the line count says it does:
// at a carriage return or a line feed that does not follow one.
TEST(CodeErrorText, PositionsAreClampedAndTheCaretStandsUnderTheFault) {
  // A column below 1 becomes 1, and a column past the end becomes the last character (99 gives 3,
  // with 5 spaces before the caret). Empty source gives position 0 and a caret after only 2
  // spaces.
  EXPECT_EQ(FormatCodeErrorText("abc", 1, -5, "m"), "Error in code at line 1:\r   abc\r   ^\rat position 1: m");
  EXPECT_EQ(FormatCodeErrorText("abc", 1, 99, "m"), "Error in code at line 1:\r   abc\r     ^\rat position 3: m");
  EXPECT_EQ(FormatCodeErrorText("", 1, 4, "m"), "Error in code at line 1:\r   \r  ^\rat position 0: m");
  EXPECT_EQ(FormatCodeErrorText("a\nb\nc;", 1, 6, "m"), "Error in code at line 3:\r   c;\r    ^\rat position 2: m");
  EXPECT_EQ(FormatCodeErrorText("a\rbb\rc", 1, 4, "m"), "Error in code at line 2:\r   bb\r    ^\rat position 2: m");
  EXPECT_EQ(FormatCodeErrorText("a\r\nbb\r\nc", 1, 5, "m"),
            "Error in code at line 2:\r   \nbb\r    ^\rat position 3: m");
}

// While code_error_latched is set, later compile errors leave the text alone. Clearing the flag by
// hand lets the next call replace it.
TEST(CodeErrorText, OnlyTheFirstErrorIsRecordedUntilTheLatchIsCleared) {
  ResetErrorReporting();
  CCode code("x = 1;\r\ny = ;", false);
  BuildCompileErrorText(&code, 13, "first");
  std::string first = g_errors.code_error_text;
  EXPECT_TRUE(g_errors.code_error_latched);
  BuildCompileErrorText(&code, 1, "second");
  EXPECT_EQ(g_errors.code_error_text, first);
  g_errors.code_error_latched = false;
  BuildCompileErrorText(&code, 1, "second");
  EXPECT_NE(g_errors.code_error_text.find("second"), std::string::npos);
}

// Each failing script level adds its frame in front, the innermost first; a
// chain that repeats itself is said once with its count, and what comes
// before or after the repeats stays as it is.
TEST(ScriptFrames, ARepeatingChainIsSaidOnceWithItsCount) {
  // Because each added frame goes in front, {"b", "a"} reads a then b. In {"b", "a", "b"} only
  // part of the chain repeats, so the frames are written out in full, while {"b", "a", "b", "a"}
  // becomes "a, b (2 times)".
  struct RCase {
    std::vector<std::string> added;  // in the order the levels fail
    std::string frames;
  };
  const RCase cases[] = {
      {{"b", "a"}, "In script a:\rIn script b:\r"},
      {{"r", "r", "r", "r", "r"}, "In script r (5 times):\r"},
      {{"r", "r", "r", "main"}, "In script main:\rIn script r (3 times):\r"},
      {{"b", "a", "b"}, "In script b:\rIn script a:\rIn script b:\r"},
      {{"b", "a", "b", "a"}, "In scripts a, b (2 times):\r"},
      {{"c", "b", "a", "c", "b", "a", "c", "b", "a", "top"}, "In script top:\rIn scripts a, b, c (3 times):\r"},
  };
  // The body's own "In script z:" sits inside the message, not at the front, and is never merged
  // with the frames added before it.
  const std::string body = "Error in code at line 1:\r   x\r ^\rat position 1: In script z:";
  for (const RCase& c : cases) {
    // Each case resets and sets the text directly, so frames from one case cannot join the next
    // case's chain.
    ResetErrorReporting();
    g_errors.code_error_text = body;
    for (const std::string& name : c.added) AddScriptFrame(name);
    EXPECT_EQ(g_errors.code_error_text, c.frames + body) << c.frames;
  }
}

// A count beyond what a call chain reaches (a frame line a script's own
// name could forge) is not unrolled: the line stays as it stands.
TEST(ScriptFrames, ACountNoChainReachesIsLeftAsItStands) {
  const std::string text = "In script r (2000000000 times):\rError in code at line 1:\r   x\r ^\rat position 1: m";
  ResetErrorReporting();
  g_errors.code_error_text = text;
  AddScriptFrame("a");
  EXPECT_EQ(g_errors.code_error_text, "In script a:\r" + text);
}

// Reports are logged to a folder under the build directory. The event is cleared to object -1,
// type 0, number 0 and action 0. TearDown restores the default log name and the game's output. It
// also clears terminated, which an abort sets.
class ErrorReporter : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallGameScriptHost();
    log_dir_ = std::filesystem::path(TEST_BUILD_DIR) / "registry_error_log";
    std::filesystem::create_directories(log_dir_);
    log_path_ = log_dir_ / "game_errors.log";
    SetErrorLogPath(log_path_.string());
    // Starting from kRoomChangeNone lets each test see whether a report asked for an abort.
    g_run.pending_room_change = kRoomChangeNone;
    g_event.object = -1;
    g_event.type = 0;
    g_event.number = 0;
    g_event.action = 0;
  }
  void TearDown() override {
    SetErrorLogPath("game_errors.log");
    SetErrorOutput(GameErrorOutput());
    ResetErrorReporting();
    g_run.pending_room_change = kRoomChangeNone;
    g_application.terminated = false;
  }
  std::filesystem::path log_dir_;
  std::filesystem::path log_path_;
};

// Type 3 number 1 is the Begin Step Event. Action index 2 is shown as "action number 3", and
// object -1 as <undefined>. Because the report is not fatal, Ignore is offered, and answering it
// leaves the room change untouched.
TEST_F(ErrorReporter, RuntimeErrorNamesActionEventAndObject) {
  UseRecordingReporter();
  Recorder().answer_abort = false;
  g_event.type = 3;
  g_event.number = 1;
  g_event.action = 2;
  ShowRuntimeError("Something broke.", false);
  ASSERT_EQ(Recorder().shown.size(), 1u);
  EXPECT_EQ(Recorder().shown[0],
            "ERROR in\r\naction number 3\r\nof Begin Step Event\r\nfor object <undefined>:\r\n\r\nSomething broke.");
  EXPECT_TRUE(Recorder().allowed_ignore[0]);
  EXPECT_EQ(g_errors.last, Recorder().shown[0]);
  EXPECT_TRUE(g_errors.occurred);
  EXPECT_EQ(g_run.pending_room_change, kRoomChangeNone) << "Ignore keeps the game running";
}

TEST_F(ErrorReporter, TimeLineMomentsAreNamedByStep) {
  UseRecordingReporter();
  // Type 100000 marks a time line moment: the number is the step (30), and action index 0 is shown
  // as 1.
  g_event.type = 100000;
  g_event.number = 30;
  g_event.action = 0;
  ShowRuntimeError("m", false);
  ASSERT_EQ(Recorder().shown.size(), 1u);
  EXPECT_EQ(Recorder().shown[0], "ERROR in\r\naction number 1\r\nat time step 30\r\nof time line <undefined>:\r\n\r\nm");
}

// Answering Abort requests the abort and terminates the application. Once the abort is underway,
// "second" is neither shown nor recorded as the last error.
TEST_F(ErrorReporter, AbortOrClosingTheWindowEndsTheGameAndLaterReportsAreDropped) {
  UseRecordingReporter();
  Recorder().answer_abort = true;
  g_application.terminated = false;
  ShowRuntimeError("first", false);
  EXPECT_EQ(g_run.pending_room_change, kRoomChangeAbort);
  EXPECT_TRUE(ErrorAbortUnderway());
  EXPECT_TRUE(g_application.terminated);
  ShowRuntimeError("second", false);
  EXPECT_EQ(Recorder().shown.size(), 1u);
  EXPECT_NE(g_errors.last.find("first"), std::string::npos);
}

// A fatal report starts with "FATAL ERROR in", offers no Ignore, and requests the abort even
// though the recorder answers not to abort.
TEST_F(ErrorReporter, FatalReportsOfferNoIgnoreAndAbortWhateverTheAnswer) {
  UseRecordingReporter();
  Recorder().answer_abort = false;
  ShowRuntimeError("boom", true);
  ASSERT_EQ(Recorder().shown.size(), 1u);
  EXPECT_FALSE(Recorder().allowed_ignore[0]);
  EXPECT_EQ(Recorder().shown[0].rfind("FATAL ERROR in\r\n", 0), 0u);
  EXPECT_EQ(g_run.pending_room_change, kRoomChangeAbort);
}

// The leftover text is replaced by the run's first report, and later reports are appended. Each
// entry is written as its text, CR LF, then two empty CR LF lines. ReportError takes the text as
// given, with no event header.
TEST_F(ErrorReporter, LogOnlyKeepsTheGameGoingAndRewritesThenAppends) {
  {
    std::ofstream old(log_path_, std::ios::binary);
    old << "left by an earlier run";
  }
  RErrorSettings settings;
  settings.show_error_messages = false;
  settings.write_error_log = true;
  UseRecordingReporter(settings);
  ReportError("one", false);
  EXPECT_EQ(ReadFile(log_path_), "one\r\n\r\n\r\n");
  ReportError("two", false);
  EXPECT_EQ(ReadFile(log_path_), "one\r\n\r\n\r\ntwo\r\n\r\n\r\n");
  EXPECT_TRUE(Recorder().shown.empty());
  EXPECT_EQ(g_run.pending_room_change, kRoomChangeNone);
  EXPECT_EQ(g_errors.last, "two");
}

// A reset starts a new run of the reporter: the installed output and log
// path stay, the log is rewritten by the run's first report.
TEST_F(ErrorReporter, AResetKeepsTheInstalledOutputAndLogPath) {
  // show_error_messages is left at its default, and "after" being shown proves it is on. The fatal
  // "before" leaves an abort underway. The reset clears it, so "after" is both shown and written
  // as the first entry of a newly rewritten log.
  RErrorSettings settings;
  settings.write_error_log = true;
  UseRecordingReporter(settings);
  ReportError("before", true);
  ResetErrorReporting();
  EXPECT_FALSE(ErrorAbortUnderway());
  ReportError("after", false);
  ASSERT_EQ(Recorder().shown.size(), 2u);
  EXPECT_EQ(Recorder().shown[1], "after");
  EXPECT_EQ(ReadFile(log_path_), "after\r\n\r\n\r\n");
}

// With abort_on_all_errors even a non-fatal report requests the abort, and once it has, "second"
// is neither logged nor recorded.
TEST_F(ErrorReporter, AbortOnAllErrorsEndsAtTheFirstError) {
  RErrorSettings settings;
  settings.show_error_messages = false;
  settings.write_error_log = true;
  settings.abort_on_all_errors = true;
  UseRecordingReporter(settings);
  ReportError("first", false);
  EXPECT_EQ(g_run.pending_room_change, kRoomChangeAbort);
  ReportError("second", false);
  EXPECT_EQ(ReadFile(log_path_), "first\r\n\r\n\r\n");
  EXPECT_EQ(g_errors.last, "first");
}

TEST_F(ErrorReporter, NothingShownOrLoggedStillRecordsTheLastError) {
  RErrorSettings settings;
  settings.show_error_messages = false;
  UseRecordingReporter(settings);
  // The log is removed first so that the existence check below shows this report created no file.
  std::filesystem::remove(log_path_);
  ReportError("quiet", false);
  EXPECT_EQ(g_errors.last, "quiet");
  EXPECT_TRUE(g_errors.occurred);
  EXPECT_FALSE(std::filesystem::exists(log_path_));
}

TEST_F(ErrorReporter, AnUnwritableLogIsIgnored) {
  RErrorSettings settings;
  settings.show_error_messages = false;
  settings.write_error_log = true;
  UseRecordingReporter(settings);
  // The folder does not exist, so the log cannot be opened. The report still completes without
  // throwing and records the last error.
  SetErrorLogPath((log_dir_ / "no_such_folder" / "game_errors.log").string());
  ReportError("still recorded", false);
  EXPECT_EQ(g_errors.last, "still recorded");
}

// When the log is the only place errors go and it cannot be written (here a
// device with no space left), the report reaches standard error instead.
TEST_F(ErrorReporter, ALogThatCannotBeWrittenFallsBackToStandardError) {
  RErrorSettings settings;
  settings.show_error_messages = false;
  settings.write_error_log = true;
  UseRecordingReporter(settings);
  // /dev/full opens but fails every write for lack of space, and the missing folder fails at open,
  // so both kinds of failure are covered. The CR in the report comes out as LF, and one LF ends
  // it.
  for (const std::string& log : {std::string("/dev/full"), (log_dir_ / "no_such_folder" / "game_errors.log").string()}) {
    ResetErrorReporting();
    SetErrorLogPath(log);
    ::testing::internal::CaptureStderr();
    ReportError("lost\rnowhere", false);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "lost\nnowhere\n") << log;
  }
}

// The game's output writes every report it shows, and every fatal one, to
// standard error as LF lines (a code error's CR LF source line included);
// a report the game neither shows nor ends on stays off it.
TEST_F(ErrorReporter, TheGamesOutputWritesShownAndFatalReportsToStandardError) {
  // This is the same source and fault as the first FormatCodeErrorText test. On standard error
  // each CR becomes LF and the shown line's leftover line feed is dropped, so "   \ny = ;" prints
  // as "   y = ;".
  const std::string code_error = FormatCodeErrorText("x = 1;\r\ny = ;", 1, 13, "Unexpected symbol in expression.");
  struct Case {
    bool show, fatal;
    const char* expected;
  } cases[] = {
      {true, false,
       "Error in code at line 2:\n   y = ;\n       ^\nat position 6: Unexpected symbol in expression.\n"},
      {false, true,
       "Error in code at line 2:\n   y = ;\n       ^\nat position 6: Unexpected symbol in expression.\n"},
      {false, false, ""},
  };
  for (const Case& c : cases) {
    ResetErrorReporting();
    RErrorSettings settings;
    settings.show_error_messages = c.show;
    UseRecordingReporter(settings);
    Recorder().answer_abort = false;
    // The current output is copied so that only to_standard_error changes.
    RErrorOutput output = ErrorOutput();
    output.to_standard_error = true;
    SetErrorOutput(output);
    ::testing::internal::CaptureStderr();
    ReportError(code_error, c.fatal);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected) << c.show << c.fatal;
    EXPECT_EQ(Recorder().shown.size(), c.show ? 1u : 0u);
  }
}

TEST_F(ErrorReporter, LogLinesEndInCrLfWhateverTheReportsBreaks) {
  RErrorSettings settings;
  settings.show_error_messages = false;
  settings.write_error_log = true;
  UseRecordingReporter(settings);
  ReportError("a\rb\r\nc", false);
  // A lone CR and a CR LF each become one CR LF, and then the usual two empty lines follow.
  EXPECT_EQ(ReadFile(log_path_), "a\r\nb\r\nc\r\n\r\n\r\n");
}

// Values outside a type's known range give "<unknown>", as do unknown key and mouse numbers. Type
// 3 number 0 has no step word, so its text starts with a space. Trigger 999 gives "<Deleted>", and
// an unknown type, negative included, gives "<Unknown Event>".
TEST(EventName, Texts) {
  const std::tuple<int, int, const char*> cases[] = {
      {0, 0, "Create Event"},
      {1, 0, "Destroy Event"},
      {2, 11, "Alarm Event for alarm 11"},
      {3, 0, " Step Event"},
      {3, 1, "Begin Step Event"},
      {3, 2, "End Step Event"},
      {3, 7, "<unknown> Step Event"},
      {4, -1, "Collision Event with object <undefined>"},
      {5, 65, "Keyboard Event for A-key Key"},
      {5, 48, "Keyboard Event for 0-key Key"},
      {5, 0, "Keyboard Event for <no key> Key"},
      {5, 124, "Keyboard Event for <unknown> Key"},
      {9, 33, "Key Press Event for <Page Up> Key"},
      {10, 100, "Key Release Event for Keypad 4 Key"},
      {10, 123, "Key Release Event for F12 Key"},
      {10, 111, "Key Release Event for Keypad / Key"},
      {6, 12, "Mouse Event for <unknown>"},
      {6, 3, "Mouse Event for No Button"},
      {6, 18, "Mouse Event for Joystick 1 Up"},
      {6, 28, "Mouse Event for Joystick 1 Button 8"},
      {6, 36, "Mouse Event for Joystick 2 Button 1"},
      {6, 34, "Mouse Event for Joystick 2 Down"},
      {6, 58, "Mouse Event for Glob Middle Released"},
      {6, 61, "Mouse Event for Mouse Wheel Down"},
      {7, 9, "Other Event: No More Health"},
      {7, 25, "Other Event: User Defined 15"},
      {7, 30, "Other Event: Close Button"},
      {7, 47, "Other Event: Outside View 7"},
      {7, 50, "Other Event: Boundary View 0"},
      {7, 26, "Other Event: <unknown>"},
      {8, 0, "Draw Event"},
      {11, 999, "Trigger Event: <Deleted>"},
      {100000, 0, "<Unknown Event>"},
      {-1, 0, "<Unknown Event>"},
  };
  // Each mismatch reports the type and number that produced it.
  for (const auto& [type, number, text] : cases) EXPECT_EQ(EventName(type, number), text) << type << "/" << number;
}

}  // namespace
