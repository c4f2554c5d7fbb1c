// Runs the same small programs in the game's language and in Lua 5.4 and
// prints the time ratio of each (ours / Lua), each side timed as the best of
// five runs. Both sides are compiled before the clock starts and start every
// run from fresh state (arrays and instance variables rebuilt). Both sides
// must agree on a checksum; timings never fail the run. A second table shows
// the time per string append as the count grows (flat when appends are
// linear).
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/lua_comparison.h"
#include "core/world/instance.h"
#include "core/world/room_instances.h"
#include "core/variables/script_host.h"
#include "base/stream.h"
#include "functions/function_families.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/function_registry.h"
#include "script/value.h"
#include "script/variable_names.h"
#include "script/script_table.h"
#include "script/variables.h"

namespace {

using luacompare::Millis;
using luacompare::RWorld;

bool BenchAdd(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  result.SetReal(args[0].real + args[1].real);
  return true;
}

int LuaBenchAdd(lua_State* L) {
  lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
  return 1;
}

bool ArgumentGetter0(CInstance*, int32_t, RValue& v) { v = g_script.arguments[0]; return true; }

// The scripts the programs call, loaded through the script table.
void LoadBenchScripts() {
  if (FindBuiltinVariable("argument0") < 0) RegisterVariable("argument0", ArgumentGetter0, nullptr, false);
  CStream section;
  section.WriteInteger(800);
  section.WriteInteger(1);
  CStream slot;
  slot.WriteBoolean(true);
  slot.WriteString("fib");
  slot.WriteInteger(800);
  slot.WriteString("if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2);");
  section.WriteCompressedStream(slot);
  section.SetPosition(0);
  if (!LoadScripts(section) || !CompileScripts()) std::fprintf(stderr, "scripts failed: %s\n", g_errors.code_error_text.c_str());
}

struct RProgram {
  std::string name;
  std::string ours;   // leaves its checksum in the variable r
  std::string lua;    // returns its checksum
  // Sets up what every run of ours starts from (after self's variables are
  // cleared); the Lua side sets up in lua_setup, run once before timing.
  std::function<void(RWorld&)> prepare;
  std::string lua_setup;
};

// The variables v0 .. v{k-1} holding 1 .. k, as our code and as Lua fields of self.
std::string LookupFields(int k, bool lua) {
  std::string text;
  for (int i = 0; i < k; ++i) {
    std::string n = std::to_string(i);
    text.append(lua ? "self.v" : "v").append(n).append(" = ").append(std::to_string(i + 1)).append(lua ? " " : "; ");
  }
  return text;
}

std::vector<RProgram> Programs() {
  std::vector<RProgram> p;
  p.push_back({"numeric loop",
               "var i, s; s = 0; for (i = 0; i < 1000000; i += 1) s += i * 2 mod 7; r = s;",
               "local s = 0 for i = 0, 999999 do s = s + (i * 2) % 7 end return s", nullptr, ""});
  p.push_back({"fib 27 (script calls)", "r = fib(27);",
               "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
               "return fib(27)",
               nullptr, ""});
  p.push_back({"string building (lua table.concat)",
               "var i, s; s = ''; for (i = 0; i < 100000; i += 1) s += 'ab'; r = s;",
               "local t = {} for i = 1, 100000 do t[i] = 'ab' end return #table.concat(t)", nullptr, ""});
  p.push_back({"string building (lua naive ..)",
               "var i, s; s = ''; for (i = 0; i < 20000; i += 1) s += 'ab'; r = s;",
               "local s = '' for i = 0, 19999 do s = s .. 'ab' end return #s", nullptr, ""});
  p.push_back({"1D array fill and sum",
               "var i, k, s; s = 0; for (k = 0; k < 20; k += 1) { for (i = 0; i < 10000; i += 1) a[i] = i + k;"
               " for (i = 0; i < 10000; i += 1) s += a[i]; } r = s;",
               "local a = {} local s = 0 for k = 0, 19 do for i = 0, 9999 do a[i] = i + k end "
               "for i = 0, 9999 do s = s + a[i] end end return s",
               nullptr, ""});
  p.push_back({"1D array indexed by an expression",
               "var i, s; s = 0; for (i = 0; i < 32000; i += 1) a[i] = i;"
               " for (i = 0; i < 300000; i += 1) s += a[i mod 32000]; r = s;",
               "local a = {} local s = 0 for i = 0, 31999 do a[i] = i end "
               "for i = 0, 299999 do s = s + a[i % 32000] end return s",
               nullptr, ""});
  p.push_back({"2D array fill and sum",
               "var i, j, k, s; s = 0; for (k = 0; k < 20; k += 1) { for (i = 0; i < 100; i += 1)"
               " for (j = 0; j < 100; j += 1) b[i, j] = i * j + k;"
               " for (i = 0; i < 100; i += 1) for (j = 0; j < 100; j += 1) s += b[i, j]; } r = s;",
               "local b = {} local s = 0 for k = 0, 19 do for i = 0, 99 do local row = b[i] or {} b[i] = row "
               "for j = 0, 99 do row[j] = i * j + k end end "
               "for i = 0, 99 do local row = b[i] for j = 0, 99 do s = s + row[j] end end end return s",
               nullptr, ""});
  p.push_back({"built-in calls, instance and global variables",
               "var i; x = 0; global.g = 3; for (i = 0; i < 300000; i += 1) x = bench_add(x, global.g) - 1; r = x;",
               "local self = {} self.x = 0 g = 3 for i = 0, 299999 do self.x = bench_add(self.x, g) - 1 end "
               "return self.x",
               nullptr, ""});
  for (int k : {1, 16, 256}) {
    // v0 was made first, so a search from the newest variable back meets it
    // last; the loop counter enters the sum so that it is no constant.
    const std::string last = std::to_string(k - 1);
    p.push_back({"lookup with " + std::to_string(k) + " variables",
                 "var i, s; s = 0; for (i = 0; i < 300000; i += 1) s += v0 + v" + last + " + i; r = s;",
                 "local self = {} " + LookupFields(k, true) +
                     "local s = 0 for i = 0, 299999 do s = s + self.v0 + self.v" + last + " + i end return s",
                 [k](RWorld& world) {
                   CCode code(LookupFields(k, false), false);
                   RValue ignored;
                   if (code.Compile()) ExecuteCode(&world.self, &world.self, &code, ignored);
                 },
                 ""});
  }
  p.push_back({"with over 1,000 instances",
               "var k, s; s = 0; with (all) x = 0; for (k = 0; k < 100; k += 1) with (all) { x += 1; s += x; } r = s;",
               "for _, o in ipairs(insts) do o.x = 0 end local s = 0 for k = 1, 100 do "
               "for _, o in ipairs(insts) do o.x = o.x + 1 s = s + o.x end end return s",
               [](RWorld& world) {
                 if (world.others.empty()) world.AddInstances(999);
               },
               "insts = {} for i = 1, 1000 do insts[i] = {x = 0} end"});
  p.push_back({"string functions",
               "var i, s, n; n = 0; for (i = 0; i < 50000; i += 1) {"
               " s = string_copy('hello world, good morning', 1 + i mod 7, 12); n += string_pos('o', s);"
               " s = string_replace_all(s, 'o', '00'); n += string_length(s); } r = n;",
               "local n = 0 for i = 0, 49999 do local s = string.sub('hello world, good morning', 1 + i % 7, i % 7 + 12) "
               "n = n + (string.find(s, 'o', 1, true) or 0) s = string.gsub(s, 'o', '00') n = n + #s end return n",
               nullptr, ""});
  return p;
}

double Checksum(const RValue& v) { return v.IsString() ? static_cast<double>(v.Str().size()) : v.real; }

// Nanoseconds per `s += 'ab'` at each count, best of three; a count is skipped
// when the last one, grown quadratically, would take over ten seconds.
void MeasureAppends(RWorld& world) {
  std::printf("\n%-46s %10s\n", "appends", "ns each");
  double last_ns = 0;
  int64_t last_n = 0;
  for (int64_t n : {10000, 100000, 1000000}) {
    if (last_n > 0 && last_ns * 1e-9 * n * (static_cast<double>(n) / last_n) > 10.0) {
      std::printf("%-46lld %10s\n", static_cast<long long>(n), "skipped");
      continue;
    }
    CCode code("var i, s; s = ''; for (i = 0; i < " + std::to_string(n) + "; i += 1) s += 'ab'; r = s;", false);
    if (!code.Compile()) return;
    double ms = Millis([] {}, [&] {
      RValue ignored;
      ExecuteCode(&world.self, &world.self, &code, ignored);
    }, 3);
    last_ns = ms * 1e6 / static_cast<double>(n);
    last_n = n;
    std::printf("%-46lld %10.1f\n", static_cast<long long>(n), last_ns);
  }
}

}  // namespace

// An argument, when given, runs only the programs whose name contains it
// (for profiling one program).
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  InstallGameScriptHost();
  RegisterAllFunctions();
  RegisterFunction("bench_add", BenchAdd, 2);
  LoadBenchScripts();
  bool all_agree = true;
  std::printf("%-46s %10s %10s %7s  %s\n", "program", "ours ms", "lua ms", "ratio", "checksum");
  for (const RProgram& program : Programs()) {
    if (!only.empty() && program.name.find(only) == std::string::npos) continue;
    RWorld world;
    CCode code(program.ours, false);
    if (!code.Compile()) {
      std::printf("%-46s compile error: %s\n", program.name.c_str(), g_errors.code_error_text.c_str());
      all_agree = false;
      continue;
    }
    RValue ours_result;
    auto fresh = [&] {
      world.self.variables.Clear();
      InitGlobalVariables();
      if (program.prepare) program.prepare(world);
    };
    double ours_ms = Millis(fresh, [&] {
      RValue ignored;
      if (!ExecuteCode(&world.self, &world.self, &code, ignored))
        std::printf("run error: %s\n", g_errors.code_error_text.c_str());
    });
    world.self.variables.GetValue(GetUserVariableId("r"), 0, ours_result);

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "bench_add", LuaBenchAdd);
    if (!program.lua_setup.empty() && luaL_dostring(L, program.lua_setup.c_str()) != LUA_OK)
      std::printf("lua error: %s\n", lua_tostring(L, -1));
    lua_settop(L, 0);
    if (luaL_loadstring(L, program.lua.c_str()) != LUA_OK) std::printf("lua error: %s\n", lua_tostring(L, -1));
    double lua_sum = 0;
    double lua_ms = Millis([&] { lua_settop(L, 1); lua_pushvalue(L, 1); }, [&] {
      if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
        std::printf("lua error: %s\n", lua_tostring(L, -1));
      } else {
        lua_sum = lua_tonumber(L, -1);
      }
    });
    lua_close(L);

    double ours_sum = Checksum(ours_result);
    bool agree = std::fabs(ours_sum - lua_sum) <= 1e-9 * std::max(1.0, std::fabs(lua_sum));
    all_agree = all_agree && agree;
    std::printf("%-46s %10.2f %10.2f %7.2f  %s (%.0f)\n", program.name.c_str(), ours_ms, lua_ms, ours_ms / lua_ms,
                agree ? "agree" : "DIFFER", ours_sum);
  }
  if (only.empty() || only == "appends") {
    RWorld world;
    MeasureAppends(world);
  }
  return all_agree ? 0 : 1;
}
