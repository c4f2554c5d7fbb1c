// A whole game at scale: a room of 1,000, 10,000 and 100,000 instances of
// one object with a 32 x 32 sprite and a step event of four statements that
// moves each instance, stepped headless on a clock that never waits. Reports
// milliseconds per step without drawing and with drawing (an offscreen
// window; left out when none can be made), so the cost of a step is watched
// as it grows. Prints figures; never fails on timings.
//
// "game_scale [N [STEPS]]" measures only N instances (for profiling).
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
#include "core/world/room.h"
#include "functions/function_action.h"
#include "functions/function_families.h"
#include "functions/function_room.h"
#include "platform/desktop/message_box.h"
#include "platform/time/mono_clock.h"
#include "platform/desktop/sdl_window.h"
#include "script/error_report.h"
#include "script/function_registry.h"
#include "script/interpreter.h"
#include "script/script_table.h"
#include "tests/support/game_writer.h"
#include "tests/support/test_parts.h"

namespace {

// Each instance walks one pixel a step and turns back at the room's edges.
constexpr const char* kCreateCode = "dx = 1 - 2 * (id mod 2); dy = 1 - 2 * ((id div 2) mod 2)";
constexpr const char* kStepCode =
    "x += dx; y += dy; if (x < 16 || x > room_width - 16) dx = -dx; if (y < 16 || y > room_height - 16) dy = -dy";
constexpr int32_t kSpacing = 40;
constexpr int32_t kPerRow = 100;

int64_t g_fake_now = 0;
int64_t FakeClock() { return g_fake_now; }
void FakeSleep(int64_t us) { g_fake_now += us > 0 ? us : 1; }

using Clock = std::chrono::steady_clock;

GameDesc MakeGame(int32_t count) {
  GameDesc game;
  game.settings.show_errors = false;
  game.sprites.push_back(WEntry<CSprite>{true, "block", SolidSprite(32, 0xFF3070C0u)});
  auto obj = std::make_shared<CObject>();
  obj->sprite = 0;
  obj->GetOrAddEvent(kEventTypeCreate, 0)->actions.push_back(CodeAction(kCreateCode));
  obj->GetOrAddEvent(kEventTypeStep, kStepNormal)->actions.push_back(CodeAction(kStepCode));
  game.objects.push_back(WEntry<CObject>{true, "walker", obj});
  auto r = std::make_shared<CRoom>();
  r->width = kPerRow * kSpacing;
  r->height = (count / kPerRow + 1) * kSpacing;
  r->speed = 60;
  // One view of 640 x 480, so the window stays small whatever the room.
  r->views_enabled = true;
  r->views[0]->visible = true;
  for (int32_t i = 0; i < count; ++i) {
    RRoomInstance inst;
    inst.x = (i % kPerRow) * kSpacing + 20;
    inst.y = (i / kPerRow) * kSpacing + 20;
    inst.object = 0;
    inst.id = 100001 + i;
    r->instance_records.push_back(inst);
  }
  game.rooms = {WEntry<CRoom>{true, "room", r}};
  game.last_instance_id = 100001 + count;
  game.room_order = {0};
  return game;
}

double MsPerStep(int32_t steps) {
  const auto t0 = Clock::now();
  for (int32_t s = 0; s < steps; ++s) DoGameStep();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / steps;
}

void Measure(platform::WindowHandle window, int32_t count, int32_t steps) {
  std::string message;
  if (!ReadGameDataVector(WriteGameData(MakeGame(count)), message) || !CompileScripts() ||
      !CompileTimeLineActions() || !CompileObjectActions()) {
    std::printf("could not load the game: %s\n", message.c_str());
    return;
  }
  const bool drawing = window && PrepareGraphics(window);
  g_run.pending_room_change = kRoomChangeNone;
  g_run.game_running = true;
  g_run.automatic_draw = false;
  StartGame();
  DoGameStep();  // warm up
  // Alternating rounds, so both figures share whatever else the machine does;
  // the quickest round of each counts.
  double plain = 1e30, drawn = 1e30;
  for (int32_t round = 0; round < 3; ++round) {
    g_run.automatic_draw = false;
    plain = std::min(plain, MsPerStep(steps));
    if (!drawing) continue;
    g_run.automatic_draw = true;
    drawn = std::min(drawn, MsPerStep(steps));
  }
  const int32_t live = g_loop.current_room ? g_loop.current_room->InstanceCount() : 0;
  std::printf("%7d instances: %9.3f ms/step without drawing (%7.1f steps/s, %.3f us/instance)", live, plain,
              1000 / plain, 1000 * plain / count);
  if (drawing)
    std::printf(", %9.3f ms/step with drawing\n", drawn);
  else
    std::printf(", drawing not measured\n");
  g_run.automatic_draw = false;
  EndGame();
  g_run.game_running = false;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterBuiltinVariables();
  RegisterAllFunctions();
  RegisterActionFunctions();
  int32_t id = -1;
  if (!FindBuiltinFunction("instance_create", id)) RegisterGameFunctions();
  SetMessageSink([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
  SetErrorOutput({ErrorOutput().settings, [](const std::string& text, bool) {
                    std::fprintf(stderr, "%s\n", text.c_str());
                    return false;
                  }});
  platform::SetClockSource(FakeClock, FakeSleep);
  if (std::getenv("DISPLAY") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  platform::WindowHandle window = platform::WindowSystemInit() ? platform::WindowCreate("game bench", 640, 480) : nullptr;
  if (!window) std::printf("no window (%s): drawing not measured\n", platform::WindowLastError().c_str());
  if (argc > 1) {
    Measure(window, std::atoi(argv[1]), argc > 2 ? std::atoi(argv[2]) : 20);
    return 0;
  }
  Measure(window, 1000, 200);
  Measure(window, 10000, 40);
  Measure(window, 100000, 8);
  return 0;
}
