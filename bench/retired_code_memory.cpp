// The memory a program holds while it makes and deletes resources with code
// in one run: each program runs in the code runner, a child process, and
// its peak resident size is read when it ends. The baselines, in the same
// run: an empty program, and the same rounds of objects made and deleted
// with no code. Prints figures; fails only when a program does.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Peak resident size of run_code running the program, in MB; negative when
// it failed.
double PeakMb(const std::string& program) {
  char path[] = "/tmp/retired_code_memory_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  close(fd);
  std::ofstream(path) << program;
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execl(RUN_CODE_EXE, RUN_CODE_EXE, path, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  const bool waited = child > 0 && wait4(child, &status, 0, &usage) == child;
  unlink(path);
  if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return double(usage.ru_maxrss) / 1024.0;  // kilobytes
}

}  // namespace

int main() {
  constexpr int kRounds = 200000;
  const std::string rounds = "repeat (" + std::to_string(kRounds) + ") ";
  const struct {
    const char* what;
    std::string program;
  } programs[] = {
      {"baseline: an empty program", "x = 1;"},
      {"baseline: object_add + object_delete, no code",
       rounds + "{ o = object_add(); object_delete(o); }"},
      {"object_add + object_event_add + object_delete",
       rounds + "{ o = object_add(); object_event_add(o, ev_step, ev_step_normal, 'x = 1;'); object_delete(o); }"},
      {"timeline_add + timeline_moment_add + timeline_delete",
       rounds + "{ t = timeline_add(); timeline_moment_add(t, 0, 'x = 1;'); timeline_delete(t); }"},
  };
  bool ok = true;
  std::printf("peak resident size of one run_code program, %d rounds each:\n", kRounds);
  for (const auto& p : programs) {
    const double mb = PeakMb(p.program);
    ok = ok && mb >= 0;
    if (mb < 0)
      std::printf("  %-52s failed\n", p.what);
    else
      std::printf("  %-52s %8.1f MB\n", p.what, mb);
  }
  return ok ? 0 : 1;
}
