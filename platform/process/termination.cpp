#include "platform/process/termination.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace platform {
namespace {

// Seconds the ordinary exit may take after the first signal.
constexpr unsigned kGraceSeconds = 10;

// Written by the signal handlers, read by the loops: lock-free by design.
std::atomic<int>& RequestedSignal() {
  static std::atomic<int> signal_number{0};
  return signal_number;
}

// Ends the program as the signal's default action does (the status tells
// the parent which signal ended it).
void EndByDefaultAction(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
  _exit(128 + sig);  // the signal was blocked: end anyway
}

void OnGraceOver(int) {
  const int sig = RequestedSignal().load();
  EndByDefaultAction(sig != 0 ? sig : SIGTERM);
}

void OnTerminationSignal(int sig) {
  int none = 0;
  if (!RequestedSignal().compare_exchange_strong(none, sig)) EndByDefaultAction(sig);  // asked twice
  alarm(kGraceSeconds);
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
  Install(SIGALRM, OnGraceOver);
  Install(SIGTERM, OnTerminationSignal);
  Install(SIGINT, OnTerminationSignal);
}

bool TerminationRequested() { return RequestedSignal().load(std::memory_order_relaxed) != 0; }

void RequestTermination() {
  int none = 0;
  if (RequestedSignal().compare_exchange_strong(none, SIGTERM)) alarm(kGraceSeconds);
}

}  // namespace platform
