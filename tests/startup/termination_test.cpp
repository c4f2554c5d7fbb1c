// A request to end the program (SIGTERM, SIGINT, SIGHUP, the game window
// destroyed) gives the ordinary exit ten seconds of the program's own time
// before the end is forced; signals that come together are one request; a
// request ignored at start stays ignored; a child forked from the program
// ends with it. Each case runs in a child process of its own, which the
// grace may end.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/process_launch.h"
#include "platform/process/termination.h"
#include "tests/support/process_state.h"

namespace {

// How a child process ended, as a text a failure can show.
std::string Ending(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Waits for a child; one still running after ten minutes is hung and killed.
int WaitFor(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 6000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(100000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return status;
}

// Runs `body` in a child process that has the handlers installed and then
// returns its status; `body` returning ends the child with status 0, as the
// ordinary exit would.
pid_t StartChild(const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    platform::InstallTerminationHandlers();
    body();
    _exit(0);
  }
  return pid;
}

// Spends `cpu` of the calling thread's processor time.
void Compute(std::chrono::nanoseconds cpu) {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  const auto start = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  volatile unsigned sink = 0;
  for (;;) {
    for (int i = 0; i < 100000; ++i) sink = sink * 31 + i;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    if (std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) - start >= cpu) return;
  }
}

// Waits until the child has taken the signal it was sent (it is no longer
// pending for the process), or has ended.
void WaitUntilTaken(pid_t pid, int sig) {
  const std::string status = "/proc/" + std::to_string(pid) + "/status";
  for (int i = 0; i < 30000; ++i) {
    std::ifstream in(status);
    std::string line;
    unsigned long long pending = 0;
    bool ended = true;
    while (std::getline(in, line)) {
      if (line.rfind("State:", 0) == 0) ended = line.find('Z') != std::string::npos;
      if (line.rfind("ShdPnd:", 0) == 0) pending = std::stoull(line.substr(7), nullptr, 16);
    }
    if (ended || (pending & (1ull << (sig - 1))) == 0) return;
    usleep(10000);
  }
}

// A program that never looks at the request again, blocked or busy, is
// ended by the signal that asked (SIGTERM for its own request), also when
// every thread of its own blocks that signal (as the threads SDL starts do):
// it dies by the signal, not with an exit status that looks like it.
TEST(TerminationGrace, AProgramThatIgnoresTheRequestIsEndedByItsSignal) {
  struct Case {
    const char* what;
    int ask;  // 0: the program asks itself
    bool busy;
    int ended_by;
    bool blocks_sigterm = false;
    int ignored_at_start = 0;  // ignored by whoever started the program; sent first, then `ask`
  } const cases[] = {
      {"blocked, SIGTERM", SIGTERM, false, SIGTERM},
      {"blocked, SIGINT", SIGINT, false, SIGINT},
      {"blocked, SIGHUP", SIGHUP, false, SIGHUP},
      {"blocked, its own request", 0, false, SIGTERM},
      {"busy, its own request", 0, true, SIGTERM},
      {"blocked, its own request, SIGTERM blocked", 0, false, SIGTERM, true},
      {"blocked, started by nohup, SIGHUP then SIGTERM", SIGTERM, false, SIGTERM, false, SIGHUP},
      {"blocked, a script's background job, SIGINT then SIGTERM", SIGTERM, false, SIGTERM, false, SIGINT},
  };
  // The cases run side by side: each waits out the grace.
  pid_t pids[std::size(cases)];
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const sighandler_t before = c.ignored_at_start != 0 ? signal(c.ignored_at_start, SIG_IGN) : SIG_ERR;
    pids[i] = StartChild([&] {
      if (c.ask == 0) platform::RequestTermination();
      if (c.blocks_sigterm) {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &term, nullptr);
      }
      (void)!write(ready[1], "r", 1);
      for (;;) c.busy ? Compute(std::chrono::seconds(1)) : (void)pause();
    });
    char r;
    ASSERT_EQ(read(ready[0], &r, 1), 1);
    close(ready[0]);
    close(ready[1]);
    if (c.ignored_at_start != 0) {
      // Taken (or dropped, as ignored) before `ask` is sent: two signals
      // pending at once are handled in no fixed order.
      signal(c.ignored_at_start, before);
      kill(pids[i], c.ignored_at_start);
      WaitUntilTaken(pids[i], c.ignored_at_start);
    }
    if (c.ask != 0) kill(pids[i], c.ask);
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int status = WaitFor(pids[i]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == cases[i].ended_by) << cases[i].what << ": " << Ending(status);
  }
}

// Runs `body` in a child process as StartChild does, with the grace given in
// milliseconds and the child's standard error going to *err (read it once
// the child has ended).
pid_t StartChildWithGrace(const char* grace_ms, int* err, const std::function<void()>& body) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    dup2(ends[1], STDERR_FILENO);
    setenv("VANTREL_GRACE_MS", grace_ms, 1);
    platform::InstallTerminationHandlers();
    body();
    _exit(0);
  }
  close(ends[1]);
  *err = ends[0];
  return pid;
}

std::string ReadAll(int fd) {
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, size_t(n));
  close(fd);
  return text;
}

// One byte through a pipe, in either direction; a child that has ended
// (forced when it should not have been) makes the write fail, not end the
// test by SIGPIPE.
void Say(int fd, char what) {
  const sighandler_t before = signal(SIGPIPE, SIG_IGN);
  (void)!write(fd, &what, 1);
  signal(SIGPIPE, before);
}
char Hear(int fd) {
  char what = 0;
  return read(fd, &what, 1) == 1 ? what : 0;
}

// The game's side of a request: it sees it at the end of a step, as the
// game loop does.
void SeeTheRequest() {
  while (!platform::TerminationRequested()) usleep(1000);
}

// One request, however many signals carry it: signals that arrive before
// the game's thread has seen the request, or within a second after, are the
// same request (a closed terminal's two hang-ups, a desktop session's
// SIGTERM and SIGHUP, a signal after the program's own request). A signal a
// pause after the game saw the request asks again and forces the end, by
// the first request's signal; a pause alone, with the request not yet seen
// (the game busy in its step), does not.
TEST(TerminationRequest, SignalsThatComeTogetherAreOneRequest) {
  struct Case {
    const char* what;
    bool own_request;
    std::vector<int> together;    // sent before the game sees the request
    bool seen;                    // the game sees the request
    std::vector<int> after_pause; // sent 1.2 s after it saw it (or would have)
    int forced_by;                // 0: one request, the exit goes on
  } const cases[] = {
      {"SIGHUP twice, a closed terminal", false, {SIGHUP, SIGHUP}, true, {}, 0},
      {"SIGTERM and SIGHUP, a desktop session ending", false, {SIGTERM, SIGHUP}, true, {}, 0},
      {"SIGINT, SIGTERM and SIGHUP", false, {SIGINT, SIGTERM, SIGHUP}, true, {}, 0},
      {"its own request, then SIGTERM and SIGHUP", true, {SIGTERM, SIGHUP}, true, {}, 0},
      {"its own request seen, then one SIGTERM a pause later", true, {}, true, {SIGTERM}, 0},
      {"SIGTERM, and SIGTERM again a pause after the game saw it", false, {SIGTERM}, true, {SIGTERM}, SIGTERM},
      {"SIGHUP, and SIGTERM a pause after the game saw it", false, {SIGHUP}, true, {SIGTERM}, SIGHUP},
      {"its own request seen, SIGTERM, and SIGHUP a pause later", true, {SIGTERM}, true, {SIGHUP}, SIGTERM},
      {"SIGTERM, and SIGTERM a pause later, not seen", false, {SIGTERM}, false, {SIGTERM}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int to_test[2], to_child[2];
    ASSERT_EQ(pipe(to_test), 0);
    ASSERT_EQ(pipe(to_child), 0);
    int err = -1;
    // A forced case waits for the forced end as long as it takes (a grace
    // that ends it says so in a line of its own); the others end by
    // themselves, after a while in which a wrongly forced end would come.
    const pid_t pid = StartChildWithGrace(c.forced_by != 0 ? "60000" : "600000", &err, [&] {
      if (c.own_request) platform::RequestTermination();
      Say(to_test[1], 'r');
      Hear(to_child[0]);
      if (c.seen) SeeTheRequest();
      Say(to_test[1], 's');
      Hear(to_child[0]);
      if (c.forced_by != 0)
        for (;;) pause();
      std::this_thread::sleep_for(std::chrono::seconds(2));
    });
    ASSERT_GT(pid, 0);
    close(to_test[1]);
    close(to_child[0]);
    ASSERT_EQ(Hear(to_test[0]), 'r');
    for (const int sig : c.together) kill(pid, sig);
    for (const int sig : c.together) WaitUntilTaken(pid, sig);
    Say(to_child[1], 'g');
    ASSERT_EQ(Hear(to_test[0]), 's');
    if (!c.after_pause.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    for (const int sig : c.after_pause) {
      kill(pid, sig);
      WaitUntilTaken(pid, sig);
    }
    Say(to_child[1], 'g');
    close(to_test[0]);
    close(to_child[1]);
    const std::string said = ReadAll(err);
    const int status = WaitFor(pid);
    if (c.forced_by == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Ending(status) << "\n" << said;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.forced_by) << Ending(status) << "\n" << said;
      EXPECT_NE(said.find("asked a second time to end"), std::string::npos) << said;
    }
  }
}

// What a forced end's action reads in the test below: a list the ordinary
// exit frees, as the program's exit frees its tables.
std::vector<std::string>* g_freed_by_the_exit = nullptr;
void ReadTheList() {
  size_t total = 0;
  for (const std::string& name : *g_freed_by_the_exit) total += name.size();
  char line[32];
  const int n = std::snprintf(line, sizeof line, "action read %zu\n", total);
  (void)!write(STDERR_FILENO, line, size_t(n));
}

// Requests that come once the ordinary exit is underway (the game ended,
// its state being freed) ask for what is already happening: they force
// nothing, and nothing runs on what the exit freed (the sanitizers see
// every read); the exit ends with status 0.
TEST(TerminationRequest, RequestsDuringTheExitForceNothing) {
  int to_test[2], to_child[2];
  ASSERT_EQ(pipe(to_test), 0);
  ASSERT_EQ(pipe(to_child), 0);
  int err = -1;
  const pid_t pid = StartChildWithGrace("600000", &err, [&] {
    g_freed_by_the_exit = new std::vector<std::string>{"music.mid", "unpacked.bin"};
    platform::SetForcedEndAction(ReadTheList, "game");
    Say(to_test[1], 'r');
    SeeTheRequest();
    platform::MarkExitUnderway();
    delete g_freed_by_the_exit;
    Say(to_test[1], 'x');
    Hear(to_child[0]);
    std::this_thread::sleep_for(std::chrono::seconds(2));
  });
  ASSERT_GT(pid, 0);
  close(to_test[1]);
  close(to_child[0]);
  ASSERT_EQ(Hear(to_test[0]), 'r');
  kill(pid, SIGTERM);
  ASSERT_EQ(Hear(to_test[0]), 'x');
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  for (const int sig : {SIGTERM, SIGHUP, SIGTERM}) {
    kill(pid, sig);
    WaitUntilTaken(pid, sig);
  }
  Say(to_child[1], 'g');
  close(to_test[0]);
  close(to_child[1]);
  const std::string said = ReadAll(err);
  const int status = WaitFor(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Ending(status) << "\n" << said;
  EXPECT_EQ(said.find("Sanitizer"), std::string::npos) << said;
  EXPECT_EQ(said.find("action read"), std::string::npos) << said;
}

int g_action_ran = -1;  // a pipe the action writes to
void SayTheActionRan() { Say(g_action_ran, 'a'); }

// A forced end that cannot hold the game's thread (here it blocks the
// signal that holds it) leaves the files as they are: the action does not
// run, a line says so, and the program ends by the signal.
TEST(TerminationRequest, AForcedEndThatCannotHoldTheGameLeavesFilesAsTheyAre) {
  int to_test[2], ran[2];
  ASSERT_EQ(pipe(to_test), 0);
  ASSERT_EQ(pipe(ran), 0);
  int err = -1;
  const pid_t pid = StartChildWithGrace("600000", &err, [&] {
    g_action_ran = ran[1];
    platform::SetForcedEndAction(SayTheActionRan, "game");
    sigset_t hold;
    sigemptyset(&hold);
    sigaddset(&hold, SIGURG);
    pthread_sigmask(SIG_BLOCK, &hold, nullptr);
    Say(to_test[1], 'r');
    SeeTheRequest();
    Say(to_test[1], 's');
    for (;;) pause();
  });
  ASSERT_GT(pid, 0);
  close(ran[1]);
  close(to_test[1]);
  ASSERT_EQ(Hear(to_test[0]), 'r');
  kill(pid, SIGTERM);
  ASSERT_EQ(Hear(to_test[0]), 's');
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  kill(pid, SIGTERM);
  close(to_test[0]);
  const std::string said = ReadAll(err);
  const int status = WaitFor(pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << Ending(status) << "\n" << said;
  EXPECT_NE(said.find("game: asked a second time to end"), std::string::npos) << said;
  EXPECT_NE(said.find("game: the game could not be stopped to end it by force; the files it was writing are left "
                      "as they are\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(ReadAll(ran[0]), "") << "the forced end's action ran";
}

// The first CPU this process may run on.
int FirstAllowedCpu() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) return cpu;
  return 0;
}

// An exit that needs a second and a half of processor time, on a processor
// shared with eleven busy programs, takes about twenty seconds on the clock:
// the time spent waiting for the processor is the machine's, so the exit
// ends as the program's own.
TEST(TerminationGrace, AnExitSlowedByABusyProcessorIsNotCutShort) {
  if (!std::filesystem::exists("/proc/self/task")) GTEST_SKIP() << "no scheduler statistics";
  const int cpu = FirstAllowedCpu();
  const pid_t pid = StartChild([cpu] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    const pid_t self = getpid();
    for (int i = 0; i < 11; ++i)
      if (fork() == 0) {
        while (getppid() == self) {
        }
        _exit(0);
      }
    platform::RequestTermination();
    Compute(std::chrono::milliseconds(1500));
  });
  const int status = WaitFor(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Ending(status);
}

// A program stopped for twelve seconds (SIGSTOP, a suspended machine) while
// its exit runs: the stop is not its time.
TEST(TerminationGrace, TimeStoppedIsNotCounted) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = StartChild([&] {
    platform::RequestTermination();
    (void)!write(ready[1], "r", 1);
    std::this_thread::sleep_for(std::chrono::seconds(3));
  });
  char r;
  ASSERT_EQ(read(ready[0], &r, 1), 1);
  close(ready[0]);
  close(ready[1]);
  kill(pid, SIGSTOP);
  std::this_thread::sleep_for(std::chrono::seconds(12));
  kill(pid, SIGCONT);
  const int status = WaitFor(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Ending(status);
}

// Whether a process that is not our child has ended: it is gone, or a
// zombie its new parent has not reaped yet; waits up to five minutes.
bool EndsSoon(pid_t pid) {
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  for (int i = 0; i < 3000; ++i) {
    const char state = ProcessState(stat);
    if (state == 0 || state == 'Z') return true;
    usleep(100000);
  }
  kill(pid, SIGKILL);
  return false;
}

// A child the program forks without a new program in it (SDL shows its
// message boxes from one, which wait for a click): a SIGTERM ends it, and so
// does the end of the program, even by SIGKILL.
TEST(ForkedChild, EndsByTheRequestAndWithTheProgram) {
  for (const bool kill_program : {false, true}) {
    SCOPED_TRACE(kill_program ? "the program killed" : "the child asked by SIGTERM");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t program = StartChild([&] {
      if (fork() == 0) {
        // Ready once the fork has returned here: the child's own set-up ran.
        const pid_t self = getpid();
        (void)!write(ready[1], &self, sizeof self);
        for (;;) pause();
      }
      for (;;) pause();
    });
    pid_t child = 0;
    ASSERT_EQ(read(ready[0], &child, sizeof child), ssize_t(sizeof child));
    close(ready[0]);
    close(ready[1]);
    kill(kill_program ? program : child, kill_program ? SIGKILL : SIGTERM);
    EXPECT_TRUE(EndsSoon(child));
    kill(program, SIGKILL);
    WaitFor(program);
  }
}

// A write to a connection whose other end is gone (the X server that dropped
// the game, a closed pipe) fails where it is made, with EPIPE, instead of
// ending the program by SIGPIPE before its files are written out; a program
// the runner starts gets SIGPIPE's default back.
TEST(BrokenPipe, AWriteFailsInsteadOfEndingTheProgram) {
  const std::string ignored = std::filesystem::temp_directory_path() / ("sigign_" + std::to_string(getpid()));
  const pid_t pid = StartChild([&] {
    int ends[2];
    if (pipe(ends) != 0) _exit(3);
    close(ends[0]);
    if (write(ends[1], "x", 1) != -1 || errno != EPIPE) _exit(2);
    // The started shell's ignored signals, as a hexadecimal mask.
    const bool ran = platform::SpawnProgram(
        "/bin/sh", {"-c", "sed -n 's/^SigIgn:\\s*//p' /proc/$$/status > '" + ignored + "'"}, "", true, nullptr);
    _exit(ran ? 0 : 4);
  });
  const int status = WaitFor(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Ending(status);
  std::ifstream in(ignored);
  std::string mask;
  in >> mask;
  std::filesystem::remove(ignored);
  ASSERT_FALSE(mask.empty());
  EXPECT_EQ(std::stoull(mask, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u) << "SigIgn " << mask;
}

}  // namespace
