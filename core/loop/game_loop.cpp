/*
 * Runs the game: starting and ending it, the step loop timed to the room's speed, the fixed order
 * of phases inside one step, and entering and leaving rooms. The shared state is g_loop (live
 * rooms, current room, persistent instances carried between rooms, hooks) and g_run (running,
 * paused, pending room change). Scripts never change rooms directly: they set
 * g_run.pending_room_change, each event phase of a step stops once a change is pending, and
 * CarryOutPendingRoomChange carries it out between steps. StartGame must come before the step
 * loop, and EndGame ends the current room and frees every live room.
 */
#include "core/loop/game_loop.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "core/events/event_dispatch.h"
#include "core/events/event_types.h"
#include "core/resources/extension_table.h"
#include "core/world/instance.h"
#include "core/loop/input_state.h"
#include "core/loop/loop_observer.h"
#include "core/events/object_lists.h"
#include "core/particles/particle_effects.h"
#include "core/particles/particles.h"
#include "core/loading/game_settings.h"
#include "core/world/room.h"
#include "core/world/room_instances.h"
#include "core/resources/room_table.h"
#include "core/world/instance_commands.h"
#include "core/loop/loop_state.h"
#include "core/loop/score_state.h"
#include "core/loop/run_state.h"
#include "core/loop/step_collisions.h"
#include "core/loop/step_input_events.h"
#include "core/loop/step_other_events.h"
#include "graphics/draw_device.h"
#include "platform/time/frame_timer.h"
#include "core/loop/desktop_events.h"
#include "core/loop/game_window.h"
#include "core/drawing/room_draw.h"
#include "core/loop/room_transition.h"
#include "core/loop/player_windows.h"
#include "core/saved_state/saved_game.h"
#include "platform/files/file_ops.h"
#include "platform/process/termination.h"
#include "platform/events/virtual_keys.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/random.h"
#include "core/events/action_executor.h"
#include "script/variables.h"

static void RunStepLoop();
static void DoSingleStep();
static bool CarryOutPendingRoomChange();
static void LoadPendingGame();

LoopState g_loop;

namespace {

constexpr int32_t kCursorDefault = 0;
constexpr int32_t kCursorNone = -1;

constexpr int32_t kKeyF1 = platform::vk::kF1, kKeyEscape = platform::vk::kEscape, kKeyF4 = platform::vk::kF4,
                  kKeyF5 = platform::vk::kF5, kKeyF6 = platform::vk::kF6, kKeyF9 = platform::vk::kF9;

// Every switch of the current room in this file goes through here, so the script instance list and
// collision grid follow g_loop.current_room; nullptr clears both.
void MakeRoomCurrent(CRoom* r) {
  g_loop.current_room = r;
  // The room may hold instances destroyed while it was not current.
  NoteDestroyedInstances();
  SetCurrentRoomInstances(r ? &r->ScriptInstances() : nullptr);
  UseCollisionGrid(r);
}

// Empties the slot and stops the room being current before the room goes.
void FreeLiveRoom(int32_t index) {
  // Out-of-range indices are ignored. The room is moved into a local owner, so it is destroyed
  // when the function returns, after the current room has been switched away from it.
  if (index < 0 || size_t(index) >= g_loop.live_rooms.size()) return;
  const std::unique_ptr<CRoom> r = std::move(g_loop.live_rooms[size_t(index)]);
  if (r && r.get() == g_loop.current_room) MakeRoomCurrent(nullptr);
}

void FreeAllLiveRooms() {
  // Each slot is freed in turn so the current-room check runs before its room goes; the vector is
  // then left with no slots, which StartGame resizes again.
  for (size_t i = 0; i < g_loop.live_rooms.size(); ++i) FreeLiveRoom(int32_t(i));
  g_loop.live_rooms.clear();
  MakeRoomCurrent(nullptr);
}

// Compiles and runs a creation code with self and other; reports either
// failure without stopping the room.
void RunCreationCode(const std::string& text, CInstance* self, const std::string& what) {
  CCode code(text, false);
  if (!code.Compile()) {
    // Both failures are reported as not ending the game, and the latch is cleared, so the room
    // goes on starting.
    ReportError("COMPILATION ERROR in " + what + "\r" + g_errors.code_error_text, false);
    g_errors.code_error_latched = false;
    return;
  }
  RValue result;
  if (!TryExecuteCode(self, self, &code, result)) {
    ReportError("EXECUTION ERROR in " + what + "\r" + g_errors.code_error_text, false);
    g_errors.code_error_latched = false;
  }
}

// Each persistent instance carried from the previous room replaces any instance with the same id
// here (that one is marked destroyed) and is recreated at its position with its state copied; the
// carried list is empty afterwards.
void EnterCarriedInstances(CRoom& r) {
  for (auto& carried : g_loop.carried) {
    for (int32_t i = 0; i < r.InstanceCount(); ++i) {
      CInstance* inst = r.GetInstance(i);
      if (inst && inst->id == carried->id) inst->MarkDestroyed();
    }
    if (CInstance* made = r.AddInstance(carried->object_index, carried->x, carried->y))
      made->Assign(*carried);
  }
  g_loop.carried.clear();
}

// Only the first own_count instances, the room's own from before the carried ones were entered,
// get their creation code and Create event; carried instances keep their state.
void StartOwnInstances(CRoom& r, int32_t own_count) {
  const std::string room_name = GetRoomName(g_loop.room);
  for (int32_t i = 0; i < own_count; ++i) {
    CInstance* inst = r.GetInstance(i);
    if (!inst || inst->marked_destroyed) continue;
    if (!inst->creation_code.empty())
      RunCreationCode(inst->creation_code, inst,
                      "creation code for instance " + std::to_string(inst->id) + " in room " + room_name);
    // If a creation code left another room current, the rest are left unstarted and this instance
    // gets no Create event.
    if (g_loop.current_room != &r) return;
    PerformInstanceEvent(inst, inst, kEventTypeCreate, 0);
  }
}

void PresentAndBeginFrame() {
  PresentFrame();
  BeginFrame();
}

void MoveInstances() {
  CRoom* r = g_loop.current_room;
  if (!r) return;
  const size_t count = r->instances.size();
  // count is taken once, so instances created by an End of Path event this step are not moved; the
  // second bound stops the loop if instances were removed meanwhile.
  for (size_t i = 0; i < count && i < r->instances.size(); ++i) {
    CInstance* inst = r->instances[i];
    // Prefetches the instance kPrefetchAheadTight places ahead so its data is likely in cache when
    // the loop reaches it.
    if (i + kPrefetchAheadTight < r->instances.size()) {
      PrefetchPositions(r->instances[i + kPrefetchAheadTight]);
      PrefetchImage(r->instances[i + kPrefetchAheadTight]);
    }
    // Most instances stand still with no friction, gravity or path: the
    // tests below skip calls that would change nothing.
    if (inst->friction != 0 || inst->gravity != 0) inst->ApplyFrictionAndGravity();
    // When StepPath returns true the instance gets End of Path before its own speed moves it.
    if (inst->path_index >= 0 && inst->StepPath()) PerformInstanceEvent(inst, inst, kEventTypeOther, kOtherEndOfPath);
    // A position that is not a number never equals itself, so it is stored
    // again as SetPosition would.
    if (inst->hspeed != 0 || inst->vspeed != 0 || inst->x != inst->x || inst->y != inst->y)
      inst->SetPosition(inst->x + inst->hspeed, inst->y + inst->vspeed);
  }
}

void Animate() {
  CRoom* r = g_loop.current_room;
  if (!r) return;
  const size_t count = r->instances.size();
  // No sprite index is this: the first instance looks its count up.
  constexpr int32_t kNoSpriteLookedUp = INT32_MIN;
  int32_t sprite = kNoSpriteLookedUp, frames = 0;
  for (size_t i = 0; i < count && i < r->instances.size(); ++i) {
    CInstance* inst = r->instances[i];
    if (i + kPrefetchAheadTight < r->instances.size()) PrefetchImage(r->instances[i + kPrefetchAheadTight]);
    inst->image_index += inst->image_speed;
    // Neighbours mostly share a sprite, and only an event can change one:
    // the frame count is looked up again after each event.
    if (inst->sprite_index != sprite) {
      sprite = inst->sprite_index;
      frames = inst->GetImageNumber();
    }
    // The index wraps by one cycle: with 4 frames, 3.5 plus an image_speed of 0.75 gives 4.25,
    // floor 4 is not below 4, so it becomes 0.25. A speed of 6 from 3 gives 9 and then 5, still
    // past the end, which wraps again on a later step.
    if (std::floor(inst->image_index) >= frames) {
      inst->image_index -= frames;
      // Most objects have no animation end event: nothing runs, nothing
      // changes, and the frame count stays.
      if (!ObjectHasEvent(inst->object_index, kEventTypeOther, kOtherAnimationEnd)) continue;
      PerformInstanceEvent(inst, inst, kEventTypeOther, kOtherAnimationEnd);
      sprite = kNoSpriteLookedUp;
    }
  }
}

// Runs before any event of the step, so xprevious, yprevious and the path's previous position hold
// where each instance stood when the step began.
void RememberPreviousPositions() {
  CRoom* r = g_loop.current_room;
  if (!r) return;
  const size_t count = r->instances.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + kPrefetchAheadTight < count) PrefetchPositions(r->instances[i + kPrefetchAheadTight]);
    CInstance* inst = r->instances[i];
    inst->xprevious = inst->x;
    inst->yprevious = inst->y;
    inst->SetPathPositionPrevious(inst->path_position);
  }
}

// Said on standard error: the player sees the game go on, whoever runs it
// from a terminal or a test sees why a round was cut short.
void ReportFailedRound(const char* what) { std::fprintf(stderr, "A game step failed: %s\n", what); }

std::string FreeScreenshotName() {
  // Tries screenshot100.png, screenshot101.png and so on, returning the first name with no file;
  // at INT32_MAX the name is returned even if taken, so n never overflows.
  for (int32_t n = 100;; ++n) {
    std::string name = "screenshot" + std::to_string(n) + ".png";
    if (!platform::PathExists(name) || n == INT32_MAX) return name;
  }
}

// The one file the save and load keys use.
std::string KeySaveFileName() { return "_save" + std::to_string(g_run.game_id) + ".sav"; }

}  // namespace

// A negative limit means none; otherwise the step loop asks for the game's end once steps_run
// reaches it, so a limit of 1 runs one step.
void SetStepLimit(int64_t rounds) { g_loop.step_limit = rounds; }
int64_t StepsRun() { return g_loop.steps_run; }

// Rooms are freed first so the current room is cleared through MakeRoomCurrent; the hooks survive
// the reset while every other field returns to its default.
void ResetGameLoop() {
  FreeAllLiveRooms();
  const LoopPlugs plugs = g_loop.plugs;
  g_loop = LoopState{};
  g_loop.plugs = plugs;
}

// The game is started only when it is not already running, so a paused game resumes where it
// stood. The loop returns when the game is paused or stopped, and only a stopped game is ended
// here.
void RunGame() {
  if (!g_run.game_running) {
    g_run.game_running = true;
    g_loop.steps_run = 0;
    StartGame();
  }
  g_run.game_running = true;
  g_run.game_paused = false;
  RunStepLoop();
  if (!g_run.game_running) EndGame();
}

void PauseGame() { g_run.game_paused = true; }

// A paused game is outside the loop, so it is ended here; a running one only has game_running
// cleared, and RunGame ends it when the loop returns.
void StopGame() {
  if (g_run.game_paused) EndGame();
  g_run.game_running = false;
  g_run.game_paused = false;
}

// Runs one step of a paused game, with messages processed before and after and any pending room
// change carried out.
void StepGame() {
  if (g_run.game_running && g_run.game_paused) DoSingleStep();
}

void SetBetweenStepsHook(TBetweenStepsHook hook) { g_loop.plugs.between_steps = hook; }

static void BetweenSteps() {
  if (g_loop.plugs.between_steps) g_loop.plugs.between_steps();
}

static void DoSingleStep() {
  ProcessMessages();
  DoGameStep();
  BetweenSteps();
  if (g_run.pending_room_change == kRoomChangeNone && g_run.automatic_draw) PresentAndBeginFrame();
  CarryOutPendingRoomChange();
  BetweenSteps();
  ProcessMessages();
}

// Carries out the pending room change; false when the game is to end.
static bool CarryOutPendingRoomChange() {
  // End and abort only clear game_running; ending the room and the game is left to the caller.
  // Restart ends and starts the game again; any other value is taken as a room index.
  const int32_t change = g_run.pending_room_change;
  if (change == kRoomChangeNone) return true;
  if (change == kRoomChangeEnd || change == kRoomChangeAbort) {
    g_run.game_running = false;
    return false;
  }
  if (change == kRoomChangeRestart) {
    EndGame();
    StartGame();
  } else if (change == kRoomChangeLoad) {
    LoadPendingGame();
  } else {
    ChangeRoom(change);
  }
  return true;
}

static void RunStepLoop() {
  BetweenSteps();
  // A change pending before the loop, such as one set by the first room's events, is carried out
  // before timing begins.
  if (!CarryOutPendingRoomChange()) return;
  InitFrameTimer();
  int64_t last = GetTimeMicroseconds();
  int64_t second_start = last;
  int32_t counter = 0;
  g_run.fps = 0;
  // The first step's key count begins here, and messages are taken before the step so it sees
  // input already queued.
  StartNextStepKeys();
  ProcessMessagesForNextStep();
  while (g_run.game_running && !g_run.game_paused) {
    try {
      BetweenSteps();
      DoGameStep();
      BetweenSteps();
      // This step is done, so every event taken during the wait and the following
      // ProcessMessagesForNextStep counts toward the next step's limit.
      StartNextStepKeys();
      int64_t now = GetTimeMicroseconds();
      // A clock that went back makes last equal now, so the elapsed time is never negative.
      if (now < last) last = now;
      // A room speed of zero or less is raised to 1 so the division never divides by zero; with no
      // current room 30 steps a second are used.
      if (g_loop.current_room && g_loop.current_room->speed <= 0) g_loop.current_room->speed = 1;
      const int64_t speed = g_loop.current_room ? g_loop.current_room->speed : 30;
      // At speed 30 a step has 1000000/30 = 33333 microseconds; a step that took 10000 waits
      // 23333. The wait is kept between 0 and one second.
      int64_t wait = 1000000 / speed - (now - last);
      wait = wait < 0 ? 0 : wait > 1000000 ? 1000000 : wait;
      WaitForNextStep(wait);
      // last is set to when the wait should end, not read again, so an oversleep counts against
      // the next step's wait; a step that overran waits 0.
      last = now + wait;
      if (last < second_start) second_start = last;
      // When last crosses into a new whole second, fps takes the steps counted since second_start,
      // about 30 at room speed 30.
      if (last / 1000000 > second_start / 1000000) {
        g_run.fps = counter;
        counter = 0;
        second_start = last;
      }
      ++counter;
      ++g_loop.steps_run;
      // Presented after the wait, so the step's frame appears at its planned time; skipped while a
      // room change is pending.
      if (g_run.pending_room_change == kRoomChangeNone && g_run.automatic_draw) PresentAndBeginFrame();
      // The step limit and a termination request both ask for the end as the game would, but never
      // replace a change already pending.
      if (g_loop.step_limit >= 0 && g_loop.steps_run >= g_loop.step_limit &&
          g_run.pending_room_change == kRoomChangeNone)
        g_run.pending_room_change = kRoomChangeEnd;
      // Asked from outside to end (a termination signal): the game ends as
      // if it had asked to.
      if (platform::TerminationRequested() && g_run.pending_room_change == kRoomChangeNone)
        g_run.pending_room_change = kRoomChangeEnd;
      if (!CarryOutPendingRoomChange()) return;
      ProcessMessagesForNextStep();
    } catch (const std::exception& e) {
      // A failure inside a round ends that round only; the game goes on.
      ReportFailedRound(e.what());
    } catch (...) {
      ReportFailedRound("unknown error");
    }
  }
}

// After each event phase the step stops at once if a room change became pending, so nothing
// further of this step, including movement, drawing and animation, runs in the room being left.
void DoGameStep() {
  // The game stands still while a page or a splash covers its window.
  if (IsGameInformationInWindow() || IsSplashInWindow()) return;
  if (g_settings.freeze_inactive && !GetWindowActive()) return;
  HandleSpecialKeys();
  // An inactive window's input is dropped before any input event phase sees it.
  if (!GetWindowActive()) ClearInput();
  RememberPreviousPositions();
  HandleStepEvents(kStepBegin);
  if (!NoRoomChangePending()) return;
  AdvanceTimeLines();
  if (!NoRoomChangePending()) return;
  HandleAlarmEvents();
  if (!NoRoomChangePending()) return;
  HandleKeyboardEvents();
  if (!NoRoomChangePending()) return;
  HandleJoystickEvents();
  if (!NoRoomChangePending()) return;
  HandleMouseEvents();
  if (!NoRoomChangePending()) return;
  HandleStepEvents(kStepNormal);
  if (!NoRoomChangePending()) return;
  MoveInstances();
  HandleOtherEvents();
  if (!NoRoomChangePending()) return;
  HandleCollisionEvents();
  if (!NoRoomChangePending()) return;
  HandleStepEvents(kStepEnd);
  if (!NoRoomChangePending()) return;
  UpdateAllParticleSystems();
  // Destroyed instances are freed only after all of the step's events, and only when a note says
  // some were destroyed.
  if (g_loop.current_room && TakeDestroyedInstancesNote()) g_loop.current_room->FreeDestroyedInstances();
  if (g_run.automatic_draw) ScreenRedraw();
  if (g_loop.current_room) g_loop.current_room->ScrollBackgrounds();
  Animate();
  ++g_run.cursor_image_counter;
  if (g_run.debug_mode) NotifyStepObserver();
  ResetStepInput();
}

// Only the last key pressed is checked, and a key acts only when its setting allows it; the last
// key is cleared before acting so it is not handled twice.
void HandleSpecialKeys() {
  const int32_t key = GetKeyboardLastKey();
  if (key == kKeyF1 && g_settings.key_f1_info) {
    SetKeyboardLastKey(0);
    ShowGameInformation();
    // Input is cleared after the page, so keys pressed while it showed do not reach the game.
    ClearInput();
  } else if (key == kKeyEscape && g_settings.key_esc_end) {
    SetKeyboardLastKey(0);
    RequestGameEnd();
  } else if (key == kKeyF4 && g_settings.key_f4_fullscreen) {
    SetKeyboardLastKey(0);
    SetWindowFullscreen(!GetWindowFullscreen());
  } else if (key == kKeyF5 && g_settings.key_f5_f6_save_load) {
    SetKeyboardLastKey(0);
    SaveGameToFile(KeySaveFileName());
  } else if (key == kKeyF6 && g_settings.key_f5_f6_save_load) {
    SetKeyboardLastKey(0);
    LoadGameFromFile(KeySaveFileName());
  } else if (key == kKeyF9 && g_settings.key_f9_screenshot) {
    SetKeyboardLastKey(0);
    SaveSnapshot(FreeScreenshotName());
  }
}

void StartGame() {
  InstallEventTraceFromEnvironment();
  BuildEventObjectLists();
  InitGlobalVariables();
  g_score.score = 0;
  g_score.lives = -1;
  g_run.cursor_sprite = -1;
  g_run.cursor_image_counter = 0;
  g_run.transition_kind = 0;
  RandomizeSeed();
  RunLibraryInitCode();
  // If an extension's init function fails, no room is started.
  if (!CallExtensionInitFunctions()) return;
  SetWindowCursor(g_settings.show_cursor ? kCursorDefault : kCursorNone);
  FreeAllLiveRooms();
  // One empty slot per room; a room is made from its table entry on its first visit.
  g_loop.live_rooms.resize(size_t(std::max(GetRoomCount(), 0)));
  g_loop.carried.clear();
  StartRoom(GetFirstRoom(), true);
}

// own_count is taken before the carried instances are entered, and own instances start only on a
// first visit, so a persistent room revisited keeps its instances' state.
void StartRoom(int32_t index, bool starting) {
  g_run.pending_room_change = kRoomChangeNone;
  ClearInput();
  ClearEffects();
  if (!RoomExists(index)) {
    // Only a first room outside the table gets here: room moves refuse
    // rooms that do not exist before they are carried out.
    ShowRuntimeError("Unexisting room number: " + std::to_string(index), true);
    g_loop.carried.clear();
    return;
  }
  // The slot vector grows to fit an index past its end.
  if (size_t(index) >= g_loop.live_rooms.size()) g_loop.live_rooms.resize(size_t(index) + 1);
  g_loop.room = index;
  bool first_visit = g_loop.live_rooms[size_t(index)] == nullptr;
  if (first_visit) {
    auto made = std::make_unique<CRoom>();
    made->Assign(GetRoom(index));
    g_loop.live_rooms[size_t(index)] = std::move(made);
  }
  CRoom& r = *g_loop.live_rooms[size_t(index)];
  MakeRoomCurrent(&r);
  UpdateWindowSize();
  FitTransitionToRegion();
  if (starting) SetWindowVisible(true);
  const int32_t own_count = r.InstanceCount();
  EnterCarriedInstances(r);
  if (first_visit) StartOwnInstances(r, own_count);
  // A creation code that left another room current ends this start here.
  if (g_loop.current_room != &r) return;
  // Order on entry: instance creation codes and Create events, Game Start when the game begins,
  // the room's creation code on a first visit, then Room Start.
  if (starting) PerformEventForAll(kEventTypeOther, kOtherGameStart);
  if (first_visit && !r.creation_code.empty()) {
    // The room's creation code runs with a temporary instance as self.
    CInstance temp(0, 0, 0, 0);
    RunCreationCode(r.creation_code, &temp, "creation code of room " + GetRoomName(index));
  }
  PerformEventForAll(kEventTypeOther, kOtherRoomStart);
  // Drawn with its transition only if no Room Start event asked for another change.
  if (g_run.pending_room_change == kRoomChangeNone && g_run.automatic_draw) {
    ScreenRedraw();
    PlayTransition();
    BeginFrame();
    g_run.transition_kind = 0;
  } else {
    // Undrawn, the new room's picture never comes: drawing must not stay
    // inside it.
    DropTransition();
  }
}

// The pending change is put aside while Room End and Game End run, so those events see none
// pending, then restored so it is still carried out. Persistent live instances are copied into
// g_loop.carried and marked destroyed, to be entered in the next room; a room that is not
// persistent is freed, so a later visit makes it afresh.
static void EndRoom(bool ending) {
  CRoom* r = g_loop.current_room;
  if (!r) return;
  BeginTransition(g_run.transition_kind);
  r->FreeDestroyedInstances();
  const int32_t saved = g_run.pending_room_change;
  g_run.pending_room_change = kRoomChangeNone;
  PerformEventForAll(kEventTypeOther, kOtherRoomEnd);
  if (ending) PerformEventForAll(kEventTypeOther, kOtherGameEnd);
  g_run.pending_room_change = saved;
  g_loop.carried.clear();
  g_loop.carried.reserve(10);
  for (int32_t i = 0; i < r->InstanceCount(); ++i) {
    CInstance* inst = r->GetInstance(i);
    if (!inst || inst->marked_destroyed || !inst->persistent) continue;
    auto copy = std::make_unique<CInstance>(inst->id, inst->x, inst->y, inst->object_index);
    copy->Assign(*inst);
    g_loop.carried.push_back(std::move(copy));
    inst->MarkDestroyed();
  }
  if (!r->persistent) FreeLiveRoom(g_loop.room);
}

void ChangeRoom(int32_t index) {
  EndRoom(false);
  StartRoom(index, false);
}

void SetGameEndHook(TGameEndHook hook) { g_loop.plugs.game_end = hook; }

void EndGame() {
  EndRoom(true);
  // Carried instances are dropped since no room follows.
  g_loop.carried.clear();
  FreeAllLiveRooms();
  if (CallExtensionFinalFunctions()) SetWindowCursor(kCursorDefault);
  if (g_loop.plugs.game_end) g_loop.plugs.game_end();
}

static void LoadPendingGame() {
  // The pending change is cleared before loading, so a change that loading sets stands.
  g_run.pending_room_change = kRoomChangeNone;
  ClearInput();
  LoadGameFromFile(g_run.pending_load_file);
}

// Takes ownership of the given rooms and makes `room` current; the index is not checked and must
// lie within rooms. Carried instances are dropped so none from before enter a room.
void ReplaceLiveRooms(std::vector<std::unique_ptr<CRoom>> rooms, int32_t room) {
  FreeAllLiveRooms();
  g_loop.carried.clear();
  g_loop.live_rooms = std::move(rooms);
  g_loop.room = room;
  MakeRoomCurrent(g_loop.live_rooms[size_t(room)].get());
}
