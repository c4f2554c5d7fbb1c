/*
 * Runs a child program with its standard output and standard error sent into two pipes, reads both
 * with poll until each pipe closes, and kills the child once the deadline passes. It then waits
 * for the child to end and turns its status into one number. It can also report this process's
 * peak memory use.
 */
#include "platform/process/process_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

extern char** environ;

namespace platform {

namespace {

// Keeps each current entry whose name is neither in unset nor given again in env, then appends
// env. For example, with environ holding "A=1" and "B=3" and env holding {"A=2"}, the result is
// "B=3", "A=2". An entry without '=' is its own name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& env, const std::vector<std::string>& unset) {
  std::vector<std::string> out;
  auto name_of = [](const std::string& e) { return e.substr(0, e.find('=')); };
  for (char** e = environ; *e; ++e) {
    std::string entry = *e, name = name_of(entry);
    bool drop = false;
    for (const auto& u : unset) drop = drop || u == name;
    for (const auto& n : env) drop = drop || name_of(n) == name;
    if (!drop) out.push_back(entry);
  }
  out.insert(out.end(), env.begin(), env.end());
  return out;
}

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

RChildResult RunAndCapture(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const std::vector<std::string>& unset, const std::string& folder, int timeout_ms) {
  RChildResult r;
  int out_pipe[2], err_pipe[2];
  // O_CLOEXEC keeps these pipe ends out of the child, which holds only the dup2 copies on
  // descriptors 1 and 2.
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return r;
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return r;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
  std::vector<std::string> args = argv, envs = MergedEnvironment(env, unset);
  std::vector<char*> av, ev;
  for (auto& a : args) av.push_back(a.data());
  av.push_back(nullptr);
  for (auto& e : envs) ev.push_back(e.data());
  ev.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, av[0], &fa, nullptr, av.data(), ev.data());
  posix_spawn_file_actions_destroy(&fa);
  // The parent must close its write ends, or read would never return 0 and the loop would never
  // see the pipes end.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return r;
  }
  r.started = true;
  int64_t deadline = NowMs() + timeout_ms;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_count = 2;
  bool killed = false;
  while (open_count > 0) {
    int wait_ms = int(deadline - NowMs());
    // Past the deadline the child gets one SIGKILL, and then each poll waits at most one more
    // second. A poll that times out or fails after the kill ends the loop, even while a pipe is
    // still open.
    if (wait_ms <= 0) {
      if (!killed) kill(pid, SIGKILL);
      killed = true;
      wait_ms = 1000;
    }
    int n = poll(fds, 2, wait_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 && killed) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        (i == 0 ? r.out : r.err).append(buf, size_t(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  // Blocks until the child has ended, retrying when a signal interrupts the wait.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by SIGKILL (signal 9) gives 137.
  r.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

long PeakResidentKiB() {
  // VmHWM belongs to this process image alone; ru_maxrss would carry the
  // parent's figure across a spawn.
  FILE* f = fopen("/proc/self/status", "r");
  if (f) {
    char line[256];
    long kib = -1;
    while (fgets(line, sizeof line, f))
      if (sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    fclose(f);
    if (kib >= 0) return kib;
  }
  // This is the fallback when the status file cannot be opened or has no VmHWM line.
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

}  // namespace platform
