// What the benchmarks that set the game's language against Lua 5.4 share:
// each program runs on both sides in one process, each side timed as the
// best of five runs, and both must agree on a checksum. Timings never fail a
// run.
#pragma once

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/world/instance.h"
#include "core/world/room_instances.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/value.h"
#include "script/variable_names.h"
#include "script/variables.h"

namespace luacompare {

// Best of five; setup runs before each run, off the clock.
inline double Millis(const std::function<void()>& setup, const std::function<void()>& run, int repeats = 5) {
  using Clock = std::chrono::steady_clock;
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    setup();
    auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

inline double Millis(const std::function<void()>& run, int repeats = 5) {
  return Millis([] {}, run, repeats);
}

// The instance and room the game's code runs in, with any further instances
// a program asks for.
struct RWorld {
  CRoomInstances room;
  CInstance self{100001, 0, 0, 0};
  std::vector<std::unique_ptr<CInstance>> others;
  RWorld() {
    room.Add(&self);
    SetCurrentRoomInstances(&room);
  }
  ~RWorld() {
    room.Clear();
    SetCurrentRoomInstances(nullptr);
  }
  void AddInstances(int count) {
    for (int i = 0; i < count; ++i) {
      others.push_back(std::make_unique<CInstance>(100002 + i, 0, 0, 0));
      room.Add(others.back().get());
    }
  }
};

struct RProgram {
  std::string name;
  std::string ours;  // leaves its checksum in the variable r
  std::string lua;   // returns its checksum
  std::function<void(CInstance&)> prepare;
};

inline void PrintHeader() { std::printf("%-46s %10s %10s %7s  %s\n", "program", "ours ms", "lua ms", "ratio", "checksum"); }

// Runs one program on both sides and prints its line; false when a side
// fails or the checksums differ. checksum reads ours from r; lua_setup
// prepares each Lua state.
inline bool CompareProgram(const RProgram& program, const std::function<double(const RValue&)>& checksum,
                           const std::function<void(lua_State*)>& lua_setup = nullptr) {
  RWorld world;
  InitGlobalVariables();
  if (program.prepare) program.prepare(world.self);
  CCode code(program.ours, false);
  if (!code.Compile()) {
    std::printf("%-46s compile error: %s\n", program.name.c_str(), g_errors.code_error_text.c_str());
    return false;
  }
  const double ours_ms = Millis([&] {
    RValue ignored;
    if (!ExecuteCode(&world.self, &world.self, &code, ignored)) std::printf("run error: %s\n", g_errors.code_error_text.c_str());
  });
  RValue ours_result;
  world.self.variables.GetValue(GetUserVariableId("r"), 0, ours_result);

  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (lua_setup) lua_setup(L);
  double lua_sum = 0;
  const double lua_ms = Millis([&] {
    if (luaL_dostring(L, program.lua.c_str()) != LUA_OK) {
      std::printf("lua error: %s\n", lua_tostring(L, -1));
    } else {
      lua_sum = lua_tonumber(L, -1);
    }
    lua_settop(L, 0);
  });
  lua_close(L);

  const double ours_sum = checksum(ours_result);
  const bool agree = std::fabs(ours_sum - lua_sum) <= 1e-9 * std::max(1.0, std::fabs(lua_sum));
  std::printf("%-46s %10.2f %10.2f %7.2f  %s (%.0f)\n", program.name.c_str(), ours_ms, lua_ms, ours_ms / lua_ms,
              agree ? "agree" : "DIFFER", ours_sum);
  return agree;
}

}  // namespace luacompare
