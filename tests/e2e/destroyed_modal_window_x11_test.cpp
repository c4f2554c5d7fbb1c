// A box the game waits in, destroyed from outside (another program's
// XDestroyWindow, as `xdotool windowclose` sends) on a real X server, a
// private Xvfb without a window manager: the box closes as its cancel
// (Escape) answer closes it, the game's code goes on with that answer, the
// step loop runs again, and a later destroy of the game window still ends
// the game through its ordinary exit. The games are packed behind the real
// runner and run as child processes; the test skips when the X programs are
// not installed.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"
#include "tests/support/x11_screen.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each box: the caption of its window, the code that shows it and leaves
// the game's answer in `a` (a string), and the answer its cancel gives.
struct Box {
  const char* what;
  const char* caption;
  const char* code;
  const char* answer;
};
const Box kBoxes[] = {
    {"message box", "Box", "message_caption(true, 'Box'); a = string(show_message('Hello'));", "0"},
    {"question", "Box", "message_caption(true, 'Box'); a = string(show_question('Sure?'));", "0"},
    {"get_string", "Box", "message_caption(true, 'Box'); a = get_string('Name?', 'as offered');", "as offered"},
    {"get_integer", "Box", "message_caption(true, 'Box'); a = string(get_integer('Number?', 7.6));", "8"},
    {"show_message_ext", "Box",
     "message_caption(true, 'Box'); a = string(show_message_ext('Pick', 'One', 'Two', 'Three'));", "0"},
    // Escape keeps the new entry with the name typed so far: none.
    {"highscore table", "Top Ten Players",
     "highscore_clear(); highscore_show(100); a = highscore_name(1) + '/' + string(highscore_value(1));", "/100"},
    {"splash window", "Splash",
     "f = file_text_open_write('splash.txt'); file_text_write_string(f, 'Splash'); file_text_close(f);"
     "splash_set_main(0); splash_set_caption('Splash'); splash_show_text('splash.txt', 0); a = 'ended';",
     "ended"},
    {"information window", "Game Information", "show_info(); a = 'closed';", "closed"},
};

// A game whose window is captioned "Target": its first step shows the box,
// writes the answer to answer.txt, and three steps later writes
// went_on.txt. Escape and the close button are left to the game, which
// ignores them.
GameDesc GameWithBox(const std::string& code) {
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(0, 0)->actions.push_back(CodeAction("shown = false; after = -1;"));
  o->GetOrAddEvent(3, 0)->actions.push_back(CodeAction(
      "var f, a;"
      "if (!shown) { shown = true; " + code +
      "  f = file_text_open_write('answer.txt'); file_text_write_string(f, a); file_text_close(f); after = 0; }"
      "else if (after >= 0) { after += 1;"
      "  if (after == 3) { f = file_text_open_write('went_on.txt'); file_text_close(f); } }"));
  return GameInTargetWindow(o, "obj_runner");
}

// Shell lines that wait (up to 5 minutes) until a visible window of that exact
// name exists and leave its id in $w; the game ($pid) is ended and the
// script fails when none comes.
std::string WaitForWindow(const std::string& name) {
  return "w=; for i in $(seq 3000); do "
         "w=$(xdotool search --onlyvisible --name '^" + name + "$' 2> /dev/null | head -n 1); "
         "[ -n \"$w\" ] && break; sleep 0.1; done\n"
         "[ -n \"$w\" ] || { echo 'no window " + name + "' >&2; kill -KILL $pid; wait $pid; exit 90; }\n";
}

// Destroys the box, waits (up to 5 minutes) until the game has gone on, then
// destroys the game window and waits (up to 5 minutes) for the game to end.
std::string DestroyBoxThenGame(const std::string& caption) {
  return "\"$1\" & pid=$!\n"
         "running() { s=$(ps -o stat= -p $pid 2> /dev/null); [ -n \"$s\" ] && [ \"${s#Z}\" = \"$s\" ]; }\n" +
         WaitForWindow(caption) +
         "xdotool windowclose \"$w\" 2> /dev/null\n"
         "for i in $(seq 3000); do [ -e went_on.txt ] && break; running || break; sleep 0.1; done\n"
         "[ -e went_on.txt ] || { echo 'the game did not go on after its box was destroyed' >&2; "
         "kill -KILL $pid; wait $pid; exit 91; }\n" +
         WaitForWindow("Target") +
         "xdotool windowclose \"$w\" 2> /dev/null\n"
         "for i in $(seq 3000); do running || break; sleep 0.1; done\n"
         "running && { echo 'still running 5 minutes after the game window was destroyed' >&2; kill -KILL $pid; }\n"
         "wait $pid\n";
}

class DestroyedBox : public PackedGame {
 protected:
  void SetUp() override {
    PackedGame::SetUp();
    if (!MissingXServer().empty() || FindProgram("xdotool").empty())
      SKIP_FOR_WANT_OF("Xvfb and xdotool are needed for windows on a real X server");
  }
};

// Before the boxes watched for their destroy, the game waited in each of
// them for ever; after the highscore table or the splash window the game
// window's destroy then ended the game by force (status 143), its
// temporary folder left behind.
TEST_F(DestroyedBox, ClosesAsCancelledAndTheGameGoesOnToItsOrdinaryExit) {
  run_timeout_ms_ = 900000;
  for (const Box& box : kBoxes) {
    SCOPED_TRACE(box.what);
    for (const char* file : {"answer.txt", "went_on.txt"}) fs::remove(dir_ / file);
    launcher_ = {"/bin/sh", "-c", XvfbScript(DestroyBoxThenGame(box.caption), dir_.string()), "sh"};
    // The leak check at exit takes seconds on a busy machine; it is not what
    // this looks at.
    const platform::RChildResult r =
        Run(GameWithBox(box.code), {"SDL_VIDEODRIVER=x11", "VANTREL_MESSAGES=", "VANTREL_MAX_STEPS=1000000",
                                    "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_EQ(ReadFile(dir_ / "answer.txt"), box.answer) << r.err;
    EXPECT_TRUE(TempLeftovers().empty()) << "the ordinary exit removes the temporary folder";
    // The requests still made about the dead windows fail, as expected:
    // nothing of it reaches the player's terminal.
    EXPECT_EQ(r.err.find("X error"), std::string::npos) << r.err;
  }
}

}  // namespace
