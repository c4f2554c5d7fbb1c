// Finding instances by id as a game grows, through the language as a game
// runs it (a game written, loaded and started headless on a clock that
// never waits):
//
// 1. 10,000 lookups of one instance id in a room of 1,000, 10,000 and 40,000
//    instances, for `with (h)`, instance_exists(h), distance_to_object(h),
//    place_meeting(x, y, h) and the baseline `v = h.x`, on the instance made
//    first and the one made last; and 1,000 rounds of deactivating and
//    activating it.
// 2. A game of N instances each checking another instance every step:
//    `if (instance_exists(target)) with (target) hits += 1` against the
//    baseline `target.hits += 1`, at N = 500, 2,000 and 4,000.
// 3. One step of instance_create + `with (id) instance_destroy()` repeated
//    10,000, 40,000 and 80,000 times, against the baseline of the same
//    instances made and then destroyed through their object.
//
// Prints figures; never fails on timings. "instance_lookup 1" runs the lookups
// only, "instance_lookup 2" the target game, "instance_lookup 3" create and destroy.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/events/action.h"
#include "core/events/event_types.h"
#include "core/loading/game_data_loader.h"
#include "core/loop/game_loop.h"
#include "core/loop/loop_state.h"
#include "core/loop/run_state.h"
#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "core/resources/sprite.h"
#include "core/resources/timeline_table.h"
#include "core/variables/builtin_variables.h"
#include "core/variables/script_host.h"
#include "core/world/instance.h"
#include "core/world/room.h"
#include "functions/function_action.h"
#include "functions/function_families.h"
#include "platform/desktop/message_box.h"
#include "platform/time/mono_clock.h"
#include "script/error_report.h"
#include "script/function_registry.h"
#include "script/interpreter.h"
#include "script/script_table.h"
#include "script/value.h"
#include "tests/support/game_writer.h"
#include "tests/support/test_parts.h"
#include "bench/room_of_things.h"

namespace {

using namespace room_of_things;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

CInstance* Controller() { return g_loop.current_room ? g_loop.current_room->GetInstance(0) : nullptr; }

// Milliseconds the code takes run once by the controller; the least of
// `rounds` runs.
double RunMs(const std::string& source, int32_t rounds = 3) {
  CCode code(source, false);
  if (!code.Compile()) {
    std::printf("code does not compile: %s\n", source.c_str());
    return -1;
  }
  double best = 1e30;
  for (int32_t r = 0; r < rounds; ++r) {
    RValue result;
    const auto start = Clock::now();
    ExecuteCode(Controller(), Controller(), &code, result);
    best = std::min(best, MsSince(start));
  }
  return best;
}

// 10,000 rounds of the statement with h the given id.
std::string Lookups(int32_t h, const std::string& statement) {
  return "var i, h, v; h = " + std::to_string(h) + "; for (i = 0; i < 10000; i += 1) { " + statement + " }";
}

void MeasureLookups() {
  struct RForm {
    const char* name;
    const char* statement;
  };
  const RForm forms[] = {
      {"v = h.x (baseline)", "v = h.x;"},
      {"with (h) {}", "with (h) {}"},
      {"instance_exists(h)", "v = instance_exists(h);"},
      {"distance_to_object(h)", "v = distance_to_object(h);"},
      {"place_meeting(x, y, h)", "v = place_meeting(x, y, h);"},
  };
  std::printf("1. 10,000 lookups of one id, ms (ratio to h.x on the same instance):\n");
  std::printf("   %-24s %-6s %16s %16s %16s\n", "", "which", "1,000", "10,000", "40,000");
  const int32_t sizes[] = {1000, 10000, 40000};
  double table[5][2][3] = {};
  double toggles[2][3] = {};
  for (int32_t s = 0; s < 3; ++s) {
    if (!StartGameOf(MakeGame(sizes[s], "", ""))) return;
    DoGameStep();
    const int32_t ids[2] = {kFirstId + 1, kFirstId + sizes[s]};
    for (int32_t w = 0; w < 2; ++w) {
      for (int32_t f = 0; f < 5; ++f) table[f][w][s] = RunMs(Lookups(ids[w], forms[f].statement));
      toggles[w][s] = RunMs("var i; for (i = 0; i < 1000; i += 1) { instance_deactivate_object(" +
                                std::to_string(ids[w]) + "); instance_activate_object(" + std::to_string(ids[w]) +
                                "); }",
                            1);
    }
    StopTheGame();
  }
  const char* which[2] = {"first", "last"};
  for (int32_t f = 0; f < 5; ++f)
    for (int32_t w = 0; w < 2; ++w) {
      std::printf("   %-24s %-6s", forms[f].name, which[w]);
      for (int32_t s = 0; s < 3; ++s) std::printf(" %8.2f (%4.2fx)", table[f][w][s], table[f][w][s] / table[0][w][s]);
      std::printf("\n");
    }
  std::printf("   1,000 x instance_deactivate_object(h) + instance_activate_object(h), ms:\n");
  for (int32_t w = 0; w < 2; ++w) {
    std::printf("   %-24s %-6s", "", which[w]);
    for (int32_t s = 0; s < 3; ++s) std::printf(" %16.2f", toggles[w][s]);
    std::printf("\n");
  }
}

// Each instance aims at the one made half the room later (distinct
// targets), or every one at the instance made last (one shared target).
double TargetGameMs(int32_t count, bool shared, const std::string& step, int32_t steps) {
  const std::string first = std::to_string(kFirstId + 1);
  const std::string create =
      "hits = 0; target = " + (shared ? std::to_string(kFirstId + count)
                                      : first + " + (id - " + first + " + " + std::to_string(count / 2) + ") mod " +
                                            std::to_string(count));
  if (!StartGameOf(MakeGame(count, create, step))) return -1;
  DoGameStep();
  double best = 1e30;
  for (int32_t round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    for (int32_t s = 0; s < steps; ++s) DoGameStep();
    best = std::min(best, MsSince(start) / steps);
  }
  StopTheGame();
  return best;
}

void MeasureTargetGame() {
  std::printf("2. N instances each checking a target every step, ms a step:\n");
  for (bool shared : {true, false}) {
    std::printf("   %s:\n", shared ? "one target shared by all" : "a target of its own each");
    for (int32_t n : {500, 2000, 4000}) {
      const double plain = TargetGameMs(n, shared, "target.hits += 1", 20);
      const double checked = TargetGameMs(n, shared, "if (instance_exists(target)) with (target) hits += 1", 20);
      std::printf("   N = %5d: instance_exists + with %8.3f, target.hits (baseline) %8.3f: %5.2fx\n", n, checked,
                  plain, checked / plain);
    }
  }
}

void MeasureCreateDestroy() {
  std::printf("3. instance_create + with (id) instance_destroy() in one step, then the step that frees them:\n");
  for (int32_t n : {10000, 40000, 80000}) {
    const std::string rounds = std::to_string(n);
    double ms[2];
    const std::string forms[2] = {
        "var i, k; for (k = 0; k < " + rounds + "; k += 1) { i = instance_create(0, 0, thing); with (i) instance_destroy(); }",
        "var k; for (k = 0; k < " + rounds + "; k += 1) instance_create(0, 0, thing); with (thing) instance_destroy();",
    };
    for (int32_t f = 0; f < 2; ++f) {
      if (!StartGameOf(MakeGame(0, "", ""))) return;
      const auto start = Clock::now();
      RunMs(forms[f], 1);
      DoGameStep();
      ms[f] = MsSince(start);
      StopTheGame();
    }
    std::printf("   %6d rounds: %10.1f ms; made, then destroyed through the object (baseline) %8.1f ms: %5.2fx\n", n,
                ms[0], ms[1], ms[0] / ms[1]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  StartEngine();
  const int table = argc > 1 ? std::atoi(argv[1]) : 0;
  if (table == 0 || table == 1) MeasureLookups();
  if (table == 0 || table == 2) MeasureTargetGame();
  if (table == 0 || table == 3) MeasureCreateDestroy();
  return 0;
}
