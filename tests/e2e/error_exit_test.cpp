// A game that ends because of an error says so where a script can see it:
// packed games run as child processes with an error in their code, and
// their exit status, standard error and error log are checked. One runs on
// a private X server, one points at a display server that does not exist.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "core/world/room.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"
#include "tests/support/x11_screen.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kEnded = "game: the game was ended by an error";

// One instance whose create event runs the code.
GameDesc GameCreating(const std::string& code) {
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(0, 0)->actions.push_back(CodeAction(code));
  GameDesc game;
  game.objects = {{true, "obj_failing", o}};
  auto room = std::make_shared<CRoom>();
  room->instance_records = {{0, 0, 0, 100001, ""}};
  game.rooms = {{true, "rm_only", room}};
  game.last_instance_id = 100001;
  return game;
}

// A run-time error on the second line of code with CR LF line ends.
constexpr const char* kUnknownVariable = "x = 1;\r\ny = no_such_variable;";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The report as plain lines: no carriage return anywhere on standard error.
void ExpectReportOnStandardError(const platform::RChildResult& r) {
  EXPECT_TRUE(ShowedMessage(r, "ERROR in\naction number 1\nof Create Event\nfor object obj_failing:\n\n"
                               "Error in code at line 2:\n   y = no_such_variable;\n"));
  EXPECT_TRUE(ShowedMessage(r, "Unknown variable no_such_variable\n"));
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
}

using ErrorExit = PackedGame;

// The error window is shown (on the offscreen driver, where it closes
// itself as Abort) and the log is written: the status is 1, the report is
// on standard error, and the log's lines all end in CR LF.
TEST_F(ErrorExit, AbortInTheErrorWindowEndsWithStatusOneAndTheReportOnStandardError) {
  GameDesc game = GameCreating(kUnknownVariable);
  game.settings.write_error_log = true;
  const platform::RChildResult r = Run(game, {"VANTREL_MESSAGES="});
  EXPECT_EQ(r.exit_status, 1) << r.err;
  ExpectReportOnStandardError(r);
  EXPECT_TRUE(ShowedMessage(r, kEnded));
  const std::string log = ReadFile(dir_ / "game_errors.log");
  EXPECT_NE(log.find("Error in code at line 2:\r\n   y = no_such_variable;\r\n"), std::string::npos) << log;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i] != '\r') continue;
    ASSERT_TRUE(i + 1 < log.size() && log[i + 1] == '\n') << "bare CR at byte " << i;
  }
}

// Fatal through the game's setting, with no window to show it in: the
// report still reaches standard error.
TEST_F(ErrorExit, FatalErrorWithoutWindowEndsWithStatusOne) {
  GameDesc game = GameCreating(kUnknownVariable);
  game.settings.show_errors = false;
  game.settings.abort_on_errors = true;
  const platform::RChildResult r = Run(game);
  EXPECT_EQ(r.exit_status, 1) << r.err;
  ExpectReportOnStandardError(r);
  EXPECT_TRUE(ShowedMessage(r, kEnded));
}

TEST_F(ErrorExit, CodeThatDoesNotCompileFailsTheStartWithItsReason) {
  const platform::RChildResult r = Run(GameCreating("x = ;"));
  EXPECT_EQ(r.exit_status, 1) << r.err;
  EXPECT_TRUE(ShowedMessage(r, "Error in code at line 1:\n"));
  EXPECT_TRUE(ShowedMessage(r, "game: Failed to compile the actions in the objects."));
}

// SDL would fall back to a screenless driver on its own; the runner
// refuses to play where nobody sees it, and says why, at once.
TEST_F(ErrorExit, ADisplayServerThatDoesNotAnswerEndsTheStart) {
  const platform::RChildResult r =
      Run(GameCreating("x = 1;"), {"DISPLAY=:1999", "SDL_VIDEODRIVER=", "VANTREL_MESSAGES="});
  EXPECT_EQ(r.exit_status, 1) << r.err;
  EXPECT_TRUE(ShowedMessage(r, "game: Cannot open the game window: no display server could be reached (DISPLAY=:1999)"));
}

// On a real display a scripted run that asks for its messages on standard
// error never waits on the error window.
TEST_F(ErrorExit, MessagesOnStandardErrorNeverWaitOnTheErrorWindowOfARealDisplay) {
  if (!MissingXServer().empty()) SKIP_FOR_WANT_OF("Xvfb is needed for the real-display run");
  launcher_ = {"/bin/sh", "-c", XvfbScript("exec \"$1\"", dir_.string()), "sh"};
  GameDesc game = GameCreating(kUnknownVariable);
  const platform::RChildResult r = Run(game, {"SDL_VIDEODRIVER=x11"});
  EXPECT_EQ(r.exit_status, 1) << r.err;
  ExpectReportOnStandardError(r);
  EXPECT_TRUE(ShowedMessage(r, kEnded));
}

// On a real display the error window waits for the player: a key press on
// its default button (Abort) ends the game with status 1.
TEST_F(ErrorExit, APushedAbortOnARealDisplayEndsWithStatusOne) {
  if (!MissingXServer().empty() || FindProgram("xdotool").empty())
    SKIP_FOR_WANT_OF("Xvfb and xdotool are needed to press Abort");
  const std::string press =
      "\"$1\" & pid=$!; "
      "for i in $(seq 3000); do "
      "w=$(xdotool search --onlyvisible --name '^Error Messages$' 2>/dev/null | head -n 1); "
      "[ -n \"$w\" ] && break; sleep 0.1; done; "
      "[ -n \"$w\" ] && xdotool windowfocus --sync \"$w\" key Return || kill $pid; "
      "wait $pid";
  launcher_ = {"/bin/sh", "-c", XvfbScript(press, dir_.string()), "sh"};
  const platform::RChildResult r = Run(GameCreating(kUnknownVariable), {"SDL_VIDEODRIVER=x11", "VANTREL_MESSAGES="});
  EXPECT_EQ(r.exit_status, 1) << r.err;
  ExpectReportOnStandardError(r);
  EXPECT_TRUE(ShowedMessage(r, kEnded));
}

}  // namespace
