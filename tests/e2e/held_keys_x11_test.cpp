// Keys held on a real X server, a private Xvfb without a window manager,
// while the game cannot take them: space is pressed after a step has begun
// to busy itself and released half a second later, before that step ends; or
// pressed and released while the game is stopped as a stall of the machine
// stops it. Both events then wait in the connection to the server and reach
// the program together, yet the player held the key for many steps' time:
// the game must see it held (keyboard_check) for a step before its release,
// never a press and a release in one step. The game is packed behind the
// real runner and run as a child process.
//
// HELD_KEYS_ROUNDS in the environment sets how many keys each case holds
// (3 by default); scripts/held_keys_rig.sh runs it with more.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "platform/files/file_ops.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"
#include "tests/support/x11_screen.h"

namespace {

// A game whose window is captioned "Target". Each step that space is down,
// pressed or released logs one line to keys.txt: keyboard_check,
// keyboard_check_pressed and keyboard_check_released of space, as 0 or 1.
// Any text typed makes ready.txt. While busy.txt exists a step takes it away,
// makes started.txt and busies itself until released.txt exists, which it
// then takes away. The game ends once stop.txt exists.
GameDesc GameLoggingSpace() {
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(3, 0)->actions.push_back(CodeAction(
      "if (keyboard_string != '') { var r; r = file_text_open_write('ready.txt'); file_text_close(r); "
      "keyboard_string = ''; } "
      "var d, p, u; d = keyboard_check(vk_space); p = keyboard_check_pressed(vk_space); "
      "u = keyboard_check_released(vk_space); "
      "if (d || p || u) { var f; f = file_text_open_append('keys.txt'); "
      "file_text_write_string(f, string(d) + string(p) + string(u)); file_text_writeln(f); file_text_close(f); } "
      "if (file_exists('busy.txt')) { file_delete('busy.txt'); var s; s = file_text_open_write('started.txt'); "
      "file_text_close(s); while (!file_exists('released.txt')) {} file_delete('released.txt'); } "
      "if (file_exists('stop.txt')) game_end();"));
  return GameInTargetWindow(o, "obj_holder");
}

// Shell lines that hold space for half a second.
const char* const kHoldSpace = "xdotool keydown space; sleep 0.5; xdotool keyup space\n";

// Shell lines: once the game window shows, has the keyboard and the game has
// seen a '-' typed, `rounds` keys are held through a busy step, then as many
// while the game is stopped; after each the script waits (up to two minutes)
// until the game has logged the key's release, then asks the game to end.
std::string HoldingScript(int rounds) {
  const std::string n = std::to_string(rounds);
  return "\"$1\" & pid=$!\n"
         "released() { [ -e keys.txt ] || { echo 0; return; }; tr -d '\\r' < keys.txt | grep -c '1$'; }\n"
         "await() { for i in $(seq 1200); do [ $(released) -ge $1 ] && break; sleep 0.1; done; }\n"
         "w=; for i in $(seq 3000); do "
         "w=$(xdotool search --onlyvisible --name '^Target$' 2> /dev/null | head -n 1); "
         "[ -n \"$w\" ] && break; sleep 0.1; done\n"
         "[ -n \"$w\" ] || { echo 'no game window' >&2; kill -KILL $pid; wait $pid; exit 90; }\n"
         "xdotool mousemove 0 0 windowfocus --sync \"$w\" 2> /dev/null\n"
         "for i in $(seq 3000); do [ -e ready.txt ] && break; xdotool key minus; sleep 0.1; done\n"
         "[ -e ready.txt ] || { echo 'the game saw no key' >&2; kill -KILL $pid; wait $pid; exit 91; }\n"
         "for r in $(seq " + n + "); do\n"
         "  : > busy.txt\n"
         "  for i in $(seq 1200); do [ -e started.txt ] && break; sleep 0.1; done\n"
         "  rm -f started.txt\n  " + kHoldSpace +
         "  : > released.txt\n"
         "  await $r\n"
         "done\n"
         "printf -- '---\\r\\n' >> keys.txt\n"
         "for r in $(seq " + n + "); do\n"
         "  kill -STOP $pid\n"
         "  until [ \"$(ps -o stat= -p $pid | cut -c1)\" = T ]; do sleep 0.05; done\n  " + kHoldSpace +
         "  kill -CONT $pid\n"
         "  await $(( r + " + n + " ))\n"
         "done\n"
         ": > stop.txt; wait $pid\n";
}

class HeldKeys : public PackedGame {
 protected:
  void SetUp() override {
    PackedGame::SetUp();
    if (!MissingXServer().empty() || FindProgram("xdotool").empty())
      SKIP_FOR_WANT_OF("Xvfb and xdotool are needed for a window on a real X server");
  }
};

// How the steps the game logged saw space: "110" a step where it went down
// (held), "011" one where it went down and up (a tap), "001" its release;
// the keys held through busy steps, then (after the script's "---") those
// held while the game was stopped.
struct SeenSteps {
  int held = 0, tapped = 0, released = 0;
};

std::vector<SeenSteps> CountSteps(const std::string& log) {
  std::vector<SeenSteps> seen(1);
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find("\r\n", start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    if (line == "---") seen.emplace_back();
    seen.back().held += line == "110";
    seen.back().tapped += line == "011";
    seen.back().released += line == "001";
    start = end + 2;
  }
  return seen;
}

int Rounds() {
  const char* set = std::getenv("HELD_KEYS_ROUNDS");
  const int n = set != nullptr ? std::atoi(set) : 0;
  return n > 0 ? n : 3;
}

// Before key times came from the X server, the press and the release, read
// from the connection in one go, carried one time, and every key held here
// read as a tap: "011", never "110".
TEST_F(HeldKeys, AKeyHeldWhileTheGameCouldNotTakeItIsSeenHeldForAStep) {
  const int rounds = Rounds();
  // No auto-repeat: on a busy machine xdotool can be held between a key's
  // press and its release for longer than the repeat delay.
  launcher_ = {"/bin/sh", "-c", XvfbScript(HoldingScript(rounds), dir_.string(), "640x480x24", "-r"), "sh"};
  run_timeout_ms_ = 900000;
  const platform::RChildResult r = Run(GameLoggingSpace(), {"SDL_VIDEODRIVER=x11", "VANTREL_MESSAGES=",
                                                            "VANTREL_MAX_STEPS=100000000",
                                                            "ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  std::vector<uint8_t> bytes;
  platform::ReadWholeFile((dir_ / "keys.txt").string(), bytes);
  const std::string log(bytes.begin(), bytes.end());
  const std::vector<SeenSteps> seen = CountSteps(log);
  ASSERT_EQ(seen.size(), 2u) << log;
  const char* const kCases[] = {"busy step", "game stopped"};
  for (size_t c = 0; c < 2; ++c) {
    SCOPED_TRACE(kCases[c]);
    EXPECT_EQ(seen[c].held, rounds) << log;
    EXPECT_EQ(seen[c].tapped, 0) << log;
    EXPECT_EQ(seen[c].released, rounds) << log;
    std::printf("%s: %d keys held, seen held: %d, seen as taps: %d\n", kCases[c], rounds, seen[c].held,
                seen[c].tapped);
  }
}

}  // namespace
