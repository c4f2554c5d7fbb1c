// Compilation time of large programs: generated programs of about 1,000 and
// 5,000 lines of mixed statements (assignments, ifs, switches, calls of
// built-ins and of a script, for and while loops), compiled to the tree
// alone and then to the compiled form (made here explicitly, off any run).
// The generator is deterministic, so every run compiles the same texts.
// Prints figures; never fails on timings.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/stream.h"
#include "core/variables/builtin_variables.h"
#include "core/variables/script_host.h"
#include "functions/function_families.h"
#include "script/bytecode.h"
#include "script/error_report.h"
#include "script/script_table.h"
#include "script/value.h"
#include "tests/support/section_writers.h"

namespace {

using Clock = std::chrono::steady_clock;
double Millis(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// A small linear congruential generator: the same programs on every run
// and every platform.
class CSequence {
 public:
  uint32_t Next(uint32_t bound) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state_ >> 33) % bound;
  }

 private:
  uint64_t state_ = 12345;
};

class CProgramWriter {
 public:
  std::string Write(int32_t lines) {
    text_ = "var a0, a1, a2, a3, a4, a5, a6, a7, i, s;\n";
    for (int k = 0; k < 8; ++k) Line("a" + std::to_string(k) + " = " + std::to_string(k + 1) + ";");
    for (int k = 0; k < 12; ++k) Line("f" + std::to_string(k) + " = " + std::to_string(k + 1) + ";");
    // The body in a loop that runs once, as a game's larger code often is.
    Line("var round; for (round = 0; round < 1; round += 1) {");
    while (lines_ < lines - 1) Statement();
    Line("}");
    return text_;
  }

 private:
  std::string Local() { return "a" + std::to_string(seq_.Next(8)); }
  std::string Field() { return "f" + std::to_string(seq_.Next(12)); }
  std::string Small() { return std::to_string(1 + seq_.Next(9)); }  // never a constant divisor 0
  std::string Operand() {
    switch (seq_.Next(3)) {
      case 0: return Local();
      case 1: return Small();
      default: return Field();
    }
  }
  std::string Expression() {
    static const char* const kOps[] = {" + ", " - ", " * ", " / ", " mod "};
    std::string e = Operand();
    // Divisions by constants only: the programs also run without errors.
    for (uint32_t n = seq_.Next(3); n > 0; --n) {
      const uint32_t op = seq_.Next(5);
      e += kOps[op] + (op >= 3 ? Small() : Operand());
    }
    return e;
  }
  std::string BuiltinCall() {
    switch (seq_.Next(5)) {
      case 0: return "max(" + Operand() + ", abs(" + Expression() + "))";
      case 1: return "sqrt(abs(" + Operand() + ")) + floor(" + Operand() + " / 3)";
      case 2: return "point_distance(" + Operand() + ", " + Operand() + ", " + Small() + ", " + Small() + ")";
      case 3: return "string_length(string(" + Operand() + "))";
      default: return "min(" + Operand() + ", " + Operand() + ")";
    }
  }
  void Line(const std::string& line) {
    text_ += line;
    text_ += '\n';
    ++lines_;
  }

  // Mostly straight-line statements; a loop in about one statement of ten
  // (each loop inside the outer one costs the compiled form registers of its
  // own, which a program has a limited number of).
  void Statement() {
    switch (seq_.Next(20)) {
      case 0:
      case 1:
      case 2:
      case 3: Line(Local() + " = " + Expression() + ";"); break;
      case 4:
      case 5: Line(Field() + " += " + Expression() + ";"); break;
      case 6:
      case 7:
      case 8:
        Line("if (" + Operand() + " > " + Small() + " && " + Operand() + " < " + Small() + ") {");
        Line("  " + Local() + " = " + Expression() + ";");
        Line("} else " + Field() + " = " + Small() + ";");
        break;
      case 9:
      case 10:
        Line("switch (" + Local() + " mod 4) {");
        Line("  case 0: " + Local() + " += 1; break;");
        Line("  case 1: " + Field() + " = " + Expression() + "; break;");
        Line("  default: " + Local() + " = " + Small() + ";");
        Line("}");
        break;
      case 11:
      case 12:
      case 13:
      case 14: Line(Local() + " = " + BuiltinCall() + ";"); break;
      case 15:
        Line("for (i = 0; i < " + Small() + "; i += 1) {");
        Line("  " + Local() + " += i * " + Small() + ";");
        Line("}");
        break;
      case 16:
        Line("s = 0;");
        Line("while (s < " + Small() + " && " + Local() + " >= 0) s += 1;");
        break;
      default: Line(Field() + " = add3(" + Operand() + ", " + Operand() + ", " + Small() + ");"); break;
    }
  }

  CSequence seq_;
  std::string text_;
  int32_t lines_ = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Measure(int32_t lines, int32_t rounds) {
  const std::string source = CProgramWriter().Write(lines);
  std::vector<double> tree, compiled, total;
  bool made = true;
  for (int32_t round = 0; round < rounds; ++round) {
    const auto a = Clock::now();
    CCode code(source, false);
    if (!code.Compile()) {
      std::printf("compile error: %s\n", g_errors.code_error_text.substr(g_errors.code_error_text.rfind('\n') + 1).c_str());
      return;
    }
    const auto b = Clock::now();
    made = BytecodeFor(&code, false) != nullptr && made;
    const auto c = Clock::now();
    tree.push_back(Millis(a, b));
    compiled.push_back(Millis(b, c));
    total.push_back(Millis(a, c));
  }
  std::printf("%6d lines  tree %8.3f / %8.3f ms  compiled form %8.3f / %8.3f ms  both %8.3f / %8.3f ms%s\n", lines,
              *std::min_element(tree.begin(), tree.end()), Median(tree),
              *std::min_element(compiled.begin(), compiled.end()), Median(compiled),
              *std::min_element(total.begin(), total.end()), Median(total),
              made ? "" : "  (no compiled form made)");
}

}  // namespace

// An argument, when given, is the number of rounds per size (min / median
// are printed); "print N" prints the program of N lines instead.
int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "print") {
    std::fputs(CProgramWriter().Write(std::atoi(argv[2])).c_str(), stdout);
    return 0;
  }
  const int32_t rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  InstallGameScriptHost();
  RegisterBuiltinVariables();
  RegisterAllFunctions();
  CStream section;
  WriteScriptSources(section, {{"add3", "return argument0 + argument1 * argument2;"}});
  if (!LoadScripts(section) || !CompileScripts()) {
    std::printf("scripts failed: %s\n", g_errors.code_error_text.c_str());
    return 1;
  }
  std::printf("min / median of %d rounds\n", rounds);
  Measure(1000, rounds);
  Measure(5000, rounds);
  return 0;
}
