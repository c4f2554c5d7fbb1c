// An end forced on a packed game run as a child process: the grace after a
// request spent (a Game End event that never ends), or the request made a
// second time while the exit runs. The program says in one line why it was
// ended, leaves every file the game was writing as it stood at the end of
// the last whole step (or before the game opened it), removes the included
// files marked for removal and its temporary folder, and ends by the signal.
// A single request, the terminal closed among them, ends the game through
// its ordinary exit.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One instance that opens out.txt for writing, writes to it and leaves it
// open in its create event; its step event says it is ready (ready.txt: the
// game has started and a step begun, so what the start wrote is whole), then
// runs `after`; its Game End event runs `at_end`. Two included files are
// unpacked at start: one into the temporary folder, one beside the game,
// removed at the end.
GameDesc GameWritingThen(const std::string& after, const std::string& at_end) {
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(0, 0)->actions.push_back(
      CodeAction("out = file_text_open_write('out.txt'); file_text_write_string(out, 'kept');"));
  o->GetOrAddEvent(3, 0)->actions.push_back(
      CodeAction("var f; f = file_text_open_write('ready.txt'); file_text_close(f);" + after));
  if (!at_end.empty()) o->GetOrAddEvent(7, 3)->actions.push_back(CodeAction(at_end));
  GameDesc game = GameInTargetWindow(o, "obj_writer");
  game.included_files = {MakeIncludedFile("unpacked.bin", "in the temporary folder", 1),
                         MakeIncludedFile("music.mid", "removed at the end", 2, /*remove_at_end=*/true)};
  return game;
}

// Starts the game through a small waiter that says on standard error how it
// ended ("ended by signal N" or "exited N": a shell's status of 128 + N
// cannot tell them apart), waits until the game is ready, sends `signals`
// (a shell command list using $pid), and waits for it; one still running
// after five minutes is hung and killed. The script's status is the game's.
std::vector<std::string> Launcher(const std::string& signals) {
  return {"/bin/sh", "-c",
          "perl -e '$p = fork; if (!$p) { exec @ARGV; exit 127 }\n"
          "  open(my $f, \">\", \"game.pid\"); print $f $p; close $f; waitpid($p, 0); my $s = $?;\n"
          "  print STDERR ($s & 127 ? \"ended by signal \" . ($s & 127) : \"exited \" . ($s >> 8)), \"\\n\";\n"
          "  exit($s & 127 ? 128 + ($s & 127) : $s >> 8)' \"$1\" & waiter=$!\n"
          "for i in $(seq 3000); do [ -s game.pid ] && [ -e ready.txt ] && break; sleep 0.1; done\n"
          "pid=$(cat game.pid)\n" +
              signals +
              "\n"
              "for i in $(seq 3000); do kill -0 $waiter 2> /dev/null || break; sleep 0.1; done\n"
              "kill -0 $waiter 2> /dev/null && { echo 'still running' >&2; kill -KILL $pid; }\n"
              "wait $waiter\n",
          "sh"};
}

// Waits until the game has taken the signal `sig` it was sent (it is no
// longer pending for the process): two signals of one kind sent before the
// first is taken are one signal, so on a busy machine "0 s apart" could
// otherwise be a single request.
std::string RequestTaken(int sig) {
  return "for i in $(seq 30000); do\n"
         "  p=$(awk '/^ShdPnd/{print $2}' /proc/$pid/status 2> /dev/null)\n"
         "  [ -z \"$p\" ] || [ $((0x$p & " + std::to_string(1u << (sig - 1)) + ")) -eq 0 ] && break\n"
         "  sleep 0.01\n"
         "done\n";
}

class ForcedEnd : public PackedGame {
 protected:
  // What every forced end leaves, whatever forced it.
  void ExpectLeftAsTheExitWould(const platform::RChildResult& r) {
    EXPECT_EQ(r.exit_status, 128 + 15) << r.err;
    EXPECT_NE(r.err.find("ended by signal 15\n"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(dir_ / "out.txt"), "kept") << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "music.mid"));
    EXPECT_TRUE(TempLeftovers().empty()) << "the forced end removes the temporary folder";
  }
};

// A second SIGTERM while the first one's exit runs ends the game at once,
// by the second request's path (its own line), however soon it follows;
// the grace would end it too, but with another line.
TEST_F(ForcedEnd, ASecondRequestEndsTheGameAtOnceAndLeavesNoTemporaryFolder) {
  for (const char* apart : {"0", "0.05", "0.2"}) {
    SCOPED_TRACE(std::string("seconds apart: ") + apart);
    for (const char* left : {"ready.txt", "out.txt", "game.pid"}) fs::remove(dir_ / left);
    launcher_ = Launcher("kill -TERM $pid\n" + RequestTaken(SIGTERM) + "sleep " + apart + "; kill -TERM $pid");
    const platform::RChildResult r =
        Run(GameWritingThen("while (true) {}", ""), {"VANTREL_MAX_STEPS=", "ASAN_OPTIONS=detect_leaks=0"});
    ExpectLeftAsTheExitWould(r);
    EXPECT_NE(r.err.find("game: asked a second time to end; the game was ended by force\n"), std::string::npos)
        << r.err;
  }
}

// A Game End event that never ends: once the grace (made short here) is
// spent, the end is forced, and the line says so.
TEST_F(ForcedEnd, AnExitThatOutlastsTheGraceIsForcedAndLeavesNoTemporaryFolder) {
  launcher_ = Launcher("kill -TERM $pid");
  const platform::RChildResult r = Run(GameWritingThen("", "while (true) {}"),
                                       {"VANTREL_MAX_STEPS=", "VANTREL_GRACE_MS=500", "ASAN_OPTIONS=detect_leaks=0"});
  ExpectLeftAsTheExitWould(r);
  EXPECT_NE(r.err.find("game: the game did not end within 0.5 seconds of being asked to; it was ended by force\n"),
            std::string::npos)
      << r.err;
}

// A game that rewrites every.txt whole in each step, and writes a line a
// step to keep.txt (opened for writing at the start) and to log.txt (opened
// for appending). Its third step rewrites every.txt whole once more, says it
// is ready, and then tears everything: it opens every.txt again and two new
// files, writes to all five and never ends. The writes come in many calls,
// each its own write to the file, as a forced end would find them.
GameDesc GameTearingItsFiles() {
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(0, 0)->actions.push_back(
      CodeAction("keep = file_text_open_write('keep.txt'); app = file_text_open_append('log.txt'); n = 0;"));
  o->GetOrAddEvent(3, 0)->actions.push_back(CodeAction(
      "var f, g, h, i; n += 1;"
      "f = file_text_open_write('every.txt');"
      "for (i = 0; i < 2000; i += 1) file_text_write_string(f, 'piece ');"
      "file_text_write_string(f, 'END ' + string(n)); file_text_close(f);"
      "file_text_write_string(keep, 'step ' + string(n)); file_text_writeln(keep);"
      "file_text_write_string(app, 'step ' + string(n)); file_text_writeln(app);"
      "if (n == 3) {"
      "  f = file_text_open_write('ready.txt'); file_text_close(f);"
      "  f = file_text_open_write('every.txt'); g = file_text_open_write('fresh.txt');"
      "  h = file_text_open_append('fresh_log.txt');"
      "  for (i = 0; i < 20000; i += 1) {"
      "    file_text_write_string(f, 'torn '); file_text_write_string(keep, 'torn ');"
      "    file_text_write_string(app, 'torn '); file_text_write_string(g, 'torn ');"
      "    file_text_write_string(h, 'torn ');"
      "  }"
      "  while (true) {}"
      "}"));
  return GameInTargetWindow(o, "obj_writer");
}

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Whether the file holds exactly `expected`; a failure shows its size and
// its end, not the whole of a large file.
::testing::AssertionResult Holds(const fs::path& path, const std::string& expected) {
  const std::string text = ReadText(path);
  if (text == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path.filename() << " holds " << text.size() << " bytes ending \""
                                       << text.substr(text.size() - std::min<size_t>(text.size(), 40)) << "\"; "
                                       << expected.size() << " bytes ending \""
                                       << expected.substr(expected.size() - std::min<size_t>(expected.size(), 40))
                                       << "\" expected";
}

// A forced end in the middle of a step's writes, however it comes: each file
// stands as at the end of the last whole step, or as the last close left it,
// or as before the game opened it; no partial file is left beside them.
TEST_F(ForcedEnd, LeavesEveryFileAsAtTheEndOfTheLastWholeStep) {
  struct Case {
    const char* what;
    std::string signals;
    const char* grace_ms;
    int status;
  } const cases[] = {
      {"a second SIGTERM", "kill -TERM $pid\n" + RequestTaken(SIGTERM) + "sleep 0.05; kill -TERM $pid", "", 143},
      {"a second SIGHUP", "kill -HUP $pid\n" + RequestTaken(SIGHUP) + "sleep 0.05; kill -HUP $pid", "", 129},
      {"the grace spent", "kill -TERM $pid", "500", 143},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* left : {"ready.txt", "game.pid", "every.txt", "keep.txt", "fresh.txt", "fresh_log.txt"})
      fs::remove(dir_ / left);
    std::ofstream(dir_ / "log.txt", std::ios::binary) << "old\r\n";
    launcher_ = Launcher(c.signals);
    const platform::RChildResult r = Run(GameTearingItsFiles(), {"VANTREL_MAX_STEPS=", std::string("VANTREL_GRACE_MS=") + c.grace_ms,
                                                                  "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.exit_status, c.status) << r.err;
    EXPECT_NE(r.err.find("ended by signal " + std::to_string(c.status - 128) + "\n"), std::string::npos) << r.err;
    EXPECT_TRUE(Holds(dir_ / "every.txt", Repeated("piece ", 2000) + "END 3")) << "closed whole in the last step";
    EXPECT_TRUE(Holds(dir_ / "keep.txt", "step 1\r\nstep 2\r\n"));
    EXPECT_TRUE(Holds(dir_ / "log.txt", "old\r\nstep 1\r\nstep 2\r\n"));
    EXPECT_FALSE(fs::exists(dir_ / "fresh.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "fresh_log.txt"));
    for (const auto& entry : fs::directory_iterator(dir_))
      EXPECT_NE(entry.path().filename().string().rfind(".vt-part-", 0), 0u) << entry.path();
    EXPECT_TRUE(TempLeftovers().empty()) << "the forced end removes the temporary folder";
  }
}

// One request, the terminal the game was started from closing among them,
// ends the game through its ordinary exit: the Game End event runs, the
// files written are in place and the temporary folder is removed. The
// terminal is a real one (`script` gives the game a pseudo-terminal of its
// own); closing it (its holder killed) sends the game SIGHUP.
TEST_F(ForcedEnd, ARequestEndsTheGameThroughItsOrdinaryExit) {
  const std::string game_gone =
      "for i in $(seq 3000); do\n"
      "  s=$(sed 's/.*) //' /proc/$pid/stat 2> /dev/null); [ -z \"$s\" ] || [ \"${s%% *}\" = Z ] && break\n"
      "  sleep 0.1\n"
      "done\n";
  struct Case {
    const char* what;
    std::vector<std::string> launcher;
  } const cases[] = {
      {"SIGTERM", Launcher("kill -TERM $pid")},
      {"SIGINT", Launcher("kill -INT $pid")},
      {"SIGHUP", Launcher("kill -HUP $pid")},
      {"the terminal closed",
       {"/bin/sh", "-c",
        "export GAME=\"$1\"\n"
        "SHELL=/bin/sh script -q -c 'exec \"$GAME\"' /dev/null < /dev/null > /dev/null 2>&1 & terminal=$!\n"
        "for i in $(seq 3000); do [ -e ready.txt ] && break; sleep 0.1; done\n"
        "pid=$(pgrep -P $terminal)\n"
        "kill -KILL $terminal\n" +
            game_gone + "[ -z \"$s\" ] || [ \"${s%% *}\" = Z ]\n",
        "sh"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* left : {"ready.txt", "out.txt", "ended.txt", "game.pid"}) fs::remove(dir_ / left);
    launcher_ = c.launcher;
    const platform::RChildResult r =
        Run(GameWritingThen("", "var f; f = file_text_open_write('ended.txt'); file_text_close(f);"),
            {"VANTREL_MAX_STEPS=", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "ended.txt")) << "the Game End event ran\n" << r.err;
    EXPECT_EQ(ReadText(dir_ / "out.txt"), "kept");
    EXPECT_FALSE(fs::exists(dir_ / "music.mid"));
    EXPECT_TRUE(TempLeftovers().empty()) << "the ordinary exit removes the temporary folder";
  }
}

}  // namespace
