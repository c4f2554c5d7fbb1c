// Runs the same small programs in the game's language and in Lua 5.4 and
// prints the time ratio of each (ours / Lua), each side timed as the best of
// five runs. Both sides must agree on a checksum; timings never fail the run.
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/instance.h"
#include "core/room_instances.h"
#include "base/stream.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/function_registry.h"
#include "script/value.h"
#include "script/variable_names.h"
#include "script/script_table.h"
#include "script/variables.h"

namespace {

using Clock = std::chrono::steady_clock;

double Millis(const std::function<void()>& run, int repeats = 5) {
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

// The instance and room the game's code runs in.
struct RWorld {
  CRoomInstances room;
  CInstance self{100001, 0, 0, 0};
  RWorld() {
    room.Add(&self);
    SetCurrentRoomInstances(&room);
  }
  ~RWorld() { SetCurrentRoomInstances(nullptr); }
};

bool BenchAdd(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  result.SetReal(args[0].real + args[1].real);
  return true;
}

int LuaBenchAdd(lua_State* L) {
  lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
  return 1;
}

bool ArgumentGetter0(CInstance*, int32_t, RValue& v) { v = ScriptArguments[0]; return true; }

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
  if (!LoadScripts(section) || !CompileScripts()) std::fprintf(stderr, "scripts failed: %s\n", CodeErrorText.c_str());
}

struct RProgram {
  std::string name;
  std::string ours;   // leaves its checksum in the variable r
  std::string lua;    // returns its checksum
  std::function<void(CInstance&)> prepare;
};

std::vector<RProgram> Programs() {
  std::vector<RProgram> p;
  p.push_back({"numeric loop",
               "var i, s; s = 0; for (i = 0; i < 1000000; i += 1) s += i * 2 mod 7; r = s;",
               "local s = 0 for i = 0, 999999 do s = s + (i * 2) % 7 end return s", nullptr});
  p.push_back({"fib 27 (script calls)", "r = fib(27);",
               "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
               "return fib(27)",
               nullptr});
  p.push_back({"string building",
               "var i, s; s = ''; for (i = 0; i < 20000; i += 1) s += 'ab'; r = s;",
               "local s = '' for i = 0, 19999 do s = s .. 'ab' end return #s", nullptr});
  p.push_back({"1D array fill and sum",
               "var i, k, s; s = 0; for (k = 0; k < 20; k += 1) { for (i = 0; i < 10000; i += 1) a[i] = i + k;"
               " for (i = 0; i < 10000; i += 1) s += a[i]; } r = s;",
               "local a = {} local s = 0 for k = 0, 19 do for i = 0, 9999 do a[i] = i + k end "
               "for i = 0, 9999 do s = s + a[i] end end return s",
               nullptr});
  p.push_back({"2D array fill and sum",
               "var i, j, k, s; s = 0; for (k = 0; k < 20; k += 1) { for (i = 0; i < 100; i += 1)"
               " for (j = 0; j < 100; j += 1) b[i, j] = i * j + k;"
               " for (i = 0; i < 100; i += 1) for (j = 0; j < 100; j += 1) s += b[i, j]; } r = s;",
               "local b = {} local s = 0 for k = 0, 19 do for i = 0, 99 do local row = b[i] or {} b[i] = row "
               "for j = 0, 99 do row[j] = i * j + k end end "
               "for i = 0, 99 do local row = b[i] for j = 0, 99 do s = s + row[j] end end end return s",
               nullptr});
  p.push_back({"built-in calls, instance and global variables",
               "var i; x = 0; global.g = 3; for (i = 0; i < 300000; i += 1) x = bench_add(x, global.g) - 1; r = x;",
               "local self = {} self.x = 0 g = 3 for i = 0, 299999 do self.x = bench_add(self.x, g) - 1 end "
               "return self.x",
               nullptr});
  for (int k : {1, 16, 256}) {
    std::string name = "lookup with " + std::to_string(k) + " variables";
    std::string fields, lua_fields;
    for (int i = 0; i < k; ++i) {
      std::string n = std::to_string(i);
      fields.append("v").append(n).append(" = ").append(n).append("; ");
      lua_fields.append("self.v").append(n).append(" = ").append(n).append(" ");
    }
    // v0 was made first, so a search from the newest variable back meets it last.
    p.push_back({name,
                 "var i, s; s = 0; for (i = 0; i < 300000; i += 1) s += v0 + v" + std::to_string(k - 1) + "; r = s;",
                 "local self = {} " + lua_fields +
                     "local s = 0 for i = 0, 299999 do s = s + self.v0 + self.v" + std::to_string(k - 1) +
                     " end return s",
                 [fields](CInstance& self) {
                   CCode code(fields, false);
                   RValue ignored;
                   if (code.Compile()) ExecuteCode(&self, &self, &code, ignored);
                 }});
  }
  return p;
}

double Checksum(const RValue& v) { return v.kind == 1 ? static_cast<double>(v.str.size()) : v.real; }

}  // namespace

// An argument, when given, runs only the programs whose name contains it
// (for profiling one program).
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  RegisterFunction("bench_add", BenchAdd, 2);
  LoadBenchScripts();
  bool all_agree = true;
  std::printf("%-46s %10s %10s %7s  %s\n", "program", "ours ms", "lua ms", "ratio", "checksum");
  for (const RProgram& program : Programs()) {
    if (!only.empty() && program.name.find(only) == std::string::npos) continue;
    RWorld world;
    InitGlobalVariables();
    if (program.prepare) program.prepare(world.self);
    CCode code(program.ours, false);
    if (!code.Compile()) {
      std::printf("%-46s compile error: %s\n", program.name.c_str(), CodeErrorText.c_str());
      all_agree = false;
      continue;
    }
    RValue ours_result;
    double ours_ms = Millis([&] {
      RValue ignored;
      if (!ExecuteCode(&world.self, &world.self, &code, ignored))
        std::printf("run error: %s\n", CodeErrorText.c_str());
    });
    world.self.variables.GetValue(GetUserVariableId("r"), 0, ours_result);

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "bench_add", LuaBenchAdd);
    double lua_sum = 0;
    double lua_ms = Millis([&] {
      if (luaL_dostring(L, program.lua.c_str()) != LUA_OK) {
        std::printf("lua error: %s\n", lua_tostring(L, -1));
      } else {
        lua_sum = lua_tonumber(L, -1);
      }
      lua_settop(L, 0);
    });
    lua_close(L);

    double ours_sum = Checksum(ours_result);
    bool agree = std::fabs(ours_sum - lua_sum) <= 1e-9 * std::max(1.0, std::fabs(lua_sum));
    all_agree = all_agree && agree;
    std::printf("%-46s %10.2f %10.2f %7.2f  %s (%.0f)\n", program.name.c_str(), ours_ms, lua_ms, ours_ms / lua_ms,
                agree ? "agree" : "DIFFER", ours_sum);
  }
  return all_agree ? 0 : 1;
}
