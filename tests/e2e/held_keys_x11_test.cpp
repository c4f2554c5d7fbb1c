// Keys and mouse buttons held on a real X server, a private Xvfb without a
// window manager, while the game cannot take them: a key or a button is
// pressed after a step has begun to busy itself and released a while later,
// before that step ends; or pressed and released while the game is stopped
// as a stall of the machine stops it. The events then wait in the
// connection to the server and reach the program together, yet the player
// held them for several steps' time: the game must see them held for a step
// before their release, never a press and a release in one step, and two
// keys pressed together must be seen pressed together and released
// together. The game is packed behind the real runner and run as a child
// process.
//
// HELD_KEYS_ROUNDS in the environment sets how many holds each case makes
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

// A game whose window is captioned "Target". `state` is code that sets the
// string s to what the game sees of the inputs watched, three flags each
// (down, pressed, released as 0 or 1), the inputs apart by a space; each
// step in which any flag is set appends s as a line to keys.txt. Any text
// typed makes ready.txt. While busy.txt exists a step takes it away, makes
// started.txt and busies itself until released.txt exists, which it then
// takes away, and appends the line "b". The game ends once stop.txt exists.
GameDesc GameLoggingInput(const std::string& state) {
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(3, 0)->actions.push_back(CodeAction(
      "if (keyboard_string != '') { var r; r = file_text_open_write('ready.txt'); file_text_close(r); "
      "keyboard_string = ''; } "
      "var s; " + state + " "
      "if (string_pos('1', s) > 0) { var f; f = file_text_open_append('keys.txt'); "
      "file_text_write_string(f, s); file_text_writeln(f); file_text_close(f); } "
      "if (file_exists('busy.txt')) { file_delete('busy.txt'); var b; b = file_text_open_write('started.txt'); "
      "file_text_close(b); while (!file_exists('released.txt')) {} file_delete('released.txt'); "
      "b = file_text_open_append('keys.txt'); file_text_write_string(b, 'b'); file_text_writeln(b); "
      "file_text_close(b); } "
      "if (file_exists('stop.txt')) game_end();"));
  return GameInTargetWindow(o, "obj_holder");
}

std::string Flags(const std::string& check, const std::string& input) {
  return "string(" + check + "(" + input + ")) + string(" + check + "_pressed(" + input + ")) + string(" + check +
         "_released(" + input + "))";
}

// Shell lines: once the game window shows, has the keyboard and the pointer,
// and the game has seen a '-' typed, `rounds` holds (the shell lines `hold`,
// after the lines `before` while the game runs) are made through a busy
// step, then as many while the game is stopped; after each the script waits
// (up to two minutes) until the game has logged a step with nothing watched
// down, then asks the game to end.
std::string HoldingScript(int rounds, const std::string& hold, const std::string& before) {
  const std::string n = std::to_string(rounds);
  return "\"$1\" & pid=$!\n"
         "released() { [ -e keys.txt ] || { echo 0; return; }; "
         "tr -d '\\r' < keys.txt | grep -E '^[01 ]+$' | grep -cvE '(^| )1'; }\n"
         "await() { for i in $(seq 1200); do [ $(released) -ge $1 ] && break; sleep 0.1; done; }\n"
         "w=; for i in $(seq 3000); do "
         "w=$(xdotool search --onlyvisible --name '^Target$' 2> /dev/null | head -n 1); "
         "[ -n \"$w\" ] && break; sleep 0.1; done\n"
         "[ -n \"$w\" ] || { echo 'no game window' >&2; kill -KILL $pid; wait $pid; exit 90; }\n"
         "xdotool mousemove --window \"$w\" 40 40 windowfocus --sync \"$w\" 2> /dev/null\n"
         "for i in $(seq 3000); do [ -e ready.txt ] && break; xdotool key minus; sleep 0.1; done\n"
         "[ -e ready.txt ] || { echo 'the game saw no key' >&2; kill -KILL $pid; wait $pid; exit 91; }\n"
         "for r in $(seq " + n + "); do\n  " + before +
         "  : > busy.txt\n"
         "  for i in $(seq 1200); do [ -e started.txt ] && break; sleep 0.1; done\n"
         "  rm -f started.txt\n  " + hold +
         "  : > released.txt\n"
         "  await $r\n"
         "done\n"
         "printf -- '---\\r\\n' >> keys.txt\n"
         "for r in $(seq " + n + "); do\n  " + before +
         "  kill -STOP $pid\n"
         "  until [ \"$(ps -o stat= -p $pid | cut -c1)\" = T ]; do sleep 0.05; done\n  " + hold +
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

  // Runs the game that logs `state_` while the script makes `hold_` (after
  // `before_`) through busy steps, then while the game is stopped; the
  // lines the game logged, those of the two cases apart.
  std::vector<std::vector<std::string>> HoldAndLog() {
    // No auto-repeat unless asked: on a busy machine xdotool can be held
    // between a key's press and its release for longer than the repeat delay.
    const std::string script = HoldingScript(Rounds(), hold_, before_);
    launcher_ = {"/bin/sh", "-c", XvfbScript(script, dir_.string(), "640x480x24", key_repeat_ ? "" : "-r"), "sh"};
    run_timeout_ms_ = 900000;
    const platform::RChildResult r =
        Run(GameLoggingInput(state_),
            {"SDL_VIDEODRIVER=x11", "VANTREL_MESSAGES=", "VANTREL_MAX_STEPS=100000000", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    std::vector<uint8_t> bytes;
    platform::ReadWholeFile((dir_ / "keys.txt").string(), bytes);
    log_.assign(bytes.begin(), bytes.end());
    std::vector<std::vector<std::string>> cases(1);
    size_t start = 0;
    while (start < log_.size()) {
      size_t end = log_.find("\r\n", start);
      if (end == std::string::npos) end = log_.size();
      const std::string line = log_.substr(start, end - start);
      if (line == "---") {
        cases.emplace_back();
      } else {
        cases.back().push_back(line);
      }
      start = end + 2;
    }
    return cases;
  }

  static int Rounds() {
    const char* set = std::getenv("HELD_KEYS_ROUNDS");
    const int n = set != nullptr ? std::atoi(set) : 0;
    return n > 0 ? n : 3;
  }

  static int Count(const std::vector<std::string>& lines, const std::string& line) {
    int n = 0;
    for (const std::string& l : lines) n += l == line;
    return n;
  }

  // Every hold of one input must have been seen as a step where it went down
  // and stayed down ("110"), then a step where it went up ("001"); never a
  // press and a release in one step ("011").
  void ExpectEachHoldSeenHeld(const char* what) {
    const std::vector<std::vector<std::string>> cases = HoldAndLog();
    ASSERT_EQ(cases.size(), 2u) << log_;
    const int rounds = Rounds();
    const char* const kCases[] = {"busy step", "game stopped"};
    for (size_t c = 0; c < 2; ++c) {
      SCOPED_TRACE(kCases[c]);
      const int held = Count(cases[c], "110"), tapped = Count(cases[c], "011");
      EXPECT_EQ(held, rounds) << log_;
      EXPECT_EQ(tapped, 0) << log_;
      EXPECT_EQ(Count(cases[c], "001"), rounds) << log_;
      std::printf("%s, %s: %d held, seen held: %d, seen as taps: %d\n", what, kCases[c], rounds, held, tapped);
    }
  }

  std::string state_, before_, hold_;
  bool key_repeat_ = false;
  std::string log_;
};

// Before key times came from the X server, the press and the release, read
// from the connection in one go, carried one time, and every key held here
// read as a tap: "011", never "110".
TEST_F(HeldKeys, AKeyHeldWhileTheGameCouldNotTakeItIsSeenHeldForAStep) {
  state_ = "s = " + Flags("keyboard_check", "vk_space") + ";";
  hold_ = "xdotool keydown space; sleep 0.5; xdotool keyup space\n";
  ExpectEachHoldSeenHeld("space");
}

// A drag or a charged shot: the left button held a tenth of a second, three
// steps' time, while the game could not take it.
TEST_F(HeldKeys, AButtonHeldWhileTheGameCouldNotTakeItIsSeenHeldForAStep) {
  state_ = "s = " + Flags("mouse_check_button", "mb_left") + ";";
  hold_ = "xdotool mousedown 1; sleep 0.1; xdotool mouseup 1\n";
  ExpectEachHoldSeenHeld("left button");
}

// A and B pressed together and held while space, held before them, is let
// go between their presses (the player lets go of one key as they press two
// others), then released together, all while the game could not take them:
// one step sees all three go down and stay down, the next all three go up.
// Space's release, which waits a step so that space is seen held, holds
// back nothing else: no step sees A without B.
TEST_F(HeldKeys, KeysPressedTogetherAreSeenTogether) {
  state_ = "s = " + Flags("keyboard_check", "vk_space") + " + ' ' + " + Flags("keyboard_check", "ord('A')") +
           " + ' ' + " + Flags("keyboard_check", "ord('B')") + ";";
  hold_ = "xdotool keydown space; sleep 0.2; xdotool keydown a keyup space keydown b; sleep 0.3; xdotool keyup a b\n";
  const std::vector<std::vector<std::string>> cases = HoldAndLog();
  ASSERT_EQ(cases.size(), 2u) << log_;
  const int rounds = Rounds();
  const char* const kCases[] = {"busy step", "game stopped"};
  for (size_t c = 0; c < 2; ++c) {
    SCOPED_TRACE(kCases[c]);
    const int together = Count(cases[c], "110 110 110");
    EXPECT_EQ(together, rounds) << log_;
    EXPECT_EQ(Count(cases[c], "001 001 001"), rounds) << log_;
    const size_t steps = cases[c].size() - size_t(Count(cases[c], "b"));
    EXPECT_EQ(steps, size_t(2 * rounds)) << "a step saw a key without the others\n" << log_;
    std::printf("chord, %s: %d pressed together, seen together: %d, steps logged: %zu\n", kCases[c], rounds,
                together, steps);
  }
}

// Space held a while as the keyboard's auto-repeat sends it again and again,
// then let go during a busy step: the step after it sees space let go (the
// line right after the busy step's "b" is "001"). Its repeats that came in
// with the release are no fresh press, and the release does not wait a step.
TEST_F(HeldKeys, AKeyLetGoWhileRepeatingIsSeenLetGo) {
  state_ = "s = " + Flags("keyboard_check", "vk_space") + ";";
  before_ = "xdotool keydown space; sleep 0.3\n";
  hold_ = "sleep 1; xdotool keyup space\n";
  key_repeat_ = true;
  const std::vector<std::vector<std::string>> cases = HoldAndLog();
  ASSERT_EQ(cases.size(), 2u) << log_;
  const int rounds = Rounds();
  const std::vector<std::string>& busy = cases[0];
  int let_go = 0, late = 0;
  for (size_t i = 0; i + 1 < busy.size(); ++i) {
    if (busy[i] != "b") continue;
    let_go += busy[i + 1] == "001";
    late += busy[i + 1] == "100";
  }
  EXPECT_EQ(let_go, rounds) << log_;
  for (const std::vector<std::string>& lines : cases) {
    EXPECT_EQ(Count(lines, "001"), rounds) << log_;
    EXPECT_EQ(Count(lines, "011"), 0) << log_;
  }
  std::printf("space let go while repeating, busy step: %d, seen let go in the step after: %d, a step late: %d\n",
              rounds, let_go, late);
}

}  // namespace
