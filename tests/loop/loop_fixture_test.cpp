// The in-process game fixture (no tests of its own).
#include "tests/loop/loop_fixture.h"

#include <cstdlib>

#include "core/input_state.h"
#include "core/game_state.h"
#include "core/builtin_variables.h"
#include "core/game_data_loader.h"
#include "core/game_loop.h"
#include "core/main_window.h"
#include "functions/function_action.h"
#include "functions/function_families.h"
#include "functions/function_room.h"
#include "graphics/display.h"
#include "platform/mono_clock.h"
#include "script/error_report.h"
#include "script/function_registry.h"
#include "script/variable_names.h"
#include "script/variables.h"
#include "tests/support/state_reset.h"

namespace looptest {

int64_t LoopGame::fake_now_ = 0;

namespace {

std::vector<RFired>* g_fired = nullptr;
// Each of these pointers is set only between SetUp and TearDown; while one is null, the hook that
// uses it does nothing, so code that runs outside a test neither records events nor collects
// errors.
std::vector<std::string>* g_errors = nullptr;
std::function<void(int64_t)>* g_on_pump = nullptr;

// Records each event the loop runs. An event with no self instance is recorded with object -1 and
// id 0.
void Trace(const CInstance* self, int32_t owner, int32_t type, int32_t number) {
  if (g_fired) g_fired->push_back({self ? self->object_index : -1, owner, type, number, self ? self->id : 0});
}

// Collects every reported error text in the running test's errors_ and returns false; the bool
// argument is ignored.
bool RecordError(const std::string& text, bool) {
  if (g_errors) g_errors->push_back(text);
  return false;
}

// Turns error messages on whatever the game's own settings say. SetUp sets show_errors off for the
// game, so without this the errors would not reach RecordError.
RErrorSettings ShowAll() {
  RErrorSettings s;
  s.show_error_messages = true;
  return s;
}

int64_t FakeClock() { return LoopGame::fake_now_; }
// A sleep always advances the clock by at least one microsecond, even for zero or negative
// requests, so a loop that waits for a later time always gets there.
void FakeSleep(int64_t us) { LoopGame::fake_now_ += us > 0 ? us : 1; }

// The test's hook runs first and is given the rounds run so far. Synthetic input is processed
// after it, so keys the hook queues reach the game in the same pump.
void Pump() {
  if (g_on_pump && *g_on_pump) (*g_on_pump)(StepsRun());
  ProcessSyntheticInput();
}

// Lives across tests and is cleared by SetUp and by each Play, so Fired reports only the latest
// run.
std::vector<RFired> g_fired_store;

}  // namespace

std::unique_ptr<CAction> Code(const std::string& code) { return CodeAction(code); }

std::unique_ptr<CAction> QuestionCode(const std::string& code, bool is_not) {
  auto a = Code(code);
  a->is_question = true;
  a->is_not = is_not;
  return a;
}

// All three argument counts equal the number of (kind, text) pairs. The function id is assigned
// only when the name is registered.
std::unique_ptr<CAction> Call(const std::string& function, std::vector<std::pair<int32_t, std::string>> args,
                              bool question, bool relative) {
  auto a = std::make_unique<CAction>(kActionKindNormal);
  a->execution_type = kActionExecFunction;
  a->function_name = function;
  int32_t id = -1;
  if (FindFunction(function, id)) a->function_id = id;
  a->is_question = question;
  a->may_be_relative = true;
  a->relative = relative;
  a->argument_count = int32_t(args.size());
  a->argument_kind_count = int32_t(args.size());
  a->argument_text_count = int32_t(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    a->argument_kinds[i] = args[i].first;
    a->argument_texts[i] = args[i].second;
  }
  return a;
}

std::unique_ptr<CAction> Kind(int32_t kind) { return std::make_unique<CAction>(kind); }

// A repeat action whose single argument is the count, read as an expression (kind 0).
std::unique_ptr<CAction> Repeat(const std::string& count) {
  auto a = std::make_unique<CAction>(kActionKindRepeat);
  a->argument_count = 1;
  a->argument_kind_count = 1;
  a->argument_text_count = 1;
  a->argument_kinds[0] = 0;
  a->argument_texts[0] = count;
  return a;
}

std::unique_ptr<CAction> AppliesTo(std::unique_ptr<CAction> a, int32_t target) {
  a->has_applies_to = true;
  a->applies_to = target;
  return a;
}

ObjectBuilder& ObjectBuilder::On(int32_t type, int32_t number, std::unique_ptr<CAction> a) {
  obj->GetOrAddEvent(type, number)->actions.push_back(std::move(a));
  return *this;
}
ObjectBuilder& ObjectBuilder::Parent(int32_t p) {
  obj->parent = p;
  return *this;
}
ObjectBuilder& ObjectBuilder::Sprite(int32_t s) {
  obj->sprite = s;
  return *this;
}
ObjectBuilder& ObjectBuilder::Solid(bool s) {
  obj->solid = s;
  return *this;
}
ObjectBuilder& ObjectBuilder::Persistent(bool p) {
  obj->persistent = p;
  return *this;
}

std::shared_ptr<CSprite> SquareSprite(int32_t size) { return SolidSprite(size, 0xFFFFFFFF); }

// Resets process state, then routes errors, the event trace, the message pump and the clock to
// this test. The fake clock starts at 1000 microseconds.
void LoopGame::SetUp() {
  ResetProcessState();
  // Registered once per process, as the program entry does; every test
  // registers so none depends on which test ran first.
  RegisterBuiltinVariables();
  RegisterAllFunctions();
  RegisterActionFunctions();
  // Until every family joins the start-up registration, the game family is
  // added here (it ends with the room and game-flow names).
  int32_t id = -1;
  // Registers the game family only when instance_create is not yet known, so a repeated SetUp does
  // not add those names twice.
  if (!FindBuiltinFunction("instance_create", id)) RegisterGameFunctions();
  ResetErrorReporting();
  SetErrorSettingsSource(ShowAll);
  SetErrorWindow(RecordError);
  g_errors = &errors_;
  g_fired_store.clear();
  g_fired = &g_fired_store;
  SetEventTrace(Trace);
  g_on_pump = &on_pump_;
  SetMessagePump(Pump);
  fake_now_ = 1000;
  platform::SetClockSource(FakeClock, FakeSleep);
  InstallInputHandlers();
  ClearSyntheticInput();
  // Only the rooms and the room order are emptied here; the pacing test replaces game_ as a whole
  // before calling SetUp again.
  game_.room_order.clear();
  game_.rooms.clear();
  game_.settings.show_errors = false;
  GameState.pending_room_change = kRoomChangeNone;
  GameState.game_running = false;
  GameState.game_paused = false;
  GameState.automatic_draw = true;
  RunServices() = RRunServices();
  SetStepLimit(-1);
  loaded_ = false;
}

// Undoes each hook SetUp installed, so later code sees the default clock, pump, trace and error
// window.
void LoopGame::TearDown() {
  // A game a test left running would lend its live rooms to the next one.
  if (GameState.current_room || !GameState.live_rooms.empty()) EndGame();
  // FreeGame runs only after a successful Load.
  if (loaded_) FreeGame();
  SetEventTrace(nullptr);
  g_fired = nullptr;
  g_errors = nullptr;
  g_on_pump = nullptr;
  SetMessagePump(nullptr);
  platform::SetClockSource(nullptr);
  SetErrorWindow(DefaultErrorWindow());
  SetErrorSettingsSource(nullptr);
  ResetErrorReporting();
  SetStepLimit(-1);
  RunServices() = RRunServices();
  GameState.pending_room_change = kRoomChangeNone;
  GameState.game_running = false;
}

// The returned index is the object number that Place and the sprite and parent settings refer to.
int32_t LoopGame::AddObject(const std::string& name, ObjectBuilder& b) {
  game_.objects.push_back(WEntry<CObject>{true, name, b.obj});
  return int32_t(game_.objects.size()) - 1;
}

// With in_order false the room exists but is left out of room_order, as the invalid-first-room
// test needs.
int32_t LoopGame::AddRoom(const std::string& name, int32_t speed, bool in_order) {
  auto r = std::make_shared<CRoom>();
  r->speed = speed;
  game_.rooms.push_back(WEntry<CRoom>{true, name, r});
  const int32_t index = int32_t(game_.rooms.size()) - 1;
  if (in_order) game_.room_order.push_back(index);
  return index;
}

void LoopGame::Place(int32_t room, int32_t object, int32_t x, int32_t y, const std::string& creation_code) {
  RRoomInstance i;
  i.x = x;
  i.y = y;
  i.object = object;
  // Ids count up from game_.last_instance_id, so with three placements the first gets
  // last_instance_id - 2 once all are placed.
  i.id = ++game_.last_instance_id;
  i.creation_code = creation_code;
  RoomRes(room).instance_records.push_back(i);
}

bool LoopGame::Load() {
  // A game with no room in its order starts in room 0.
  if (game_.room_order.empty()) game_.room_order.push_back(0);
  // The game is written to bytes and read back, so the reader's checks apply; on failure
  // load_message_ holds its message.
  if (!ReadGameDataVector(WriteGameData(game_), load_message_)) return false;
  // The error switches come from the test, not the game.
  SetErrorSettingsSource(ShowAll);
  // Messages shown while preparing are collected with the errors; the sink is removed again once
  // PrepareGame returns.
  SetMessageSink([](const std::string& text) {
    if (g_errors) g_errors->push_back(text);
  });
  // The runner's main window becomes the game window with a real drawing
  // device (offscreen under the test environment). Mesa's shader disk cache
  // is left off: the leak checker's scan at exit can crash on its thread.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  RunnerForm.FormCreate();
  bool ok = PrepareGame();
  SetMessageSink(nullptr);
  // Remembered so Play does not load a second time and TearDown knows to free the game.
  loaded_ = ok;
  return ok;
}

void LoopGame::Play(int64_t steps) {
  if (!loaded_) {
    ASSERT_TRUE(Load()) << load_message_ << (errors_.empty() ? "" : errors_.back());
  }
  // Clearing the trace before the run drops anything recorded while loading.
  g_fired_store.clear();
  SetStepLimit(steps);
  RunGame();
}

RValue LoopGame::Global(const std::string& name) {
  RValue v;
  v.kind = -1;
  // A variable that is not set comes back with kind -1.
  if (!GetGlobalVariable(GetUserVariableId(name), 0, v)) v.kind = -1;
  return v;
}

std::vector<RFired> LoopGame::Fired(int32_t type) const {
  std::vector<RFired> out;
  // A negative type keeps every recorded event.
  for (const RFired& f : g_fired_store)
    if (type < 0 || f.type == type) out.push_back(f);
  return out;
}

}  // namespace looptest
