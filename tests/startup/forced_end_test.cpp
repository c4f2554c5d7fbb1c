// An end forced on a packed game run as a child process: the grace after a
// request spent (a Game End event that never ends), or the request made a
// second time while the exit runs. The program says in one line why it was
// ended, leaves every file the game was writing as it stood at the end of
// the last whole step (or before the game opened it), removes the included
// files marked for removal and its temporary folder, and ends by the signal.
// One request, however many signals carry it (the terminal window closed
// among them), ends the game through its ordinary exit, and so does a
// request that comes while that exit runs.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/fixtures/signal_waiter.h"
#include "tests/support/packer.h"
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

class ForcedEnd : public PackedGame {
 protected:
  // What every forced end leaves, whatever forced it; it dies by the first
  // request's signal (SIGTERM, or `or_by`: of two signals sent at once,
  // either may be taken first).
  void ExpectLeftAsTheExitWould(const platform::RChildResult& r, int or_by = SIGTERM) {
    const int by = r.exit_status == 128 + or_by ? or_by : SIGTERM;
    EXPECT_EQ(r.exit_status, 128 + by) << r.err;
    EXPECT_NE(r.err.find("ended by signal " + std::to_string(by) + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(dir_ / "out.txt"), "kept") << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "music.mid"));
    EXPECT_TRUE(TempLeftovers().empty()) << "the forced end removes the temporary folder";
  }
};

// Sent once the game has seen the request it is sent after: the Game End
// event says so (seen.txt) before it hangs.
std::string AfterTheGameSawIt(const char* sig, const char* seconds) {
  return std::string("for i in $(seq 3000); do [ -e seen.txt ] && break; sleep 0.1; done\nsleep ") + seconds +
         "; kill -" + sig + " $pid";
}

const char* const kSeenThenHang = "var f; f = file_text_open_write('seen.txt'); file_text_close(f); while (true) {}";

// A Game End event that hangs: a second request, made once the game has
// seen the first and a second has passed, ends the game at once by the
// second request's path (its own line). Signals that come together are one
// request: the game is then ended by the grace (made short here).
TEST_F(ForcedEnd, ASecondRequestAfterAPauseEndsTheGameAtOnce) {
  struct Case {
    const char* what;
    std::string signals;
    const char* grace_ms;
    const char* line;
    int or_by = SIGTERM;
  } const cases[] = {
      {"a second SIGTERM 1.2 s after the game saw the first",
       "kill -TERM $pid\n" + AfterTheGameSawIt("TERM", "1.2"), "",
       "game: asked a second time to end; the game was ended by force\n"},
      {"SIGTERM and SIGHUP together, as a desktop session ends", "kill -TERM $pid; kill -HUP $pid", "2000",
       "game: the game did not end within 2 seconds of being asked to; it was ended by force\n", SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* left : {"ready.txt", "out.txt", "seen.txt", "game.pid"}) fs::remove(dir_ / left);
    launcher_ = SignalWaiterLauncher(c.signals);
    const platform::RChildResult r =
        Run(GameWritingThen("", kSeenThenHang), {"VANTREL_MAX_STEPS=", std::string("VANTREL_GRACE_MS=") + c.grace_ms,
                                                 "ASAN_OPTIONS=detect_leaks=0"});
    ExpectLeftAsTheExitWould(r, c.or_by);
    EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
  }
}

// A Game End event that never ends: once the grace (made short here) is
// spent, the end is forced, and the line says so.
TEST_F(ForcedEnd, AnExitThatOutlastsTheGraceIsForcedAndLeavesNoTemporaryFolder) {
  launcher_ = SignalWaiterLauncher("kill -TERM $pid");
  const platform::RChildResult r = Run(GameWritingThen("", "while (true) {}"),
                                       {"VANTREL_MAX_STEPS=", "VANTREL_GRACE_MS=500", "ASAN_OPTIONS=detect_leaks=0"});
  ExpectLeftAsTheExitWould(r);
  EXPECT_NE(r.err.find("game: the game did not end within 0.5 seconds of being asked to; it was ended by force\n"),
            std::string::npos)
      << r.err;
}

// A game that rewrites every.txt whole in its first three steps, and writes
// a line a step, in its first two, to keep.txt (opened for writing at the
// start) and to log.txt (opened for appending); its third step says it is
// ready. Then it tears everything, in its third step or in its Game End
// event: it opens every.txt again and two new files, writes to all five and
// never ends. The writes come in many calls, each its own write to the file,
// as a forced end would find them.
GameDesc GameTearingItsFiles(bool at_game_end) {
  const std::string tear =
      "f = file_text_open_write('every.txt'); g = file_text_open_write('fresh.txt');"
      "h = file_text_open_append('fresh_log.txt');"
      "for (i = 0; i < 20000; i += 1) {"
      "  file_text_write_string(f, 'torn '); file_text_write_string(keep, 'torn ');"
      "  file_text_write_string(app, 'torn '); file_text_write_string(g, 'torn ');"
      "  file_text_write_string(h, 'torn ');"
      "}"
      "while (true) {}";
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(0, 0)->actions.push_back(
      CodeAction("keep = file_text_open_write('keep.txt'); app = file_text_open_append('log.txt'); n = 0;"));
  o->GetOrAddEvent(3, 0)->actions.push_back(CodeAction(
      "var f, g, h, i; n += 1;"
      "if (n <= 3) {"
      "  f = file_text_open_write('every.txt');"
      "  for (i = 0; i < 2000; i += 1) file_text_write_string(f, 'piece ');"
      "  file_text_write_string(f, 'END ' + string(n)); file_text_close(f);"
      "}"
      "if (n <= 2) {"
      "  file_text_write_string(keep, 'step ' + string(n)); file_text_writeln(keep);"
      "  file_text_write_string(app, 'step ' + string(n)); file_text_writeln(app);"
      "}"
      "if (n == 3) {"
      "  f = file_text_open_write('ready.txt'); file_text_close(f);" +
      (at_game_end ? std::string() : tear) + "}"));
  if (at_game_end)
    o->GetOrAddEvent(7, 3)->actions.push_back(
        CodeAction("var f, g, h, i; f = file_text_open_write('seen.txt'); file_text_close(f);" + tear));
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
    bool at_game_end;
    const char* grace_ms;
    int status;
  } const cases[] = {
      {"a second SIGTERM during Game End", "kill -TERM $pid\n" + AfterTheGameSawIt("TERM", "1.2"), true, "", 143},
      {"a second SIGHUP during Game End", "kill -HUP $pid\n" + AfterTheGameSawIt("HUP", "1.2"), true, "", 129},
      {"the grace spent in a step", "kill -TERM $pid", false, "500", 143},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* left :
         {"ready.txt", "seen.txt", "game.pid", "every.txt", "keep.txt", "fresh.txt", "fresh_log.txt"})
      fs::remove(dir_ / left);
    std::ofstream(dir_ / "log.txt", std::ios::binary) << "old\r\n";
    launcher_ = SignalWaiterLauncher(c.signals);
    const platform::RChildResult r =
        Run(GameTearingItsFiles(c.at_game_end), {"VANTREL_MAX_STEPS=", std::string("VANTREL_GRACE_MS=") + c.grace_ms,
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

const char* const kWritesEnded = "var f; f = file_text_open_write('ended.txt'); file_text_close(f);";

// One request ends the game through its ordinary exit, however many signals
// carry it: the Game End event runs, the files written are in place, the
// included files marked for removal and the temporary folder are removed,
// and the status is 0.
TEST_F(ForcedEnd, ARequestEndsTheGameThroughItsOrdinaryExit) {
  struct Case {
    const char* what;
    std::string signals;
  } const cases[] = {
      {"SIGTERM", "kill -TERM $pid"},
      {"SIGINT", "kill -INT $pid"},
      {"SIGHUP", "kill -HUP $pid"},
      {"SIGHUP twice, as a closed terminal sends it", "kill -HUP $pid\n" + WaitUntilSignalTaken(SIGHUP) + "kill -HUP $pid"},
      {"SIGTERM and SIGHUP together, as a desktop session ends", "kill -TERM $pid; kill -HUP $pid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* left : {"ready.txt", "out.txt", "ended.txt", "game.pid"}) fs::remove(dir_ / left);
    launcher_ = SignalWaiterLauncher(c.signals);
    const platform::RChildResult r =
        Run(GameWritingThen("", kWritesEnded), {"VANTREL_MAX_STEPS=", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.err.find("exited 0\n"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "ended.txt")) << "the Game End event ran\n" << r.err;
    EXPECT_EQ(ReadText(dir_ / "out.txt"), "kept");
    EXPECT_FALSE(fs::exists(dir_ / "music.mid"));
    EXPECT_TRUE(TempLeftovers().empty()) << "the ordinary exit removes the temporary folder";
  }
}

// A request that comes while the ordinary exit runs (the game has ended and
// its included files are removed; the temporary folder, filled with many
// folders by the game, is being removed) asks for what is underway: the exit
// goes on and ends with status 0, reading nothing it has freed (the
// sanitizers see every read). A thousand folders keep the removal going for
// a while yet well inside the grace on a loaded machine.
TEST_F(ForcedEnd, ARequestDuringTheOrdinaryExitLetsItEnd) {
  launcher_ = SignalWaiterLauncher("kill -TERM $pid\n" + WaitUntilSignalTaken(SIGTERM) +
                       "for i in $(seq 30000); do [ -e music.mid ] || break; sleep 0.005; done\n"
                       "kill -TERM $pid\n"
                       "for i in $(seq 200); do kill -TERM $pid 2> /dev/null || break; sleep 0.01; done");
  GameDesc game = GameWritingThen("", kWritesEnded);
  game.objects[0].res->GetOrAddEvent(0, 0)->actions.push_back(
      CodeAction("var i; for (i = 0; i < 1000; i += 1) directory_create(temp_directory + '\\d' + string(i));"));
  const platform::RChildResult r = Run(game, {"VANTREL_MAX_STEPS=", "ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.err.find("exited 0\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "ended.txt")) << "the Game End event ran\n" << r.err;
  EXPECT_TRUE(TempLeftovers().empty()) << "the ordinary exit removes the temporary folder";
}

// A request ignored by whoever started the game stays ignored: SIGHUP under
// nohup, SIGINT in a background job of a script. The game goes on (it is
// seen making steps after the signal was taken), and a SIGTERM then ends it
// through its ordinary exit.
TEST_F(ForcedEnd, ARequestIgnoredAtStartStaysIgnored) {
  struct Case {
    const char* what;
    const char* start;  // starts "$1" and leaves its id in game.pid
    int sig;
  } const cases[] = {
      {"SIGHUP under nohup", "nohup \"$1\" > /dev/null 2>&1 & echo $! > game.pid", SIGHUP},
      {"SIGINT in a script's background job", "\"$1\" & echo $! > game.pid", SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* left : {"ready.txt", "out.txt", "ended.txt", "alive.txt", "game.pid"}) fs::remove(dir_ / left);
    const std::string sig = std::to_string(c.sig);
    launcher_ = {"/bin/sh", "-c",
                 std::string(c.start) +
                     "\nfor i in $(seq 3000); do [ -s game.pid ] && [ -e ready.txt ] && break; sleep 0.1; done\n"
                     "pid=$(cat game.pid)\n"
                     "kill -" + sig + " $pid\n" + WaitUntilSignalTaken(c.sig) +
                     "rm -f alive.txt\n"
                     "for i in $(seq 3000); do\n"
                     "  [ -e alive.txt ] && break; kill -0 $pid 2> /dev/null || break; sleep 0.1\n"
                     "done\n"
                     "kill -TERM $pid\n"
                     "for i in $(seq 3000); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done\n",
                 "sh"};
    const std::string says_alive =
        "if (!file_exists('alive.txt')) { f = file_text_open_write('alive.txt'); file_text_close(f); }";
    const platform::RChildResult r =
        Run(GameWritingThen(says_alive, kWritesEnded), {"VANTREL_MAX_STEPS=", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_TRUE(fs::exists(dir_ / "alive.txt")) << "the game went on after the signal\n" << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "ended.txt")) << "the Game End event ran\n" << r.err;
    EXPECT_TRUE(TempLeftovers().empty()) << "the ordinary exit removes the temporary folder";
  }
}

// A game that outlives the test's patience is killed, with whatever else
// the terminal adopted.
void KillChildren() {
  std::ifstream in("/proc/self/task/" + std::to_string(getpid()) + "/children");
  for (pid_t pid; in >> pid;) kill(pid, SIGKILL);
}

// How a game typed into an interactive bash on a terminal window ended once
// the window was closed.
struct TerminalEnding {
  bool ready = false;       // the game said it was ready before the window closed
  bool game_reaped = false; // the game's status was seen
  int game_status = 0;      // as waitpid gives it
  std::string screen;       // what the terminal showed
};

// What `terminal` (a process of its own) reports back to the test.
struct TerminalReport {
  int ready, game_reaped, game_status;
};

// The terminal window: a fresh pseudo-terminal with an interactive bash on
// it (the session leader, the terminal its controlling one) into which
// `command` is typed; once ready.txt exists in `folder` the window closes
// (its side of the pseudo-terminal, the master, is closed, as a terminal
// emulator's is when its window closes). It adopts the processes bash
// leaves behind, so it sees how the game ended. Runs in a child process:
// the adoption is a property of the process.
[[noreturn]] void RunTerminal(int report, const std::string& command, const fs::path& folder,
                              const std::vector<std::string>& env) {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) _exit(2);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t bash = fork();
  if (bash == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    close(master);
    close(slave);
    if (chdir(folder.c_str()) != 0) _exit(126);
    char* argv[] = {const_cast<char*>("bash"), const_cast<char*>("--norc"), const_cast<char*>("--noprofile"),
                    const_cast<char*>("-i"), nullptr};
    execve("/bin/bash", argv, envp.data());
    _exit(127);
  }
  close(slave);
  std::string screen;
  const auto read_screen = [&](int ms) {
    pollfd p{master, POLLIN, 0};
    char bytes[4096];
    if (poll(&p, 1, ms) > 0) {
      const ssize_t n = read(master, bytes, sizeof bytes);
      if (n > 0 && screen.size() < 65536) screen.append(bytes, size_t(n));
    }
  };
  // The command is typed once bash shows its prompt.
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (screen.find("$ ") == std::string::npos && std::chrono::steady_clock::now() < until) read_screen(100);
  const std::string line = command + "\n";
  (void)!write(master, line.data(), line.size());
  TerminalReport result{0, 0, 0};
  while (std::chrono::steady_clock::now() < until) {
    if (access((folder / "ready.txt").c_str(), F_OK) == 0) {
      result.ready = 1;
      break;
    }
    read_screen(100);
  }
  close(master);
  // Bash ends on the hang-up; the game, adopted then, is waited for.
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid < 0) break;
    if (pid > 0 && pid != bash) {
      result.game_reaped = 1;
      result.game_status = status;
    }
    if (pid == 0) {
      if (std::chrono::steady_clock::now() > until + std::chrono::minutes(5)) KillChildren();
      usleep(20000);
    }
  }
  (void)!write(report, &result, sizeof result);
  (void)!write(report, screen.data(), screen.size());
  _exit(0);
}

class ClosedTerminal : public ForcedEnd {
 protected:
  TerminalEnding TypeAndClose(const GameDesc& game, const std::string& command) {
    if (PackGame(RUNNER_EXE, WriteGameData(game), exe_) == 0) {
      ADD_FAILURE() << "packing failed";
      return {};
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string var = *e;
      const std::string name = var.substr(0, var.find('='));
      if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "temp" && name != "tmp" &&
          name != "VANTREL_MAX_STEPS" && name != "ASAN_OPTIONS" && name != "HOME" && name != "PS1")
        env.push_back(var);
    }
    for (const std::string& var :
         {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "VANTREL_MESSAGES=stderr", "VANTREL_MAX_STEPS=",
          "ASAN_OPTIONS=detect_leaks=0", "PS1=$ ", "TERM=dumb"})
      env.push_back(var);
    env.push_back("TMPDIR=" + temp_base_.string());
    env.push_back("XDG_CONFIG_HOME=" + (dir_ / "config").string());
    env.push_back("HOME=" + dir_.string());
    int report[2];
    if (pipe(report) != 0) return {};
    const pid_t terminal = fork();
    if (terminal == 0) {
      close(report[0]);
      RunTerminal(report[1], command, dir_, env);
    }
    close(report[1]);
    std::string bytes;
    char chunk[4096];
    for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) > 0;) bytes.append(chunk, size_t(n));
    close(report[0]);
    waitpid(terminal, nullptr, 0);
    TerminalEnding ending;
    if (bytes.size() < sizeof(TerminalReport)) return ending;
    TerminalReport r;
    std::memcpy(&r, bytes.data(), sizeof r);
    ending.ready = r.ready != 0;
    ending.game_reaped = r.game_reaped != 0;
    ending.game_status = r.game_status;
    ending.screen = bytes.substr(sizeof r);
    return ending;
  }
};

// The game typed into an interactive bash on a terminal, in the foreground
// or as a background job, and the terminal window closed: bash passes the
// hang-up on to its jobs, and the kernel sends the foreground job its own
// once bash has gone. That is one request: the game ends through its
// ordinary exit (Game End runs, the temporary folder is removed), status 0.
TEST_F(ClosedTerminal, EndsTheGameThroughItsOrdinaryExit) {
  for (const char* job : {"", " &"}) {
    SCOPED_TRACE(*job != '\0' ? "a background job" : "the foreground job");
    for (const char* left : {"ready.txt", "out.txt", "ended.txt"}) fs::remove(dir_ / left);
    const TerminalEnding e = TypeAndClose(GameWritingThen("", kWritesEnded), "'" + exe_ + "'" + job);
    ASSERT_TRUE(e.ready) << e.screen;
    ASSERT_TRUE(e.game_reaped) << e.screen;
    EXPECT_TRUE(WIFEXITED(e.game_status) && WEXITSTATUS(e.game_status) == 0)
        << (WIFSIGNALED(e.game_status) ? "ended by signal " + std::to_string(WTERMSIG(e.game_status))
                                       : "exited " + std::to_string(WEXITSTATUS(e.game_status)))
        << "\n" << e.screen;
    EXPECT_TRUE(fs::exists(dir_ / "ended.txt")) << "the Game End event ran\n" << e.screen;
    EXPECT_EQ(ReadText(dir_ / "out.txt"), "kept");
    EXPECT_FALSE(fs::exists(dir_ / "music.mid"));
    EXPECT_TRUE(TempLeftovers().empty()) << "the ordinary exit removes the temporary folder";
  }
}

}  // namespace
