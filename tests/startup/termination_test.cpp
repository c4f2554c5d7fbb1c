// A request to end the program (SIGTERM, SIGINT, the game window destroyed)
// gives the ordinary exit ten seconds of the program's own time before the
// end is forced; a child forked from the program ends with it. Each case runs in a child process of its own, which the
// grace may end.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "platform/process/process_launch.h"
#include "platform/process/termination.h"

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
    bool started_by_nohup = false;  // SIGHUP ignored from the start; sent SIGHUP, then `ask`
  } const cases[] = {
      {"blocked, SIGTERM", SIGTERM, false, SIGTERM},
      {"blocked, SIGINT", SIGINT, false, SIGINT},
      {"blocked, SIGHUP", SIGHUP, false, SIGHUP},
      {"blocked, its own request", 0, false, SIGTERM},
      {"busy, its own request", 0, true, SIGTERM},
      {"blocked, its own request, SIGTERM blocked", 0, false, SIGTERM, true},
      {"blocked, started by nohup, SIGHUP then SIGTERM", SIGTERM, false, SIGTERM, false, true},
  };
  // The cases run side by side: each waits out the grace.
  pid_t pids[std::size(cases)];
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const sighandler_t hangup = c.started_by_nohup ? signal(SIGHUP, SIG_IGN) : SIG_ERR;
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
    if (c.started_by_nohup) {
      signal(SIGHUP, hangup);
      kill(pids[i], SIGHUP);
    }
    if (c.ask != 0) kill(pids[i], c.ask);
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int status = WaitFor(pids[i]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == cases[i].ended_by) << cases[i].what << ": " << Ending(status);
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

// The program asked itself to end (its window destroyed) and its exit runs;
// a signal from outside meanwhile is the first request from outside, which
// leaves the grace running: the exit ends as the program's own. A second
// one forces the end.
TEST(TerminationGrace, ASignalAfterTheProgramsOwnRequestKeepsTheGrace) {
  for (const int signals : {1, 2}) {
    SCOPED_TRACE(std::to_string(signals) + " SIGTERM after the program's own request");
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t pid = StartChild([&] {
      platform::RequestTermination();
      (void)!write(ready[1], "r", 1);
      // The exit's work: it goes on until the test has delivered its
      // signals, and for a while after, when a forced end would come.
      char g;
      while (read(go[0], &g, 1) != 1) {
      }
      std::this_thread::sleep_for(std::chrono::seconds(3));
    });
    char r;
    ASSERT_EQ(read(ready[0], &r, 1), 1);
    for (int i = 0; i < signals; ++i) {
      kill(pid, SIGTERM);
      WaitUntilTaken(pid, SIGTERM);
    }
    (void)!write(go[1], "g", 1);
    for (const int end : {ready[0], ready[1], go[0], go[1]}) close(end);
    const int status = WaitFor(pid);
    if (signals == 1) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Ending(status);
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << Ending(status);
    }
  }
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
    std::ifstream in(stat);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t paren = text.rfind(')');
    if (!in || paren == std::string::npos || text.compare(paren, 3, ") Z") == 0) return true;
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
