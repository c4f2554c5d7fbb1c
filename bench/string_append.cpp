// Appending to a text held by one variable, as the count grows: `s = s + 'ab'`
// against `s += 'ab'` (the baseline, appended in place) and Lua 5.4's
// `s = s .. "ab"`, all in the same run. Ours runs as a local and as an
// instance variable, in the compiled form and by walking the tree. Each
// figure is the processor time (user and system) per append, best of three;
// flat figures mean linear appends. A count is skipped where the last one,
// grown quadratically, would take over twenty seconds. Prints figures; never
// fails on timings, only when a side gives the wrong length.
#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "bench/lua_comparison.h"
#include "bench/processor_time.h"
#include "core/variables/script_host.h"
#include "functions/function_families.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/script_state.h"
#include "script/value.h"
#include "script/variable_names.h"

namespace {

using luacompare::RWorld;

// One way of appending: its program for n appends (leaving the text in r),
// or null for a Lua one.
struct RForm {
  const char* name;
  std::string (*ours)(int64_t n);
  bool compiled = true;
  bool lua = false;
  double last_ns = 0;
  int64_t last_n = 0;
};

std::string Count(int64_t n) { return std::to_string(n); }

bool WithinBudget(const RForm& form, int64_t n) {
  if (form.last_n == 0) return true;
  const double grown = static_cast<double>(n) / static_cast<double>(form.last_n);
  return form.last_ns * 1e-9 * static_cast<double>(n) * grown <= 20.0;
}

// Nanoseconds per append; false when the text came out of the wrong length.
bool MeasureOurs(RWorld& world, RForm& form, int64_t n, double& ns) {
  CCode code(form.ours(n), false);
  if (!code.Compile()) {
    std::printf("compile error: %s\n", g_errors.code_error_text.c_str());
    return false;
  }
  g_script.compiled_programs = form.compiled;
  const double ms = ProcessorMillis([&] {
    world.self.variables.Clear();
    RValue ignored;
    if (!ExecuteCode(&world.self, &world.self, &code, ignored))
      std::printf("run error: %s\n", g_errors.code_error_text.c_str());
  });
  g_script.compiled_programs = true;
  RValue r;
  world.self.variables.GetValue(GetUserVariableId("r"), 0, r);
  ns = ms * 1e6 / static_cast<double>(n);
  return r.IsString() && static_cast<int64_t>(r.Str().size()) == 2 * n;
}

bool MeasureLua(int64_t n, double& ns) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  const std::string program =
      "local s = '' for i = 1, " + Count(n) + " do s = s .. 'ab' end return #s";
  double length = 0;
  const double ms = ProcessorMillis([&] {
    if (luaL_dostring(L, program.c_str()) != LUA_OK) std::printf("lua error: %s\n", lua_tostring(L, -1));
    else length = lua_tonumber(L, -1);
    lua_settop(L, 0);
  });
  lua_close(L);
  ns = ms * 1e6 / static_cast<double>(n);
  return length == 2.0 * static_cast<double>(n);
}

}  // namespace

int main() {
  InstallGameScriptHost();
  RegisterAllFunctions();
  RForm forms[] = {
      {"s = s + 'ab' (local, compiled)",
       [](int64_t n) { return "var i, s; s = ''; for (i = 0; i < " + Count(n) + "; i += 1) s = s + 'ab'; r = s;"; }},
      {"s = s + 'ab' (instance, compiled)",
       [](int64_t n) { return "var i; s = ''; for (i = 0; i < " + Count(n) + "; i += 1) s = s + 'ab'; r = s;"; }},
      {"s = s + 'a' + 'b' (instance, compiled)",
       [](int64_t n) { return "var i; s = ''; for (i = 0; i < " + Count(n) + "; i += 1) s = s + 'a' + 'b'; r = s;"; }},
      {"s = s + 'ab' (instance, tree)",
       [](int64_t n) { return "var i; s = ''; for (i = 0; i < " + Count(n) + "; i += 1) s = s + 'ab'; r = s;"; },
       false},
      {"baseline: s += 'ab' (local, compiled)",
       [](int64_t n) { return "var i, s; s = ''; for (i = 0; i < " + Count(n) + "; i += 1) s += 'ab'; r = s;"; }},
      {"baseline: s += 'ab' (instance, tree)",
       [](int64_t n) { return "var i; s = ''; for (i = 0; i < " + Count(n) + "; i += 1) s += 'ab'; r = s;"; },
       false},
      {"Lua 5.4: s = s .. 'ab'", nullptr, true, true},
  };
  RWorld world;
  bool right = true;
  std::printf("%-40s %12s %12s %12s %12s\n", "ns an append, processor time", "10,000", "40,000", "100,000",
              "1,000,000");
  for (RForm& form : forms) {
    std::printf("%-40s", form.name);
    for (int64_t n : {10000, 40000, 100000, 1000000}) {
      if (!WithinBudget(form, n)) {
        std::printf(" %12s", "skipped");
        continue;
      }
      double ns = 0;
      const bool ok = form.lua ? MeasureLua(n, ns) : MeasureOurs(world, form, n, ns);
      right = right && ok;
      form.last_ns = ns;
      form.last_n = n;
      std::printf(" %12.1f%s", ns, ok ? "" : "!");
      std::fflush(stdout);
    }
    std::printf("\n");
  }
  if (!right) std::printf("! a text came out of the wrong length\n");
  return right ? 0 : 1;
}
