// The program's settings as a game reaches them: debug messages, the
// priority, the application's title, the window handle and the clipboard.
#include <sys/resource.h>
#include <unistd.h>

#include "core/loading/application.h"
#include "functions/function_program_settings.h"
#include "platform/text/user_locale.h"
#include "tests/dates/builtin_rows.h"
#include "tests/tools/tool_runs.h"

namespace datestest {
namespace {

// The calling thread's niceness now.
int ThreadNice() { return getpriority(PRIO_PROCESS, id_t(gettid())); }

// Runs a built-in from the program-settings rows through CallBuiltin, so the handler gets the
// arguments padded out to its 16 slots.
RValue Call(const std::string& name, std::vector<RValue> args = {}) {
  return CallBuiltin(ProgramSettingRows(), name, std::move(args));
}

TEST(DebugMessage, EachMessageIsOneLineOnStandardError) {
  const struct {
    RValue value;
    const char* separator;
    const char* line;
  } cases[] = {
      {3.0, ".", "3\n"},
      {-12345678901234.0, ".", "-12345678901234\n"},
      {2.5, ".", "2.50\n"},
      {2.5, ",", "2,50\n"},
      {1.0 / 3, ".", "0.33\n"},
      {12345678901.5, ".", "1.23456789E10\n"},  // more than 10 digits before the point
      {"a text, kept as it is", ",", "a text, kept as it is\n"},
  };
  // Each case sets the decimal separator, then captures standard error around one call: whole
  // reals print bare, other reals with two decimals, a real with more than 10 digits before the
  // point in exponent form, and a text unchanged whatever the separator.
  for (const auto& c : cases) {
    platform::SetUserDecimalSeparator(c.separator);
    testing::internal::CaptureStderr();
    Call("show_debug_message", {c.value});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
  // The separator is left empty again so the last case's comma does not reach later tests.
  platform::SetUserDecimalSeparator("");
}

TEST(ProgramPriority, LevelsLowerTheGameThreadInSteps) {
  // Raising niceness needs no privilege, so this order works for any user.
  const struct {
    double level;
    int nice;
  } steps[] = {{5, 0}, {-4, 0}, {-1, 5}, {-2, 10}, {-3, 19}};
  // Each row is checked on the thread's niceness right after its call: levels 5 and -4 give 0,
  // then -1, -2 and -3 give 5, 10 and 19.
  for (const auto& s : steps) {
    Call("set_program_priority", {s.level});
    EXPECT_EQ(ThreadNice(), s.nice) << s.level;
  }
  // Higher levels need privileges; without them the priority stays.
  Call("set_program_priority", {3.0});
  const int nice = ThreadNice();
  // With privilege level 3 gives -20; without it the 19 from the last step remains.
  EXPECT_TRUE(nice == -20 || nice == 19) << nice;
}

TEST(ApplicationTitle, ATextBecomesTheTitleAndANumberChangesNothing) {
  Call("set_application_title", {"My game"});
  EXPECT_EQ(g_application.title, "My game");
  // The real 12 is no text, so the title from the first call stays.
  Call("set_application_title", {12.0});
  EXPECT_EQ(g_application.title, "My game");
}

TEST(WindowHandle, NoWindowGivesZero) { EXPECT_EQ(Call("window_handle").real, 0); }

class ProgramRun : public toolstest::ToolRun {};

TEST_F(ProgramRun, TheClipboardHoldsTheGamesText) {
  // clipboard_has_text is read before anything is set, so the expected 0 needs an empty clipboard
  // in the child; chr(233) comes out as the single byte 0xE9.
  Write("code.txt",
        "a = clipboard_has_text(); clipboard_set_text(\"caf\" + chr(233) + \" 1\"); "
        "return string(a) + \"|\" + string(clipboard_has_text()) + \"|\" + clipboard_get_text();");
  const platform::RChildResult r = Run({RUN_CODE_EXE, PathOf("code.txt")});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "string \"0|1|caf\xE9 1\"\n");
}

TEST_F(ProgramRun, DebugMessagesReachStandardErrorInOrder) {
  Write("code.txt", "show_debug_message(3); show_debug_message(2.5); show_debug_message(\"done\"); return 0;");
  // The child runs with LC_ALL=C so 2.5 prints with a point; find rather than equality lets other
  // text surround the three messages on standard error.
  const platform::RChildResult r = Run({RUN_CODE_EXE, PathOf("code.txt")}, {"LC_ALL=C"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.err.find("3\n2.50\ndone\n"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace datestest
