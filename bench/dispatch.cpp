// Event dispatch against the interpreter: a game of 1,000 and of 10,000
// instances, each with a step event of three statements and a collision
// event, run headless for a number of steps (on a clock that never waits),
// and the same step event run per instance straight through the interpreter
// in the same process. Two comparisons: the game's own step pass against
// the same walk over the instances calling the interpreter, and one
// PerformEvent call per instance against one interpreter call per instance.
// The collision event never fires (the instances lie apart): both sides run
// the step code only. Prints figures; never fails on timings.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/events/event.h"
#include "core/events/event_dispatch.h"
#include "core/events/event_types.h"
#include "core/world/instance.h"
#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "core/world/room.h"
#include "core/loop/loop_state.h"
#include "core/loop/run_state.h"
#include "core/loading/game_data_loader.h"
#include "core/loop/game_loop.h"
#include "core/loop/step_iteration.h"
#include "platform/desktop/message_box.h"
#include "core/resources/sprite.h"
#include "core/resources/timeline_table.h"
#include "functions/function_action.h"
#include "functions/function_families.h"
#include "functions/function_room.h"
#include "platform/time/mono_clock.h"
#include "core/events/action.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/function_registry.h"
#include "script/script_table.h"
#include "tests/support/game_writer.h"
#include "tests/support/test_parts.h"

namespace {

constexpr const char* kStepCode = "a = 1; b = a + 2; c = b * 3";
constexpr int32_t kSpacing = 16;
constexpr int32_t kSize = 8;

int64_t g_fake_now = 0;
int64_t FakeClock() { return g_fake_now; }
void FakeSleep(int64_t us) { g_fake_now += us > 0 ? us : 1; }

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

GameDesc MakeGame(int32_t count) {
  GameDesc game;
  game.settings.show_errors = false;
  game.sprites.push_back(WEntry<CSprite>{true, "square", SolidSprite(kSize, 0)});
  auto obj = std::make_shared<CObject>();
  obj->sprite = 0;
  obj->GetOrAddEvent(kEventTypeCreate, 0)->actions.push_back(CodeAction("a = 0; b = 0; c = 0"));
  obj->GetOrAddEvent(kEventTypeStep, kStepNormal)->actions.push_back(CodeAction(kStepCode));
  obj->GetOrAddEvent(kEventTypeCollision, 0)->actions.push_back(CodeAction("a += 1"));
  game.objects.push_back(WEntry<CObject>{true, "thing", obj});
  const int32_t side = 100;
  auto r = std::make_shared<CRoom>();
  r->width = side * kSpacing;
  r->height = (count / side + 1) * kSpacing;
  r->speed = 60;
  for (int32_t i = 0; i < count; ++i) {
    RRoomInstance inst;
    inst.x = (i % side) * kSpacing;
    inst.y = (i / side) * kSpacing;
    inst.object = 0;
    inst.id = 100001 + i;
    r->instance_records.push_back(inst);
  }
  game.rooms = {WEntry<CRoom>{true, "room", r}};
  game.last_instance_id = 100001 + count;
  game.room_order = {0};
  return game;
}

void Measure(int32_t count, int32_t steps) {
  std::string message;
  // Only the compilation of the preparation: no sound device or window.
  if (!ReadGameDataVector(WriteGameData(MakeGame(count)), message) || !CompileScripts() ||
      !CompileTimeLineActions() || !CompileObjectActions()) {
    std::printf("could not load the game: %s\n", message.c_str());
    return;
  }
  g_run.pending_room_change = kRoomChangeNone;
  g_run.game_running = true;
  StartGame();

  // Whole steps: every pass, the collision pass included.
  auto t0 = Clock::now();
  for (int32_t s = 0; s < steps; ++s) DoGameStep();
  auto t1 = Clock::now();
  const double step_rate = steps / Seconds(t0, t1);

  // The step event through dispatch and the same code run straight through
  // the interpreter, over the same instances in the same order. Each round
  // takes the four in turn, the order flipped every other round so neither
  // side always finds the caches as the other left them.
  CCode direct(kStepCode, false);
  direct.Compile();
  CRoom* room = g_loop.current_room;
  const int32_t n = room->InstanceCount();
  RValue result;
  auto pass = [&] { FireListedEvent(kEventTypeStep, kStepNormal); };
  auto direct_walk = [&] {
    ForEachLiveInstanceOf(0, [&](CInstance* inst) { ExecuteCode(inst, inst, &direct, result); });
  };
  auto calls = [&] {
    for (int32_t i = 0; i < n; ++i) {
      CInstance* inst = room->GetInstance(i);
      PerformEvent(inst, inst, 0, kEventTypeStep, kStepNormal);
    }
  };
  auto direct_calls = [&] {
    for (int32_t i = 0; i < n; ++i) {
      CInstance* inst = room->GetInstance(i);
      ExecuteCode(inst, inst, &direct, result);
    }
  };
  // The quickest of many rounds: the machine may be busy with other work.
  double best[4] = {1e9, 1e9, 1e9, 1e9};
  auto time = [&](int which, auto&& run) {
    auto a = Clock::now();
    run();
    best[which] = std::min(best[which], Seconds(a, Clock::now()));
  };
  for (int32_t round = 0; round < 100; ++round) {
    if (round % 2 == 0) {
      time(0, pass), time(1, direct_walk), time(2, calls), time(3, direct_calls);
    } else {
      time(3, direct_calls), time(2, calls), time(1, direct_walk), time(0, pass);
    }
  }
  const double events = n;
  std::printf("%6d instances: %8.1f steps/s (%s 60 steps/s)\n", count, step_rate, step_rate >= 60 ? "meets" : "below");
  std::printf("  step pass  %.4f us/event, direct walk  %.4f us/run, ratio %.3f\n", 1e6 * best[0] / events,
              1e6 * best[1] / events, best[0] / best[1]);
  std::printf("  PerformEvent %.4f us/event, direct call %.4f us/run, ratio %.3f\n", 1e6 * best[2] / events,
              1e6 * best[3] / events, best[2] / best[3]);
  EndGame();
  g_run.game_running = false;
}

}  // namespace

int main() {
  RegisterAllFunctions();
  RegisterActionFunctions();
  // Until every family joins the start-up registration, the game family is
  // added here (it ends with the room and game-flow names).
  int32_t id = -1;
  if (!FindBuiltinFunction("instance_create", id)) RegisterGameFunctions();
  SetMessageSink([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
  SetErrorOutput({ErrorOutput().settings, [](const std::string& text, bool) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return false;
  }});
  platform::SetClockSource(FakeClock, FakeSleep);
  g_run.automatic_draw = false;
  Measure(1000, 200);
  Measure(10000, 60);
  return 0;
}
