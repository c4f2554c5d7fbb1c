// The room, alarm, game-flow, question and script actions.
#include <cmath>
#include <string>

#include "base/rounding.h"
#include "core/events/event_dispatch.h"
#include "core/world/instance.h"
#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "core/resources/room_table.h"
#include "core/world/instance_commands.h"
#include "core/loop/loop_state.h"
#include "core/events/event_context.h"
#include "core/saved_state/saved_game.h"
#include "functions/function_action.h"
#include "functions/function_room.h"
#include "script/error_report.h"
#include "core/events/action_executor.h"
#include "script/script_table.h"

namespace {

// Every argument arrives as a real; each room, alarm, step, script and operator number is passed
// through this rounding before use.
int32_t Round32(double v) { return RoundToLow32(v); }

}  // namespace

ACTION_HANDLER(action_another_room) {
  (void)self, (void)other, (void)argc, (void)result;
  GotoRoom(Round32(args[0].real), Round32(args[1].real));
  return true;
}

ACTION_HANDLER(action_current_room) {
  (void)self, (void)other, (void)argc, (void)result;
  RestartRoom(Round32(args[0].real));
  return true;
}

ACTION_HANDLER(action_previous_room) {
  (void)self, (void)other, (void)argc, (void)result;
  GotoPreviousRoom(Round32(args[0].real));
  return true;
}

ACTION_HANDLER(action_next_room) {
  (void)self, (void)other, (void)argc, (void)result;
  GotoNextRoom(Round32(args[0].real));
  return true;
}

ACTION_HANDLER(action_if_previous_room) {
  (void)self, (void)other, (void)argc, (void)args;
  // Answers 1 anywhere but the first room, so in the first room it gives 0.
  result.SetReal(g_loop.room != GetFirstRoom() ? 1 : 0);
  return true;
}

ACTION_HANDLER(action_if_next_room) {
  (void)self, (void)other, (void)argc, (void)args;
  result.SetReal(g_loop.room != GetLastRoom() ? 1 : 0);
  return true;
}

ACTION_HANDLER(action_set_alarm) {
  (void)other, (void)argc, (void)result;
  // Without a calling instance there is no alarm to set.
  if (!self) return true;
  const int32_t alarm = Round32(args[1].real);
  const int32_t steps = Round32(args[0].real);
  const int32_t now = self->GetAlarm(alarm);
  // Relative adds to the alarm only while it is counting (0 or more): at 10 with 5 steps it
  // becomes 15, but at -1 it becomes plain 5.
  self->SetAlarm(alarm, g_event.argument_relative && now >= 0 ? now + steps : steps);
  return true;
}

ACTION_HANDLER(action_end_game) {
  (void)self, (void)other, (void)argc, (void)args, (void)result;
  RequestGameEnd();
  return true;
}

ACTION_HANDLER(action_restart_game) {
  (void)self, (void)other, (void)argc, (void)args, (void)result;
  RequestGameRestart();
  return true;
}

ACTION_HANDLER(action_save_game) {
  (void)self, (void)other, (void)argc, (void)result;
  SaveGameToFile(args[0].Str());
  return true;
}

ACTION_HANDLER(action_load_game) {
  (void)self, (void)other, (void)argc, (void)result;
  RoomFlow::RequestGameLoad(args[0].Str());
  return true;
}

ACTION_HANDLER(action_if) {
  (void)self, (void)other, (void)argc;
  // The answer is the first argument exactly as passed, whatever its type.
  result = args[0];
  return true;
}

ACTION_HANDLER(action_execute_script) {
  (void)argc;
  RValue script_args[5];
  // Arguments 1 to 5 become the script's five arguments, so args must hold six items.
  for (int i = 0; i < 5; ++i) script_args[i] = args[i + 1];
  // The result stays 0 when the script does not exist.
  result.SetReal(0);
  const int32_t index = Round32(args[0].real);
  if (!ScriptExists(index)) return true;
  RunScript(index, self, other, 5, script_args, result);
  // An error latched while the script ran is shown once and cleared, so a later action does not
  // report it again.
  if (g_errors.code_error_latched) {
    ShowRuntimeError(g_errors.code_error_text, false);
    g_errors.code_error_latched = false;
  }
  return true;
}

ACTION_HANDLER(action_inherited) {
  (void)argc, (void)args, (void)result;
  const CObject* owner = GetObject(g_event.object);
  if (!owner || !ObjectExists(owner->parent)) return true;
  // Runs the parent object's handler for the same event type and number as the running event,
  // keeping self and other.
  PerformEvent(self, other, owner->parent, g_event.type, g_event.number);
  return true;
}

ACTION_HANDLER(action_if_variable) {
  (void)self, (void)other, (void)argc;
  const RValue& a = args[0];
  const RValue& b = args[1];
  result.SetReal(0);
  // A text compared with a number is reported and answers 0.
  if (a.IsString() != b.IsString()) {
    ShowRuntimeError("Cannot compare arguments.", false);
    return true;
  }
  int order;
  if (a.IsString()) {
    const int c = a.Str().compare(b.Str());
    order = c < 0 ? -1 : c > 0 ? 1 : 0;
  } else {
    // Numbers compare by their difference, strings by compare; both end as -1, 0 or 1.
    const double d = a.real - b.real;
    order = d < 0 ? -1 : d > 0 ? 1 : 0;
  }
  const int32_t op = Round32(args[2].real);
  // Operator 1 tests less, 2 greater, and any other value equal: with 3 and 5 and operator 1,
  // order is -1 and the answer is 1.
  const bool answer = op == 1 ? order < 0 : op == 2 ? order > 0 : order == 0;
  result.SetReal(answer ? 1 : 0);
  return true;
}
