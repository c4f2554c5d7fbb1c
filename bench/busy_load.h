// A loaded machine for the benchmarks that measure one: a busy loop in a
// process of its own on every processor, ended when the object goes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

class CBusyLoad {
 public:
  explicit CBusyLoad(bool on) {
    if (!on) return;
    for (unsigned i = 0; i < std::thread::hardware_concurrency(); ++i) {
      const pid_t p = fork();
      if (p == 0) {
        volatile unsigned long long spins = 0;
        for (;;) spins = spins + 1;
      }
      if (p > 0) busy_.push_back(p);
    }
  }
  ~CBusyLoad() { End(); }
  CBusyLoad(const CBusyLoad&) = delete;
  CBusyLoad& operator=(const CBusyLoad&) = delete;

  void End() {
    for (pid_t p : busy_) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    busy_.clear();
  }

 private:
  std::vector<pid_t> busy_;
};
