/*
 * Room and game flow built-ins: going to rooms, asking for neighbouring rooms, ending, restarting,
 * saving and loading the game, transitions and sleeping. Room moves pass the current
 * g_run.transition_kind. A game load only records a request in g_run, while a save runs at once.
 * Registration is guarded, so later calls add nothing.
 */
#include "functions/function_room.h"

#include <cmath>

#include "base/rounding.h"
#include "core/resources/room_table.h"
#include "core/loop/room_transition.h"
#include "core/world/instance_commands.h"
#include "core/loop/run_state.h"
#include "core/saved_state/saved_game.h"
#include "functions/function_frame.h"
#include "core/loop/desktop_events.h"
#include "script/function_registry.h"

namespace {

using Args = RValue*;

// Uses only the argument's real part, handed to RoundToLow32.
int32_t RoundArg(const RValue& v) { return RoundToLow32(v.real); }

bool F_room_goto(CInstance*, CInstance*, int, Args a, RValue&) {
  GotoRoom(RoundArg(a[0]), g_run.transition_kind);
  return true;
}
bool F_room_goto_previous(CInstance*, CInstance*, int, Args, RValue&) {
  GotoPreviousRoom(g_run.transition_kind);
  return true;
}
bool F_room_goto_next(CInstance*, CInstance*, int, Args, RValue&) {
  GotoNextRoom(g_run.transition_kind);
  return true;
}
bool F_room_previous(CInstance*, CInstance*, int, Args a, RValue& r) {
  const int32_t n = RoundArg(a[0]);
  // -1 for an index that names no room and for the first room. Every other room asks
  // GetPreviousRoom.
  r.SetReal(!RoomExists(n) || n == GetFirstRoom() ? -1 : GetPreviousRoom(n));
  return true;
}
bool F_room_next(CInstance*, CInstance*, int, Args a, RValue& r) {
  const int32_t n = RoundArg(a[0]);
  // -1 for a missing room and for the last room. Every other room asks GetNextRoom.
  r.SetReal(!RoomExists(n) || n == GetLastRoom() ? -1 : GetNextRoom(n));
  return true;
}
bool F_room_restart(CInstance*, CInstance*, int, Args, RValue&) {
  RestartRoom(g_run.transition_kind);
  return true;
}
bool F_game_end(CInstance*, CInstance*, int, Args, RValue&) {
  RequestGameEnd();
  return true;
}
bool F_game_restart(CInstance*, CInstance*, int, Args, RValue&) {
  RequestGameRestart();
  return true;
}
bool F_game_load(CInstance*, CInstance*, int, Args a, RValue&) {
  // The file name is stored and no file is read here.
  RoomFlow::RequestGameLoad(a[0].Str());
  return true;
}
bool F_game_save(CInstance*, CInstance*, int, Args a, RValue&) {
  // Unlike game_load, the save is made during this call.
  SaveGameToFile(ArgString(a, 0));
  return true;
}
bool F_transition_define(CInstance*, CInstance*, int, Args a, RValue& r) {
  // DefineTransitionByName's flag becomes 1 or 0.
  r.SetReal(DefineTransitionByName(RoundArg(a[0]), a[1].Str()) ? 1 : 0);
  return true;
}
bool F_transition_exists(CInstance*, CInstance*, int, Args a, RValue& r) {
  r.SetReal(TransitionKindExists(RoundArg(a[0])) ? 1 : 0);
  return true;
}
bool F_sleep(CInstance*, CInstance*, int, Args a, RValue&) {
  // The wait is passed unrounded; rounding happens inside SleepMilliseconds.
  RoomFlow::SleepMilliseconds(a[0].real);
  return true;
}

}  // namespace

namespace RoomFlow {

void SleepMilliseconds(double milliseconds) {
  // Milliseconds become rounded microseconds: 2.5 gives 2500, and 0.0004 gives 0.
  const long double us = nearbyintl(static_cast<long double>(milliseconds) * 1000.0L);
  // The negated test also returns for NaN, as well as for zero and negative waits.
  if (!(us >= 1)) return;
  // A wait longer than a day is taken as a day: the clock it runs on wraps.
  WaitMicroseconds(us > 86400000000.0L ? int64_t(86400000000) : int64_t(us));
}

void RequestGameLoad(const std::string& file) {
  // The name is stored next to the kRoomChangeLoad request kind; nothing is loaded in this
  // function.
  g_run.pending_load_file = file;
  g_run.pending_room_change = kRoomChangeLoad;
}

}  // namespace RoomFlow

void RegisterRoomFunctions() {
  // A static flag makes a second call return before any function is registered again.
  static bool g_registered = false;
  if (g_registered) return;
  g_registered = true;
  RegisterFunction("room_goto", F_room_goto, 1, "numb");
  RegisterFunction("room_goto_previous", F_room_goto_previous, 0, "");
  RegisterFunction("room_goto_next", F_room_goto_next, 0, "");
  RegisterFunction("room_previous", F_room_previous, 1, "numb");
  RegisterFunction("room_next", F_room_next, 1, "numb");
  RegisterFunction("room_restart", F_room_restart, 0, "");
  RegisterFunction("game_end", F_game_end, 0, "");
  RegisterFunction("game_restart", F_game_restart, 0, "");
  RegisterFunction("game_load", F_game_load, 1, "fname");
  RegisterFunction("game_save", F_game_save, 1, "fname");
  RegisterFunction("transition_define", F_transition_define, 2, "kind, name");
  RegisterFunction("transition_exists", F_transition_exists, 1, "kind");
  RegisterFunction("sleep", F_sleep, 1, "numb");
}
