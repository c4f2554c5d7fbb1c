// Keys typed fast on a real X server, a private Xvfb without a window
// manager: thousands of letters and digits sent as fast as xdotool sends
// them (a thousand or more a second, beyond a key-repeat or a fast typist),
// while the game runs and while it stands still as in a stall of the
// machine, all reach the game's keyboard_string, in order, spread over the
// steps rather than cut by the string's limit; and a key typed again
// behind its own release, held back a step as a key held, reaches it in its
// place among the keys typed after it. The game is packed behind
// the real runner and run as a child process; the test skips when the X
// programs are not installed.
#include <algorithm>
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

// A game whose window is captioned "Target" and that, every step, appends
// what was typed since the last step to keys.txt as one line and clears it.
// While busy.txt exists a step takes it away, makes started.txt and busies
// itself until released.txt exists, which it then takes away. The game ends
// once the file stop.txt exists.
GameDesc GameLoggingTypedText() {
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(3, 0)->actions.push_back(CodeAction(
      "if (keyboard_string != '') { var f; f = file_text_open_append('keys.txt'); "
      "file_text_write_string(f, keyboard_string); file_text_writeln(f); file_text_close(f); "
      "keyboard_string = ''; } "
      "if (file_exists('busy.txt')) { file_delete('busy.txt'); var b; b = file_text_open_write('started.txt'); "
      "file_text_close(b); while (!file_exists('released.txt')) {} file_delete('released.txt'); } "
      "if (file_exists('stop.txt')) game_end();"));
  return GameInTargetWindow(o, "obj_typist");
}

// The characters sent: a to z and 0 to 9 over and over.
std::string KeysToSend(int count) {
  static constexpr char kKeys[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string keys;
  for (int i = 0; i < count; ++i) keys += kKeys[i % (sizeof kKeys - 1)];
  return keys;
}

// Shell lines that type `keys` with xdotool's shortest pause, in batches of
// 2,000 keys (its command line holds no more).
std::string TypeKeys(const std::string& keys) {
  std::string lines;
  for (size_t at = 0; at < keys.size(); at += 2000) {
    lines += "xdotool key --delay 0";
    for (size_t i = at; i < keys.size() && i < at + 2000; ++i) lines += std::string(" ") + keys[i];
    lines += "\n";
  }
  return lines;
}

// Shell lines: start the game, and once its window shows and has the
// keyboard, type '-' until the game has seen one (so no key goes out before
// the game reads them). await N then waits until the game has written N
// characters other than '-' (up to two minutes: a slow machine still gets
// there).
std::string ReadyToTypeScript() {
  return "\"$1\" & pid=$!\n"
         "typed() { tr -d -- '-\\r\\n' < keys.txt | wc -c; }\n"
         "await() { for i in $(seq 1200); do [ $(typed) -ge $1 ] && break; sleep 0.1; done; }\n"
         "w=; for i in $(seq 3000); do "
         "w=$(xdotool search --onlyvisible --name '^Target$' 2> /dev/null | head -n 1); "
         "[ -n \"$w\" ] && break; sleep 0.1; done\n"
         "[ -n \"$w\" ] || { echo 'no game window' >&2; kill -KILL $pid; wait $pid; exit 90; }\n"
         "xdotool mousemove 0 0 windowfocus --sync \"$w\" 2> /dev/null\n"
         "for i in $(seq 3000); do [ -e keys.txt ] && break; xdotool key minus; sleep 0.1; done\n"
         "[ -e keys.txt ] || { echo 'the game saw no key' >&2; kill -KILL $pid; wait $pid; exit 91; }\n";
}

// Shell lines: once ready to type, `steady` is typed while the game runs,
// then `stalled` while the game is stopped (as a stall of the machine stops
// it), which then goes on. After each, the script waits until the game has
// written as many characters as were sent and asks the game to end. Prints
// "sent N in M ms" for the keys typed while the game ran.
std::string TypingScript(const std::string& steady, const std::string& stalled) {
  const std::string all = std::to_string(steady.size() + stalled.size());
  return ReadyToTypeScript() +
         "start=$(date +%s%N)\n" +
         TypeKeys(steady) +
         "echo \"sent " + std::to_string(steady.size()) + " in $(( ($(date +%s%N) - start) / 1000000 )) ms\"\n"
         "await " + std::to_string(steady.size()) + "\n"
         "kill -STOP $pid\n"
         "until [ \"$(ps -o stat= -p $pid | cut -c1)\" = T ]; do sleep 0.05; done\n" +
         TypeKeys(stalled) +
         "kill -CONT $pid\n"
         "await " + all + "\n"
         ": > stop.txt; wait $pid\n";
}

class TypedKeys : public PackedGame {
 protected:
  void SetUp() override {
    PackedGame::SetUp();
    if (!MissingXServer().empty() || FindProgram("xdotool").empty())
      SKIP_FOR_WANT_OF("Xvfb and xdotool are needed for a window on a real X server");
  }
};

// What the game logged: the characters typed after the warm-up's '-', and
// the most that one step took.
struct Received {
  std::string typed;
  size_t most_in_a_step = 0;
};

Received ReadTypedKeys(const std::string& log) {
  Received got;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find("\r\n", start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    got.typed += line;
    got.most_in_a_step = std::max(got.most_in_a_step, line.size());
    start = end + 2;
  }
  got.typed.erase(0, got.typed.find_first_not_of('-'));
  return got;
}

// Before the step loop left what came beyond one step's keys in the queue,
// the first pass after the stall took every key typed meanwhile into one
// step, and keyboard_string kept the last 1,025 of the 2,000.
TEST_F(TypedKeys, EveryKeyTypedAtAThousandASecondReachesTheGameInOrder) {
  const std::string keys = KeysToSend(6000);
  const std::string steady = keys.substr(0, 4000), stalled = keys.substr(4000);
  // No auto-repeat: on a busy machine xdotool can be held between a key's
  // press and its release for longer than the repeat delay.
  launcher_ = {"/bin/sh", "-c", XvfbScript(TypingScript(steady, stalled), dir_.string(), "640x480x24", "-r"), "sh"};
  run_timeout_ms_ = 900000;
  const platform::RChildResult r = Run(GameLoggingTypedText(), {"SDL_VIDEODRIVER=x11", "VANTREL_MESSAGES=",
                                                                "VANTREL_MAX_STEPS=100000000",
                                                                "ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  const Received got = ReadTypedKeys(ReadFile(dir_ / "keys.txt"));
  EXPECT_EQ(got.typed.size(), keys.size()) << r.out << "at most " << got.most_in_a_step << " in a step";
  const size_t first = size_t(std::mismatch(keys.begin(), keys.end(), got.typed.begin(), got.typed.end()).first -
                              keys.begin());
  EXPECT_TRUE(got.typed == keys) << "the keys arrived changed or out of order from key " << first << ": sent "
                                 << keys.substr(first, 40) << ", got " << got.typed.substr(first, 40);
  RecordProperty("sent", r.out);
  RecordProperty("most_in_a_step", std::to_string(got.most_in_a_step));
}

// During a busy step A is held a tenth of a second, let go, and B, A and C
// are typed: A's release waits a step so that the game sees A held, and A's
// second press waits behind it. C, typed after that press, must wait too:
// before it did, keyboard_string read "abc", then "a".
TEST_F(TypedKeys, AKeyTypedAgainBehindItsHeldReleaseKeepsItsPlace) {
  const std::string script = ReadyToTypeScript() +
                             ": > busy.txt\n"
                             "for i in $(seq 1200); do [ -e started.txt ] && break; sleep 0.1; done\n"
                             "xdotool keydown a; sleep 0.1; xdotool keyup a key b a c\n"
                             ": > released.txt\n"
                             "await 4\n"
                             ": > stop.txt; wait $pid\n";
  launcher_ = {"/bin/sh", "-c", XvfbScript(script, dir_.string(), "640x480x24", "-r"), "sh"};
  run_timeout_ms_ = 900000;
  const platform::RChildResult r = Run(GameLoggingTypedText(), {"SDL_VIDEODRIVER=x11", "VANTREL_MESSAGES=",
                                                                "VANTREL_MAX_STEPS=100000000",
                                                                "ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  const std::string log = ReadFile(dir_ / "keys.txt");
  EXPECT_EQ(ReadTypedKeys(log).typed, "abac") << log;
}

}  // namespace
