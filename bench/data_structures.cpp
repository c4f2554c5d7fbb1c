// Runs the same work on the data structures in the game's language and on
// Lua 5.4 tables and prints the time ratio of each (ours / Lua), each side
// timed as the best of five runs. Both sides must agree on a checksum;
// timings never fail the run. The map keeps its keys sorted (its walk is in
// key order), where the Lua table hashes them.
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/instance.h"
#include "core/room_instances.h"
#include "functions/function_families.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/value.h"
#include "script/variable_names.h"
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

struct RWorld {
  CRoomInstances room;
  CInstance self{100001, 0, 0, 0};
  RWorld() {
    room.Add(&self);
    SetCurrentRoomInstances(&room);
  }
  ~RWorld() { SetCurrentRoomInstances(nullptr); }
};

struct RProgram {
  std::string name;
  std::string ours;  // leaves its checksum in the variable r
  std::string lua;   // returns its checksum
};

// The keys: 0 to 100002 in a scattered order.
std::vector<RProgram> Programs() {
  return {
      {"list: 100000 adds and a sort",
       "var l, i; l = ds_list_create(); for (i = 0; i < 100000; i += 1) ds_list_add(l, (i * 7919) mod 100003);"
       " ds_list_sort(l, 1); r = ds_list_find_value(l, 50000) + ds_list_find_value(l, 99999); ds_list_destroy(l);",
       "local t = {} for i = 0, 99999 do table.insert(t, (i * 7919) % 100003) end table.sort(t)"
       " return t[50001] + t[100000]"},
      {"map: 100000 real keys added and found",
       "var m, i, s; m = ds_map_create(); for (i = 0; i < 100000; i += 1) ds_map_add(m, (i * 7919) mod 100003, i);"
       " s = 0; for (i = 0; i < 100000; i += 1) s += ds_map_find_value(m, (i * 7919) mod 100003); r = s;"
       " ds_map_destroy(m);",
       "local t = {} for i = 0, 99999 do t[(i * 7919) % 100003] = i end"
       " local s = 0 for i = 0, 99999 do s = s + t[(i * 7919) % 100003] end return s"},
      {"map: 100000 string keys added and found",
       "var m, i, s; m = ds_map_create(); for (i = 0; i < 100000; i += 1)"
       " ds_map_add(m, 'k' + string((i * 7919) mod 100003), i); s = 0;"
       " for (i = 0; i < 100000; i += 1) s += ds_map_find_value(m, 'k' + string((i * 7919) mod 100003)); r = s;"
       " ds_map_destroy(m);",
       "local t = {} for i = 0, 99999 do t['k' .. ((i * 7919) % 100003)] = i end"
       " local s = 0 for i = 0, 99999 do s = s + t['k' .. ((i * 7919) % 100003)] end return s"},
      {"grid: 1000 x 1000 filled, summed by regions",
       "var g, i, j, s; g = ds_grid_create(1000, 1000); for (i = 0; i < 1000; i += 1)"
       " for (j = 0; j < 1000; j += 1) ds_grid_set(g, i, j, i + j); s = 0;"
       " for (i = 0; i < 1000; i += 100) for (j = 0; j < 1000; j += 100) s += ds_grid_get_sum(g, i, j, i + 99, j + 99);"
       " r = s; ds_grid_destroy(g);",
       "local a = {} for i = 0, 999 do for j = 0, 999 do a[i * 1000 + j + 1] = i + j end end local s = 0"
       " for bi = 0, 900, 100 do for bj = 0, 900, 100 do for i = bi, bi + 99 do for j = bj, bj + 99 do"
       " s = s + a[i * 1000 + j + 1] end end end end return s"},
  };
}

}  // namespace

// An argument, when given, runs only the programs whose name contains it.
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  RegisterAllFunctions();
  bool all_agree = true;
  std::printf("%-46s %10s %10s %7s  %s\n", "program", "ours ms", "lua ms", "ratio", "checksum");
  for (const RProgram& program : Programs()) {
    if (!only.empty() && program.name.find(only) == std::string::npos) continue;
    RWorld world;
    InitGlobalVariables();
    CCode code(program.ours, false);
    if (!code.Compile()) {
      std::printf("%-46s compile error: %s\n", program.name.c_str(), CodeErrorText.c_str());
      all_agree = false;
      continue;
    }
    double ours_ms = Millis([&] {
      RValue ignored;
      if (!ExecuteCode(&world.self, &world.self, &code, ignored)) std::printf("run error: %s\n", CodeErrorText.c_str());
    });
    RValue ours_result;
    world.self.variables.GetValue(GetUserVariableId("r"), 0, ours_result);

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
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

    const double ours_sum = ours_result.real;
    const bool agree = std::fabs(ours_sum - lua_sum) <= 1e-9 * std::max(1.0, std::fabs(lua_sum));
    all_agree = all_agree && agree;
    std::printf("%-46s %10.2f %10.2f %7.2f  %s (%.0f)\n", program.name.c_str(), ours_ms, lua_ms, ours_ms / lua_ms,
                agree ? "agree" : "DIFFER", ours_sum);
  }
  return all_agree ? 0 : 1;
}
