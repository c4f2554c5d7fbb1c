// Whether the interpreter's speed depends on where the program lands in
// memory: one arithmetic loop (whole-number mod and div, reals with
// fractional parts) runs in the code runner many times, each run a fresh
// process, so each gets a new address layout. Two series in the same run,
// their runs in turn: with the layout randomised (as programs normally
// start) and with randomisation off (every run the same layout, the
// baseline of how much runs differ for other reasons). Each prints the fastest and slowest run's
// processor time and their ratio, and every run's time; a ratio near 1 in
// both says the layout does not matter. Prints figures; fails only when a run fails or gives
// another result.
//
//   bench_interpreter_layout [runs] [run_code executable]   (30, the one built beside it)
#include <fcntl.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kLoop =
    "var i, j, s, a;\n"
    "s = 0;\n"
    "for (i = 0; i < 20000000; i += 1) { a = i mod 7; if (a > 3) s += i * 0.5 - a; else s -= a div 2; }\n"
    "return s;\n";

struct RRun {
  double seconds = -1;  // processor time of the whole process; negative when it failed
  std::string output;
};

// Runs the code runner on the program file once, in a process of its own,
// with address randomisation on or off.
RRun RunOnce(const char* runner, const char* program, bool randomised) {
  int out[2];
  if (pipe(out) != 0) return {};
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    if (!randomised && personality(personality(0xffffffff) | ADDR_NO_RANDOMIZE) < 0) _exit(126);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(runner, runner, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  RRun run;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  rusage usage{};
  if (child <= 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {};
  run.seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return run;
}

// A series' line: fastest, median and slowest, their ratio, and every
// run's time in the order they ran (a busy moment on the machine shows as
// a few neighbouring slow runs, in both series).
void PrintSeries(const char* name, const std::vector<double>& times) {
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  const double fastest = sorted.front(), slowest = sorted.back();
  std::printf("%-18s %5zu %9.3f %9.3f %9.3f %7.2f%s\n  ", name, times.size(), fastest, sorted[sorted.size() / 2],
              slowest, slowest / fastest, slowest <= 1.2 * fastest ? "" : "  (over 1.2)");
  for (double t : times) std::printf(" %.2f", t);
  std::printf("\n");
}

// The runs, randomised and not in turn so that the machine's own ups and
// downs fall on both series alike; false when a run failed or its result
// differs from the first run's.
bool RunSeries(const char* runner, const char* program, int runs) {
  std::vector<double> times[2];
  std::string expected;
  for (int i = 0; i < 2 * runs; ++i) {
    const bool randomised = i % 2 == 0;
    const RRun run = RunOnce(runner, program, randomised);
    if (run.seconds < 0) {
      std::fprintf(stderr, "run %d failed%s\n", i + 1, randomised ? "" : " (is randomisation allowed off here?)");
      return false;
    }
    if (expected.empty()) expected = run.output;
    if (run.output != expected) {
      std::fprintf(stderr, "run %d gave %s, not %s", i + 1, run.output.c_str(), expected.c_str());
      return false;
    }
    times[randomised ? 0 : 1].push_back(run.seconds);
  }
  std::printf("%-18s %5s %9s %9s %9s %7s\n", "layout", "runs", "fastest s", "median s", "slowest s", "ratio");
  PrintSeries("randomised", times[0]);
  PrintSeries("not randomised", times[1]);
  // Each randomised run against the fixed-layout run just after it: what
  // the machine did to both cancels, what the layout did stays.
  std::vector<double> paired;
  for (size_t k = 0; k < times[0].size(); ++k) paired.push_back(times[0][k] / times[1][k]);
  const auto [low, high] = std::minmax_element(paired.begin(), paired.end());
  std::printf("randomised / the fixed-layout run after it: %.2f to %.2f\n", *low, *high);
  std::printf("result %s", expected.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
  const char* runner = argc > 2 ? argv[2] : RUN_CODE_EXE;
  if (runs < 1) {
    std::fprintf(stderr, "usage: bench_interpreter_layout [runs] [run_code executable]\n");
    return 2;
  }
  // The program's file, under the machine's temporary folder; mkstemp
  // makes the six X of the name unique.
  std::error_code ec;
  std::string program = (std::filesystem::temp_directory_path(ec) / "interpreter_layout_XXXXXX").string();
  const int fd = ec ? -1 : mkstemp(program.data());
  if (fd < 0) {
    std::fprintf(stderr, "bench_interpreter_layout: no file for the program in the temporary folder\n");
    return 1;
  }
  close(fd);
  std::ofstream(program) << kLoop;
  const bool ok = RunSeries(runner, program.c_str(), runs);
  unlink(program.c_str());
  return ok ? 0 : 1;
}
