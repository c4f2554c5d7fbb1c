// A game window destroyed from outside (another program's XDestroyWindow, as
// `xdotool windowclose` sends) on a real X server, a private Xvfb: the game
// ends through its ordinary exit, status 0 and its temporary folder removed,
// with or without a menu open, while it switches full screen, run after
// run, and nothing about the lost window is written on standard error. The games are packed behind
// the real runner and run as child processes; the test skips when the X
// programs are not installed.
#include <filesystem>
#include <string>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"
#include "tests/support/x11_screen.h"

namespace {

namespace fs = std::filesystem;

// Games a destroy may meet: one that only runs its steps, one that waits in
// a menu it opened, one that waits in a message box, one that switches full
// screen on and off every step. A destroy meets the switch only now and then
// (before the fix, one run in six or so waited for ever): that case runs
// more often, its destroy coming at times spread over two seconds.
struct Case {
  const char* what;
  const char* step;
  int runs;
};
const Case kCases[] = {
    {"running", "", 5},
    {"menu open", "if (!opened) { opened = true; show_menu('One|Two|Three', -1); }", 5},
    {"message box open", "if (!opened) { opened = true; show_message('Waiting'); }", 5},
    {"switching full screen", "window_set_fullscreen(!window_get_fullscreen());", 24},
};

// A game whose window is captioned "Target" and that never ends by itself:
// the close button and Escape are left to the game, which ignores them.
GameDesc GameThatRuns(const std::string& step) {
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(0, 0)->actions.push_back(CodeAction("opened = false;"));
  if (!step.empty()) o->GetOrAddEvent(3, 0)->actions.push_back(CodeAction(step));
  return GameInTargetWindow(o, "obj_runner");
}

// Starts the game `runs` times on one private X server; each time, once the
// game window shows and a moment later (so a menu or box the game opens is
// up; 0.2 to 2 seconds, a different time each run), destroys it from outside
// and waits for the game to end. A game still running once it has spent 20
// seconds of processor time since the destroy (a loop that waits for ever),
// or after five minutes (one that sleeps), is hung and killed.
// Prints one line "status N" per run (KILLED when it had to be killed); the
// script fails on the first run that did not end with status 0.
std::string DestroyScript(int runs) {
  return "running() { s=$(ps -o stat= -p $pid 2> /dev/null); [ -n \"$s\" ] && [ \"${s#Z}\" = \"$s\" ]; }\n"
         "cpu() { ps -o times= -p $pid 2> /dev/null | tr -d ' '; }\n"
         "for run in $(seq " + std::to_string(runs) + "); do\n"
         "  \"$1\" & pid=$!\n"
         "  w=; for i in $(seq 3000); do\n"
         "    w=$(xdotool search --onlyvisible --name '^Target$' 2> /dev/null | head -n 1)\n"
         "    [ -n \"$w\" ] && break; sleep 0.1\n"
         "  done\n"
         "  [ -n \"$w\" ] || { echo 'no game window' >&2; kill -KILL $pid; wait $pid; exit 90; }\n"
         "  d=$(( (run * 37) % 180 + 20 )); sleep $((d / 100)).$((d % 100 / 10))$((d % 10))\n"
         "  xdotool windowclose \"$w\" 2> /dev/null\n"
         "  spent=$(cpu)\n"
         "  for i in $(seq 6000); do\n"
         "    running || break\n"
         "    now=$(cpu); [ -n \"$now\" ] && [ -n \"$spent\" ] && [ $((now - spent)) -ge 20 ] && break\n"
         "    sleep 0.05\n"
         "  done\n"
         "  running && { echo \"run $run: still running after its window was destroyed $((d * 10)) ms after it showed\" >&2; kill -KILL $pid; }\n"
         "  wait $pid; status=$?\n"
         "  echo \"status $status\"\n"
         "  [ $status -eq 0 ] || { echo \"run $run ended with status $status\" >&2; exit $status; }\n"
         "done\n";
}

class DestroyedGameWindow : public PackedGame {
 protected:
  void SetUp() override {
    PackedGame::SetUp();
    if (!MissingXServer().empty() || FindProgram("xdotool").empty())
      SKIP_FOR_WANT_OF("Xvfb and xdotool are needed for a window on a real X server");
  }
};

// Before the game's exit took the destroy into account, a run ended with a
// segmentation fault (139) in about half of the runs, and ran on without a
// window in the others; five runs of each case see either.
TEST_F(DestroyedGameWindow, EndsTheGameThroughItsOrdinaryExitEveryTime) {
  run_timeout_ms_ = 900000;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    launcher_ = {"/bin/sh", "-c", XvfbScript(DestroyScript(c.runs), dir_.string()), "sh"};
    // The leak check at exit takes seconds on a busy machine; it is not what
    // this looks at.
    const platform::RChildResult r =
        Run(GameThatRuns(c.step), {"SDL_VIDEODRIVER=x11", "VANTREL_MESSAGES=", "VANTREL_MAX_STEPS=1000000",
                                   "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    std::string all_zero;
    for (int i = 0; i < c.runs; ++i) all_zero += "status 0\n";
    EXPECT_EQ(r.out, all_zero) << r.err;
    EXPECT_EQ(r.err.find("X error"), std::string::npos) << r.err;
    EXPECT_TRUE(TempLeftovers().empty()) << "the ordinary exit removes the temporary folder";
  }
}

}  // namespace
