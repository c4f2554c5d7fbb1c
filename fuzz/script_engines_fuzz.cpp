// Runs each generated program twice, walking its tree and in its compiled
// form, from the same fresh state, and stops on the first difference in
// the outcome, the error text, the result or the variables left behind in
// self, other, the global scope and the script arguments. The bytes choose
// a program from a small grammar that favours loops, branches, locals,
// arrays, calls of scripts and the values that make the compiled form leave
// its fast paths (strings, missing variables, indices that need rounding,
// division by zero, scripts that give strings, fail or exit).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/stream.h"
#include "core/loading/game_settings.h"
#include "core/variables/builtin_variables.h"
#include "core/variables/script_host.h"
#include "core/world/instance.h"
#include "core/world/room_instances.h"
#include "functions/function_families.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/script_instance.h"
#include "script/script_table.h"
#include "script/script_state.h"
#include "script/value.h"
#include "script/variable_list.h"
#include "script/variables.h"
#include "tests/support/section_writers.h"

namespace {

class CProgramWriter {
 public:
  CProgramWriter(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  std::string Program() {
    std::string text;
    if (Pick(4) != 0) text = "var i, j, k, s, t; ";
    // Most programs give most variables and elements a value first, so
    // that runs get past the first read; which ones is the bytes' choice.
    const int set = Pick(3) != 0 ? Byte() | 0x0F : Byte();
    static const char* const kStarts[] = {"i = 0; ", "j = 1; ", "k = 2; ", "s = 0; ", "t = 3; p = 1.5; q = 2; ",
                                          "global.g = 1; u = 'ab'; ", "for (i = 0; i < 8; i += 1) a[i] = i; ",
                                          "for (i = 0; i < 4; i += 1) { b[i, 0] = i; b[i, 1] = -i; } i = 0; "};
    for (int n = 0; n < 8; ++n) {
      if (set & (1 << n)) text += kStarts[n];
    }
    const int statements = 1 + Pick(6);
    for (int n = 0; n < statements; ++n) text += Statement(0);
    return text;
  }

 private:
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int Pick(int k) { return Byte() % k; }

  std::string Name() {
    static const char* const kNames[] = {"i", "j", "k", "s", "t", "p", "q", "u", "x", "global.g", "self.p",
                                         "other.q", "argument0", "argument1"};
    return kNames[Pick(14)];
  }
  std::string Target() {
    switch (Pick(7)) {
      case 0: return "a[" + Expression(2) + "]";
      case 1: return "b[" + Expression(2) + ", " + Expression(2) + "]";
      // A variable (a local, when declared) used as an array too: its
      // element 0 is its plain value.
      case 2: return "k[" + Expression(2) + "]";
      default: return Name();
    }
  }
  std::string Constant() {
    static const char* const kConstants[] = {"0", "1", "2", "3", "7", "0.5", "1.5", "-1", "32000", "0.00000000000001",
                                             "'ab'", "''", "100", "2.5", "4"};
    return kConstants[Pick(15)];
  }
  std::string Expression(int depth) {
    if (depth > 3) return Pick(2) ? Constant() : Name();
    switch (Pick(11)) {
      case 0: case 1: return Constant();
      case 10: return ScriptCall(depth);
      case 2: case 3: return Name();
      case 4: return (Pick(4) ? "a[" : "k[") + Expression(depth + 1) + "]";
      case 5: return "b[" + Expression(depth + 1) + ", " + Expression(depth + 1) + "]";
      case 6: {
        static const char* const kUnary[] = {"-", "!", "+", "~"};
        return std::string(kUnary[Pick(4)]) + "(" + Expression(depth + 1) + ")";
      }
      case 7: {
        // Built-ins, most of them computing a real from reals (with errors
        // for some arguments), by name and argument count.
        static const std::pair<const char*, int> kCalls[] = {
            {"abs", 1},   {"string_length", 1}, {"sqrt", 1},   {"floor", 1}, {"ln", 1},      {"sign", 1},
            {"round", 1}, {"frac", 1},          {"exp", 1},    {"arcsin", 1}, {"power", 2},  {"logn", 2},
            {"min", 2},   {"max", 3},           {"median", 3}, {"arctan2", 2}, {"point_distance", 4}};
        const auto& [name, count] = kCalls[Pick(17)];
        std::string call = std::string(name) + "(";
        for (int k = 0; k < count; ++k) call += (k > 0 ? ", " : "") + Expression(depth + 1);
        return call + ")";
      }
      default: {
        static const char* const kBinary[] = {"+", "-", "*", "/", "div", "mod", "<", "<=", "==", "!=", ">=",
                                              ">", "&&", "||", "^^", "|", "&", "^", "<<", ">>"};
        return "(" + Expression(depth + 1) + " " + kBinary[Pick(20)] + " " + Expression(depth + 1) + ")";
      }
    }
  }
  // A call of one of the scripts LoadFuzzScripts gives, by name and
  // argument count.
  std::string ScriptCall(int depth) {
    static const std::pair<const char*, int> kScripts[] = {{"fz_add", 2},  {"fz_loop", 1}, {"fz_side", 1},
                                                           {"fz_text", 1}, {"fz_exit", 1}, {"fz_rec", 1},
                                                           {"fz_none", 0}, {"fz_arg", 2}};
    const auto& [name, count] = kScripts[Pick(8)];
    std::string call = std::string(name) + "(";
    for (int k = 0; k < count; ++k) call += (k > 0 ? ", " : "") + Expression(depth + 1);
    return call + ")";
  }
  std::string Block(int depth) {
    std::string text = "{ ";
    const int n = Pick(4);
    for (int i = 0; i < n; ++i) text += Statement(depth + 1);
    return text + "} ";
  }
  std::string Statement(int depth) {
    if (depth > 3) return Target() + " = " + Expression(2) + "; ";
    switch (Pick(17)) {
      case 0: case 1: case 2: {
        static const char* const kAssign[] = {" = ", " += ", " -= ", " *= ", " /= ", " |= "};
        return Target() + kAssign[Pick(6)] + Expression(0) + "; ";
      }
      case 3: return "if (" + Expression(0) + ") " + Statement(depth + 1);
      case 4: return "if (" + Expression(0) + ") " + Statement(depth + 1) + " else " + Statement(depth + 1);
      case 5: return "while (" + Expression(0) + ") " + Statement(depth + 1);
      // In braces: after a loop's head, `do` would be read as the head's
      // optional keyword.
      case 6: return "{ do " + Statement(depth + 1) + " until (" + Expression(0) + "); } ";
      case 7: {
        const std::string v = Pick(3) ? "i" : Name();
        // The start is any statement now and then (a break, exit or return
        // there leaves the loop another way).
        std::string start = v + " = " + Constant() + ";";
        if (Pick(6) == 0) {
          start = Statement(depth + 1);
          while (!start.empty() && start.back() == ' ') start.pop_back();
          if (start.empty() || start.back() != ';') start += ";";
        }
        return "for (" + start + " " + v + " < " + Expression(1) + "; " + v + " += " + Constant() + ") " +
               Statement(depth + 1);
      }
      case 8: return Block(depth);
      case 9: return Pick(2) ? "break; " : "continue; ";
      case 10: return Pick(4) ? "exit; " : "return " + Expression(0) + "; ";
      case 11: return "repeat (" + Expression(1) + ") " + Statement(depth + 1);
      case 12: {
        // A case that may fall through, a string case, a default before
        // a case.
        std::string text = "switch (" + Expression(1) + ") { case 1: " + Statement(depth + 1);
        if (Pick(2)) text += " break;";
        text += " case 'ab': " + Statement(depth + 1) + " default: " + Statement(depth + 1);
        return text + (Pick(2) ? " case 2: " + Statement(depth + 1) : "") + "} ";
      }
      case 13: {
        static const char* const kTargets[] = {"other", "all", "self", "0", "1", "100002", "noone"};
        return "with (" + std::string(kTargets[Pick(7)]) + ") " + Statement(depth + 1);
      }
      case 14: return ";";
      case 15: return ScriptCall(1) + "; ";
      default: return "var " + std::string(Pick(2) ? "j" : "u") + "; ";
    }
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The scripts programs call: on the tree and compiled (with a loop), giving
// reals, texts or nothing, failing, leaving by exit, changing the caller's
// instance and global variables, recursing, writing their own arguments.
void LoadFuzzScripts() {
  static const std::vector<std::pair<std::string, std::string>> kScripts = {
      {"fz_add", "return argument0 + argument1;"},
      {"fz_loop", "var i, s; s = 0; for (i = 0; i < argument0 && i < 20; i += 1) s += i; return s;"},
      {"fz_side", "global.g += 1; a[1] = argument0; s = argument0; return global.g;"},
      {"fz_text", "if (argument0 > 1) return 'ab'; return argument0;"},
      {"fz_exit", "if (argument0) exit; return 3;"},
      {"fz_rec", "if (argument0 < 2 || argument0 > 8) return 1; return fz_rec(argument0 - 1) + fz_rec(argument0 - 2);"},
      {"fz_none", ""},
      {"fz_arg", "var i; for (i = 0; i < 2; i += 1) argument0 += argument[1]; return argument0;"},
  };
  CStream section;
  WriteScriptSources(section, kScripts);
  if (!LoadScripts(section) || !CompileScripts()) {
    std::fprintf(stderr, "fuzz scripts failed: %s\n", g_errors.code_error_text.c_str());
    std::abort();
  }
}

struct ROutcome {
  bool ok = false;
  std::string error;
  std::string result;
  std::string variables;
  std::string reports;  // the run-time errors reported, in order
};

// The run-time errors reported during a run, in place of the error window.
std::string& Reports() {
  static std::string reports;
  return reports;
}

// A value as bytes: its real's bits and its text.
std::string Bytes(const RValue& v) {
  std::string text(reinterpret_cast<const char*>(&v.real), sizeof v.real);
  return text + (v.IsString() ? "s" : "r") + v.Str();
}

std::string Saved(const CVariableList& list) {
  CStream stream;
  list.SaveToStream(stream);
  return std::string(reinterpret_cast<const char*>(stream.Data()), stream.Size());
}

ROutcome RunIn(const std::string& source, bool compiled, bool zero) {
  InitGlobalVariables();
  g_settings.uninitialised_zero = zero;
  CRoomInstances room;
  CInstance self(100001, 0, 0, 0);
  CInstance other(100002, 0, 0, 1);
  room.Add(&self);
  room.Add(&other);
  SetCurrentRoomInstances(&room);
  g_script.compiled_programs = compiled;
  g_script.step_budget = 5000;
  g_script.element_budget = 100000;
  g_script.random_seed = 1;
  g_errors.code_error_latched = false;
  g_errors.code_error_text.clear();
  for (RValue& argument : g_script.outermost_arguments) argument = RValue();
  ROutcome outcome;
  // Programs without a loop are left to the tree; an empty loop first makes
  // every program run compiled.
  CCode code("var loop_; for (loop_ = 0; loop_ < 1; loop_ += 1) {} " + source, false);
  if (code.Compile()) {
    RValue result;
    Reports().clear();
    outcome.ok = ExecuteCode(&self, &other, &code, result);
    outcome.reports = Reports();
    outcome.error = outcome.ok ? "" : g_errors.code_error_text;
    outcome.result = Bytes(result);
    outcome.variables = Saved(VariablesOf(&self)) + "|" + Saved(VariablesOf(&other)) + "|" + Saved(GlobalVariables());
    for (const RValue& argument : g_script.outermost_arguments) outcome.variables += "|" + Bytes(argument);
  }
  SetCurrentRoomInstances(nullptr);
  g_script.compiled_programs = false;
  g_script.step_budget = -1;
  g_script.element_budget = -1;
  g_errors.code_error_latched = false;
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;
  static bool prepared = false;
  if (!prepared) {
    prepared = true;
    InstallGameScriptHost();
    RegisterAllFunctions();
    RegisterBuiltinVariables();  // argument0 .. argument15 and argument[] among them
    g_script.max_string_length = 1 << 12;
    LoadFuzzScripts();
    SetErrorOutput({[] { return RErrorSettings{}; }, [](const std::string& text, bool) {
                      Reports() += text + "|";
                      return false;
                    }});
  }
  if (size == 0) return 0;
  const bool zero = (data[0] & 1) != 0;
  const std::string source = CProgramWriter(data + 1, size - 1).Program();
  const ROutcome tree = RunIn(source, false, zero);
  const ROutcome compiled = RunIn(source, true, zero);
  if (tree.ok != compiled.ok || tree.error != compiled.error || tree.result != compiled.result ||
      tree.variables != compiled.variables || tree.reports != compiled.reports) {
    std::fprintf(stderr, "engines differ (uninitialised zero %d) on:\n%s\ntree: %d %s\ncompiled: %d %s\n", zero,
                 source.c_str(), tree.ok, tree.error.c_str(), compiled.ok, compiled.error.c_str());
    std::abort();
  }
  g_settings.uninitialised_zero = false;
  return 0;
}
