// What recording the place of every built-in call costs: the tree walker
// notes the code and position of each call it makes (two stores on the way
// in, two on the way out) so that a built-in's error names where it was
// called from. bench_call_place_off is this program built with an
// interpreter that records nothing there (bench/variants/); bench_call_place
// runs it beside itself, the two taking turns, so both are measured in the
// same run on the same machine load.
//
// The loop: 1,000,000 rounds of four built-ins without a real form (the
// calls the tree walker makes itself): is_real, is_string, string_length
// and ord; and the same loop with the calls replaced by reads of variables,
// which tells what the calls themselves cost. Both with compiled programs
// on (as games run) and with the tree walker alone.
//
// The two programs differ in more than the call place (where the linker
// puts the interpreter, for one), so the loop without calls is measured in
// both as a check of that; and, in this one program, a built-in's handler
// is called twenty million times through its pointer with the scope and
// without: what the scope alone costs.
//
// CPU time, median of 11 runs of each. Prints figures; never fails on
// timings.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/variables/builtin_variables.h"
#include "core/variables/script_host.h"
#include "core/world/instance.h"
#include "functions/function_families.h"
#include "script/error_report.h"
#include "script/function_registry.h"
#include "script/interpreter.h"
#include "script/script_state.h"
#include "script/value.h"

namespace {

constexpr int32_t kRounds = 1000000;
constexpr int32_t kCallsPerRound = 4;
constexpr int32_t kRuns = 11;

const char* const kCalls =
    "var i, s, t; s = 0; t = \"abc\"; for (i = 0; i < 1000000; i += 1) "
    "s += is_real(i) + is_string(t) + string_length(t) + ord(t); return s;";
const char* const kReads =
    "var i, s, t, a, b, c, d; s = 0; t = \"abc\"; a = 1; b = 1; c = 3; d = 97; for (i = 0; i < 1000000; i += 1) "
    "s += a + b + c + d; return s;";

double CpuMs() { return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC; }

// The call alone, in this one program: a built-in's handler called through
// its pointer as the tree walker calls it, inside the call place's scope or
// not; ms for kDirectCalls calls.
constexpr int32_t kDirectCalls = 20000000;

[[maybe_unused]] double DirectCallsMs(bool place) {
  static const CCode code("x", true);
  int32_t id = -1;
  FindBuiltinFunction("is_real", id);
  const TFunctionHandler handler = GetBuiltinFunction(id)->handler;
  RValue args[1], result;
  args[0].SetReal(1);
  double sum = 0;
  const double start = CpuMs();
  for (int32_t k = 0; k < kDirectCalls; ++k) {
    if (place) {
      const CBuiltinCallScope call(&code, k);
      handler(nullptr, nullptr, 1, args, result);
    } else {
      handler(nullptr, nullptr, 1, args, result);
    }
    sum += result.real;
  }
  const double ms = CpuMs() - start;
  if (sum != kDirectCalls) std::exit(1);
  return ms;
}

// The CPU time of one run of the code.
double RunMs(CInstance* self, const CCode& code) {
  RValue result;
  const double start = CpuMs();
  ExecuteCode(self, self, &code, result);
  const double ms = CpuMs() - start;
  if (result.real != 102.0 * kRounds) {
    std::printf("the loop gave %g\n", result.real);
    std::exit(1);
  }
  return ms;
}

// One run of each form in each mode: calls and reads, compiled programs on
// and off.
std::vector<double> MeasureOnce() {
  static CInstance self(100001, 0, 0, 0);
  static CCode calls(kCalls, false), reads(kReads, false);
  static const bool compiled = calls.Compile() && reads.Compile();
  if (!compiled) {
    std::printf("the loops do not compile\n");
    std::exit(1);
  }
  std::vector<double> ms;
  for (bool programs : {true, false}) {
    g_script.compiled_programs = programs;
    ms.push_back(RunMs(&self, calls));
    ms.push_back(RunMs(&self, reads));
  }
  g_script.compiled_programs = true;
  return ms;
}

[[maybe_unused]] double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Start() {
  InstallGameScriptHost();
  RegisterBuiltinVariables();
  RegisterAllFunctions();
  SetErrorOutput({ErrorOutput().settings, [](const std::string& text, bool) {
                    std::fprintf(stderr, "%s\n", text.c_str());
                    return false;
                  }});
}

}  // namespace

int main(int argc, char** argv) {
  Start();
  // The variant prints one run's figures for the program that runs it.
  if (argc > 1 && std::string(argv[1]) == "--once") {
    for (double ms : MeasureOnce()) std::printf("%.3f\n", ms);
    return 0;
  }
#ifdef CALL_PLACE_OFF_EXE
  {
    std::vector<double> with, without;
    for (int32_t run = 0; run < kRuns; ++run) {
      with.push_back(DirectCallsMs(true));
      without.push_back(DirectCallsMs(false));
    }
    const double w = Median(with), wo = Median(without);
    std::printf("%d calls of a built-in's handler through its pointer, CPU ms, median of %d taking turns:\n",
                kDirectCalls, kRuns);
    std::printf("   %12s %12s %8s %14s\n", "call place", "none", "ratio", "ns per call");
    std::printf("   %12.2f %12.2f %8.3f %14.2f\n\n", w, wo, w / wo, (w - wo) * 1e6 / kDirectCalls);
  }
  const std::string figures = (std::filesystem::temp_directory_path() / "call_place_off.txt").string();
  const std::string other = std::string(CALL_PLACE_OFF_EXE) + " --once > " + figures;
  std::vector<std::vector<double>> with(4), without(4);
  MeasureOnce();  // warm
  for (int32_t run = 0; run < kRuns; ++run) {
    const std::vector<double> mine = MeasureOnce();
    if (std::system(other.c_str()) != 0) {
      std::printf("could not run %s\n", CALL_PLACE_OFF_EXE);
      return 1;
    }
    std::ifstream in(figures);
    for (size_t k = 0; k < 4; ++k) {
      double ms = 0;
      if (!(in >> ms)) {
        std::printf("the variant printed no figures\n");
        return 1;
      }
      with[k].push_back(mine[k]);
      without[k].push_back(ms);
    }
  }
  std::remove(figures.c_str());
  std::printf("%d rounds of 4 built-in calls, CPU ms, median of %d:\n", kRounds, kRuns);
  std::printf("   %-26s %12s %12s %8s %14s\n", "", "call place", "none", "ratio", "ns per call");
  const char* modes[2] = {"compiled programs on", "tree walker alone"};
  for (size_t m = 0; m < 2; ++m) {
    const double w = Median(with[2 * m]), wo = Median(without[2 * m]);
    const double rw = Median(with[2 * m + 1]), rwo = Median(without[2 * m + 1]);
    std::printf("   %-26s %12.2f %12.2f %8.3f %14.2f\n", modes[m], w, wo, w / wo,
                (w - wo) * 1e6 / (double(kRounds) * kCallsPerRound));
    std::printf("   %-26s %12.2f %12.2f %8.3f\n", "  the same reading variables", rw, rwo, rw / rwo);
    std::printf("   %-26s %12.2f %12.2f\n", "  the calls alone (ns each)", (w - rw) * 1e6 / (double(kRounds) * kCallsPerRound),
                (wo - rwo) * 1e6 / (double(kRounds) * kCallsPerRound));
  }
#else
  const std::vector<double> ms = MeasureOnce();
  std::printf("without the call place: calls %.2f ms, reads %.2f ms (compiled programs on); %.2f, %.2f (tree walker)\n",
              ms[0], ms[1], ms[2], ms[3]);
#endif
  return 0;
}
