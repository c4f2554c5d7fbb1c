#include "platform/process/termination.h"

#include <dirent.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unordered_map>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The program's own time the ordinary exit may take after the first request.
constexpr std::chrono::nanoseconds kGrace = std::chrono::seconds(10);
// How often the grace is counted.
constexpr std::chrono::nanoseconds kTick = std::chrono::milliseconds(100);
// The most one tick may count: a longer tick means the whole program stood
// stopped (SIGSTOP, a suspended machine), which is not the program's time.
constexpr std::chrono::nanoseconds kLongestTick = std::chrono::seconds(1);

// Written by the signal handlers, read by the loops: lock-free by design.
std::atomic<int>& RequestedSignal() {
  static std::atomic<int> signal_number{0};
  return signal_number;
}

// Posted once by the first request (sem_post may be called from a signal
// handler); the grace thread waits on it.
sem_t& GraceStart() {
  static sem_t start;
  return start;
}

// Whether the grace thread runs: a request before that has no grace.
std::atomic<bool>& GraceKept() {
  static std::atomic<bool> kept{false};
  return kept;
}

void StartGrace() {
  if (GraceKept().load()) sem_post(&GraceStart());
}

// Ends the program as the signal's default action does (the status tells
// the parent which signal ended it).
[[noreturn]] void EndByDefaultAction(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  kill(getpid(), sig);  // to the process: a thread that does not block it takes it
  _exit(128 + sig);      // the signal was blocked everywhere: end anyway
}

// The run-queue wait of one thread so far, from the scheduler's statistics
// ("cpu_ns wait_ns slices"); -1 where the kernel keeps none.
std::int64_t ThreadRunQueueWait(const char* thread_id) {
  char path[80];
  std::snprintf(path, sizeof path, "/proc/self/task/%.20s/schedstat", thread_id);
  std::FILE* file = std::fopen(path, "re");
  if (file == nullptr) return -1;
  unsigned long long on_cpu = 0, waited = 0;
  const int read = std::fscanf(file, "%llu %llu", &on_cpu, &waited);
  std::fclose(file);
  return read == 2 ? static_cast<std::int64_t>(waited) : -1;
}

// Each living thread's run-queue wait so far, by thread id.
std::unordered_map<long, std::int64_t> RunQueueWaits() {
  std::unordered_map<long, std::int64_t> waits;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return waits;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::int64_t wait = ThreadRunQueueWait(entry->d_name);
    if (wait >= 0) waits[std::strtol(entry->d_name, nullptr, 10)] = wait;
  }
  closedir(dir);
  return waits;
}

// The longest time any one thread waited for a processor between two
// readings: while the exit waits on a thread that a busy machine does not
// run, the exit is held up by the machine, not by the program.
std::chrono::nanoseconds LongestWaitBetween(const std::unordered_map<long, std::int64_t>& before,
                                            const std::unordered_map<long, std::int64_t>& after) {
  std::int64_t longest = 0;
  for (const auto& [thread_id, wait] : after) {
    const auto earlier = before.find(thread_id);
    if (earlier != before.end() && wait - earlier->second > longest) longest = wait - earlier->second;
  }
  return std::chrono::nanoseconds(longest);
}

// Counts the grace in ticks of wall time less the time the machine kept the
// program's threads waiting, and ends the program when it is spent.
[[noreturn]] void KeepGrace() {
  while (sem_wait(&GraceStart()) != 0) {
  }
  std::chrono::nanoseconds counted{0};
  Clock::time_point last = Clock::now();
  auto waits = RunQueueWaits();
  for (;;) {
    std::this_thread::sleep_for(kTick);
    const Clock::time_point now = Clock::now();
    auto now_waits = RunQueueWaits();
    const auto wall = std::min<std::chrono::nanoseconds>(now - last, kLongestTick);
    const auto held_up = LongestWaitBetween(waits, now_waits);
    if (wall > held_up) counted += wall - held_up;
    if (counted >= kGrace) {
      const int sig = RequestedSignal().load();
      EndByDefaultAction(sig != 0 ? sig : SIGTERM);
    }
    last = now;
    waits = std::move(now_waits);
  }
}

void OnTerminationSignal(int sig) {
  int none = 0;
  if (!RequestedSignal().compare_exchange_strong(none, sig)) EndByDefaultAction(sig);  // asked twice
  StartGrace();
}

void Install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking wait returns early and its loop sees the flag.
  action.sa_flags = 0;
  sigaction(sig, &action, nullptr);
}

}  // namespace

void InstallTerminationHandlers() {
  static const bool started = [] {
    sem_init(&GraceStart(), 0, 0);
    // The thread sleeps on the semaphore until a request; it is never
    // joined, since the program may end while it counts. It blocks the
    // requests (a thread inherits its maker's mask): they go to the threads
    // whose blocking waits they must cut short.
    sigset_t requests, before;
    sigemptyset(&requests);
    sigaddset(&requests, SIGTERM);
    sigaddset(&requests, SIGINT);
    pthread_sigmask(SIG_BLOCK, &requests, &before);
    std::thread(KeepGrace).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    GraceKept().store(true);
    return true;
  }();
  (void)started;
  Install(SIGTERM, OnTerminationSignal);
  Install(SIGINT, OnTerminationSignal);
  // A write to a connection the other end closed (the X server that dropped
  // the game, a pipe) fails with EPIPE where it is made and is handled there,
  // instead of ending the program before its files are written out.
  Install(SIGPIPE, SIG_IGN);
}

bool TerminationRequested() { return RequestedSignal().load(std::memory_order_relaxed) != 0; }

void RequestTermination() {
  int none = 0;
  if (RequestedSignal().compare_exchange_strong(none, SIGTERM)) StartGrace();
}

}  // namespace platform
