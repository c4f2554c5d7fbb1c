// A headless game for the instance benchmarks: a room of one controller
// (id 100001, object 1) and `count` instances of object 0 (ids 100002 on)
// with a 16 x 16 sprite, laid out in rows, started on a clock that never
// waits. Header-only: each benchmark is a program of its own.
#pragma once

#include <cstdint>
#include <cstdio>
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
#include "core/world/room.h"
#include "functions/function_action.h"
#include "functions/function_families.h"
#include "platform/desktop/message_box.h"
#include "platform/time/mono_clock.h"
#include "script/error_report.h"
#include "script/function_registry.h"
#include "script/script_table.h"
#include "tests/support/game_writer.h"
#include "tests/support/test_parts.h"

namespace room_of_things {

constexpr int32_t kFirstId = 100001;
constexpr int32_t kPerRow = 100;
constexpr int32_t kSpacing = 20;

// The clock the game runs on: it moves only when the game waits, by what it
// waits, so a step never sleeps.
inline int64_t g_fake_now = 0;
inline int64_t FakeClock() { return g_fake_now; }
inline void FakeSleep(int64_t us) { g_fake_now += us > 0 ? us : 1; }
inline void UseFakeClock() { platform::SetClockSource(FakeClock, FakeSleep); }

// The engine as a game's start makes it: the script host, the built-in
// variables and functions; messages and errors go to standard error and
// never wait for a player; the clock never waits.
inline void StartEngine() {
  InstallGameScriptHost();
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
  UseFakeClock();
}

// The game; the instances of object 0 run the given create and step code.
inline GameDesc MakeGame(int32_t count, const std::string& create = "", const std::string& step = "") {
  GameDesc game;
  game.settings.show_errors = false;
  game.sprites.push_back(WEntry<CSprite>{true, "block", SolidSprite(16, 0xFFFFFFFFu)});
  auto thing = std::make_shared<CObject>();
  thing->sprite = 0;
  if (!create.empty()) thing->GetOrAddEvent(kEventTypeCreate, 0)->actions.push_back(CodeAction(create));
  if (!step.empty()) thing->GetOrAddEvent(kEventTypeStep, kStepNormal)->actions.push_back(CodeAction(step));
  game.objects.push_back(WEntry<CObject>{true, "thing", thing});
  auto ctl = std::make_shared<CObject>();
  ctl->sprite = 0;
  game.objects.push_back(WEntry<CObject>{true, "ctl", ctl});
  auto r = std::make_shared<CRoom>();
  r->width = kPerRow * kSpacing;
  r->height = (count / kPerRow + 2) * kSpacing;
  r->instance_records.push_back(RRoomInstance{-100, -100, 1, kFirstId, ""});
  for (int32_t i = 0; i < count; ++i)
    r->instance_records.push_back(
        RRoomInstance{(i % kPerRow) * kSpacing, (i / kPerRow) * kSpacing, 0, kFirstId + 1 + i, ""});
  game.rooms = {WEntry<CRoom>{true, "room", r}};
  game.last_instance_id = kFirstId + count;
  game.room_order = {0};
  return game;
}

// Loads the game, compiles its code and starts its first room; false (and a
// line that says why) when it does not load.
inline bool StartGameOf(const GameDesc& game) {
  std::string message;
  if (!ReadGameDataVector(WriteGameData(game), message) || !CompileScripts() || !CompileTimeLineActions() ||
      !CompileObjectActions()) {
    std::printf("could not load the game: %s\n", message.c_str());
    return false;
  }
  g_run.pending_room_change = kRoomChangeNone;
  g_run.game_running = true;
  g_run.automatic_draw = false;
  StartGame();
  return g_loop.current_room != nullptr;
}

inline void StopTheGame() {
  EndGame();
  g_run.game_running = false;
}

}  // namespace room_of_things
