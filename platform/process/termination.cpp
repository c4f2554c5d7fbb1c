#include "platform/process/termination.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/prctl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
// How long a forced end may spend on what it leaves whole before the
// program ends all the same.
constexpr unsigned kForcedEndSeconds = 3;
// How long a forced end waits for the game's thread to be held, in the
// program's own time (the thread's waits for a processor not counted).
constexpr std::chrono::nanoseconds kHoldWait = std::chrono::seconds(1);
// How long after the game's thread has seen a request to end another one
// counts as asked again. The signals that carry one request come within a
// moment of each other: bash passes a hang-up on to its jobs and the kernel
// sends its own when bash has gone; a desktop session ending sends SIGTERM
// and SIGHUP together.
constexpr std::chrono::nanoseconds kAskedAgainAfter = std::chrono::seconds(1);

// The requests to end from outside: kill and service supervisors (SIGTERM),
// Ctrl+C (SIGINT), the terminal closed (SIGHUP).
constexpr int kRequestSignals[] = {SIGTERM, SIGINT, SIGHUP};

enum class ForceReason { kGraceSpent, kAskedTwice };

// Written by the signal handlers and read by the loops and the grace
// thread: lock-free by design, and trivially destructible, so it stays
// whole while the program's exit runs. Set once, at installation, before
// any request can come: the grace, the game's thread and the forced-end
// action.
struct TerminationState {
  std::atomic<int> requested_signal{0};  // the first request's signal
  std::atomic<bool> asked_from_outside{false};
  // Monotonic nanoseconds: the request the pause before asking again counts
  // from (the first from outside, or the program's own), and when the game's
  // thread first saw a request (0: not yet).
  std::atomic<std::int64_t> asked_at{0};
  std::atomic<std::int64_t> seen_at{0};
  std::atomic<bool> exit_underway{false};
  std::atomic<int> forcing_signal{0};    // the signal a forced end ends by; 0: none underway
  std::atomic<bool> asked_twice{false};
  std::atomic<bool> grace_kept{false};   // the grace thread runs: a request before that has none
  std::atomic<bool> game_thread_held{false};
  std::chrono::nanoseconds grace = kGrace;
  pthread_t game_thread{};
  bool game_thread_known = false;
  char game_thread_schedstat[64] = "";  // the game's thread's scheduler statistics
  std::atomic<ForcedEndAction> action{nullptr};
  char program_name[128] = "";
  pid_t forking_process = 0;  // the program's id at the last fork, for the child to check
  // Posted by the first request and again by a second one (sem_post may be
  // called from a signal handler); the grace thread waits on it.
  sem_t wake;
};
TerminationState& State() {
  static TerminationState state;
  return state;
}

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void WakeGraceThread() {
  if (State().grace_kept.load()) sem_post(&State().wake);
}

// Ends the program as the signal's default action does (the status tells
// the parent which signal ended it). The signal goes to the calling thread
// with the signal unblocked there (the grace thread blocks the requests, a
// handler blocks its own signal): it is taken before raise returns. Sent to
// the process instead, it could wait pending while this thread went on to
// _exit, and the program would end with a status instead of by the signal.
[[noreturn]] void EndByDefaultAction(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  _exit(128 + sig);  // not reached: the default action of every request ends the program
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

// Writes the forced end's one line, with write(2): the game's thread may be
// held inside the standard streams.
void SayWhyEnded(ForceReason why) {
  const TerminationState& st = State();
  char line[320];
  int n = 0;
  const char* name = st.program_name;
  const char* colon = name[0] != '\0' ? ": " : "";
  if (why == ForceReason::kAskedTwice) {
    n = std::snprintf(line, sizeof line, "%s%sasked a second time to end; the game was ended by force\n", name,
                      colon);
  } else {
    const double seconds = std::chrono::duration<double>(st.grace).count();
    n = std::snprintf(line, sizeof line,
                      "%s%sthe game did not end within %g seconds of being asked to; it was ended by force\n",
                      name, colon, seconds);
  }
  if (n > 0) (void)!write(STDERR_FILENO, line, std::min<size_t>(size_t(n), sizeof line - 1));
}

// The forced end could not hold the game's thread: what it would put in
// place could still change under it, so it is left as the thread left it.
void SayNotHeld() {
  const TerminationState& st = State();
  char line[320];
  const int n = std::snprintf(line, sizeof line,
                              "%s%sthe game could not be stopped to end it by force; the files it was writing are "
                              "left as they are\n",
                              st.program_name, st.program_name[0] != '\0' ? ": " : "");
  if (n > 0) (void)!write(STDERR_FILENO, line, std::min<size_t>(size_t(n), sizeof line - 1));
}

// The game's thread stops where it is, in this handler, until the program
// ends: what it was doing cannot change the files the forced end puts in
// place. A request that comes meanwhile still reaches it.
void HoldHere(int) {
  State().game_thread_held.store(true);
  for (;;) pause();
}

// The run-queue wait of the game's thread so far, read without allocating
// (the thread may stand stopped inside the allocator); -1 where the kernel
// keeps none.
std::int64_t GameThreadRunQueueWait() {
  const int fd = open(State().game_thread_schedstat, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[96];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  const char* at = std::strchr(text, ' ');  // past the time on the processor
  if (at == nullptr) return -1;
  std::int64_t waited = 0;
  for (++at; *at >= '0' && *at <= '9'; ++at) waited = waited * 10 + (*at - '0');
  return waited;
}

// Holds the game's thread: true once it stands in HoldHere. A thread that
// does not answer within the wait (it blocks the signal, or sleeps where no
// signal reaches it) is left as it is: false. The wait counts the program's
// own time: a busy machine that does not run the thread, or the program
// stopped, does not use it up.
bool HoldGameThread() {
  TerminationState& st = State();
  if (!st.game_thread_known || pthread_equal(st.game_thread, pthread_self())) return false;
  struct sigaction hold {};
  hold.sa_handler = HoldHere;
  sigemptyset(&hold.sa_mask);
  sigaction(SIGURG, &hold, nullptr);
  if (pthread_kill(st.game_thread, SIGURG) != 0) return false;
  std::chrono::nanoseconds counted{0};
  std::int64_t last = NowNs();
  std::int64_t waited = GameThreadRunQueueWait();
  while (!st.game_thread_held.load()) {
    if (counted >= kHoldWait) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::int64_t now = NowNs();
    const std::int64_t now_waited = GameThreadRunQueueWait();
    std::int64_t spent = std::min<std::int64_t>(now - last, kTick.count());
    if (waited >= 0 && now_waited >= waited) spent -= now_waited - waited;
    if (spent > 0) counted += std::chrono::nanoseconds(spent);
    last = now;
    waited = now_waited;
  }
  return true;
}

// Ends the program should the forced end's action not finish in time.
void OnForcedEndTooLong(int) { EndByDefaultAction(State().forcing_signal.load()); }

[[noreturn]] void ForceEnd(ForceReason why, int sig) {
  TerminationState& st = State();
  st.forcing_signal.store(sig);
  SayWhyEnded(why);
  if (!HoldGameThread()) {
    SayNotHeld();
    EndByDefaultAction(sig);
  }
  struct sigaction too_long {};
  too_long.sa_handler = OnForcedEndTooLong;
  sigemptyset(&too_long.sa_mask);
  sigaction(SIGALRM, &too_long, nullptr);
  alarm(kForcedEndSeconds);
  if (const ForcedEndAction action = st.action.load()) action();
  EndByDefaultAction(sig);
}

// The signal a forced end ends by: the first request's, or SIGTERM for the
// program's own.
int RequestSignal() {
  const int sig = State().requested_signal.load();
  return sig != 0 ? sig : SIGTERM;
}

// Sleeps one tick, or less when a second request wakes the thread.
void SleepTick() {
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  const auto tick = std::chrono::duration_cast<std::chrono::nanoseconds>(kTick).count();
  until.tv_nsec += long(tick % 1000000000);
  until.tv_sec += time_t(tick / 1000000000) + until.tv_nsec / 1000000000;
  until.tv_nsec %= 1000000000;
  while (sem_clockwait(&State().wake, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {
  }
}

// Counts the grace in ticks of wall time less the time the machine kept the
// program's threads waiting, and forces the end when it is spent or when a
// second request comes.
[[noreturn]] void KeepGrace() {
  TerminationState& st = State();
  while (sem_wait(&st.wake) != 0) {
  }
  std::chrono::nanoseconds counted{0};
  Clock::time_point last = Clock::now();
  auto waits = RunQueueWaits();
  for (;;) {
    SleepTick();
    if (st.asked_twice.load()) ForceEnd(ForceReason::kAskedTwice, RequestSignal());
    const Clock::time_point now = Clock::now();
    auto now_waits = RunQueueWaits();
    const auto wall = std::min<std::chrono::nanoseconds>(now - last, kLongestTick);
    const auto held_up = LongestWaitBetween(waits, now_waits);
    if (wall > held_up) counted += wall - held_up;
    if (counted >= st.grace) ForceEnd(ForceReason::kGraceSpent, RequestSignal());
    last = now;
    waits = std::move(now_waits);
  }
}

// Whether a request arriving now asks again: the game's thread has seen the
// request and the pause since it (and since the request the pause counts
// from) has passed; no forced end is underway; the game has not ended yet
// (the exit underway is what was asked for, and the grace still bounds it).
bool AsksAgain(std::int64_t now) {
  const TerminationState& st = State();
  if (st.exit_underway.load() || st.forcing_signal.load() != 0) return false;
  const std::int64_t seen = st.seen_at.load();
  if (seen == 0) return false;
  return now - std::max(seen, st.asked_at.load()) >= kAskedAgainAfter.count();
}

void OnTerminationSignal(int sig) {
  TerminationState& st = State();
  const std::int64_t now = NowNs();
  int none = 0;
  if (st.requested_signal.compare_exchange_strong(none, sig)) {
    st.asked_from_outside.store(true);
    st.asked_at.store(now);
    WakeGraceThread();
    return;
  }
  // The program's own request (its window destroyed) came first: this is the
  // first from outside, and the grace already runs.
  if (!st.asked_from_outside.exchange(true)) {
    st.asked_at.store(now);
    return;
  }
  // Another signal carrying the same request.
  if (!AsksAgain(now)) return;
  // Asked again: the grace thread forces the end; with no grace thread, the
  // program ends at once.
  if (!st.grace_kept.load()) EndByDefaultAction(sig);
  if (!st.asked_twice.exchange(true)) sem_post(&st.wake);
}

// Whether the signal is ignored now. A request ignored by whoever started
// the program stays ignored: SIGHUP under nohup (the program is meant to
// outlive its terminal), SIGINT in a background job of a script (Ctrl+C is
// meant for the script's foreground).
bool Ignored(int sig) {
  struct sigaction now {};
  return sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

void Install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking wait returns early and its loop sees the flag.
  action.sa_flags = 0;
  sigaction(sig, &action, nullptr);
}

void BeforeFork() { State().forking_process = getpid(); }

// In a child forked without a new program (SDL shows its message boxes from
// one): the requests end it as usual (the handlers above would only set a
// flag that nothing there looks at), and it ends with the program instead
// of waiting on, orphaned, for a click on a box nobody sees.
void InForkedChild() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (const int sig : kRequestSignals) sigaction(sig, &dfl, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != State().forking_process) raise(SIGTERM);  // the program ended before this line
}

// The grace a test may set (VANTREL_GRACE_MS); the default otherwise.
std::chrono::nanoseconds GraceFromEnvironment() {
  const char* text = std::getenv("VANTREL_GRACE_MS");
  if (text == nullptr || *text == '\0') return kGrace;
  char* end = nullptr;
  const long long ms = std::strtoll(text, &end, 10);
  if (end == nullptr || *end != '\0' || ms < 0) return kGrace;
  return std::chrono::milliseconds(ms);
}

}  // namespace

void InstallTerminationHandlers() {
  static const bool started = [] {
    TerminationState& st = State();
    st.grace = GraceFromEnvironment();
    st.game_thread = pthread_self();
    st.game_thread_known = true;
    std::snprintf(st.game_thread_schedstat, sizeof st.game_thread_schedstat, "/proc/self/task/%ld/schedstat",
                  static_cast<long>(gettid()));
    sem_init(&st.wake, 0, 0);
    // The thread sleeps on the semaphore until a request; it is never
    // joined, since the program may end while it counts. It blocks the
    // requests (a thread inherits its maker's mask): they go to the threads
    // whose blocking waits they must cut short.
    sigset_t requests, before;
    sigemptyset(&requests);
    for (const int sig : kRequestSignals) sigaddset(&requests, sig);
    pthread_sigmask(SIG_BLOCK, &requests, &before);
    std::thread(KeepGrace).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    st.grace_kept.store(true);
    pthread_atfork(BeforeFork, nullptr, InForkedChild);
    return true;
  }();
  (void)started;
  for (const int sig : kRequestSignals)
    if (!Ignored(sig)) Install(sig, OnTerminationSignal);
  // A write to a connection the other end closed (the X server that dropped
  // the game, a pipe) fails with EPIPE where it is made and is handled there,
  // instead of ending the program before its files are written out.
  Install(SIGPIPE, SIG_IGN);
}

void SetForcedEndAction(ForcedEndAction action, const char* program_name) {
  TerminationState& st = State();
  std::snprintf(st.program_name, sizeof st.program_name, "%s", program_name != nullptr ? program_name : "");
  st.action.store(action);
}

bool TerminationRequested() {
  TerminationState& st = State();
  if (st.requested_signal.load(std::memory_order_relaxed) == 0) return false;
  if (st.seen_at.load(std::memory_order_relaxed) == 0 && st.game_thread_known &&
      pthread_equal(st.game_thread, pthread_self())) {
    std::int64_t unseen = 0;
    st.seen_at.compare_exchange_strong(unseen, NowNs());
  }
  return true;
}

void RequestTermination() {
  TerminationState& st = State();
  int none = 0;
  if (!st.requested_signal.compare_exchange_strong(none, SIGTERM)) return;
  st.asked_at.store(NowNs());
  WakeGraceThread();
}

void MarkExitUnderway() { State().exit_underway.store(true); }

}  // namespace platform
