// The motion actions: speeds and directions, jumps, snapping, wrapping,
// contact, bouncing and paths, for the instance the action applies to.
#include <cmath>
#include <string>

#include "base/rounding.h"
#include "core/world/instance.h"
#include "core/world/room.h"
#include "core/world/instance_commands.h"
#include "core/loop/loop_state.h"
#include "core/events/event_context.h"
#include "core/resources/sprite_table.h"
#include "functions/function_action.h"
#include "planning/motion_potential.h"
#include "script/error_report.h"
#include "script/random.h"
#include "core/events/action_executor.h"

namespace {


// An argument counts as set when its real part is 0.5 or more, so 1 is true and 0 is false; the
// string part is never read.
bool Flag(const RValue& v) { return v.real >= 0.5; }

// Keypad layout of action_move's nine positions (5 stops).
const double kKeypadDirections[10] = {0, 225, 270, 315, 180, 0, 0, 135, 90, 45};

}  // namespace

ACTION_HANDLER(action_move) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  const std::string& marks = args[0].Str();
  // One character per keypad position, with character k - 1 for position k; only a '1' marks a
  // position as allowed.
  if (marks.size() != 9) {
    ShowRuntimeError("Wrong argument to action_move().", false);
    return true;
  }
  // With no position marked, nothing changes, not even the speed, and the drawing loop below could
  // never end.
  if (marks.find('1') == std::string::npos) return true;
  // The speed is set before the direction is drawn; a relative action adds to the current speed,
  // and position 5 overrides this with 0 below.
  self->SetSpeed(g_event.argument_relative ? self->speed + args[1].real : args[1].real);
  int32_t k;
  // Draws 1 .. 9 until a marked position comes up, so each marked position is equally likely; with
  // marks "000010001", 5 and 9 each come up half the time.
  do {
    k = 1 + RandomBelow(9);
  } while (marks[size_t(k - 1)] != '1');
  // The centre position stops the instance: direction and speed both become 0.
  if (k == 5) {
    self->SetDirection(0);
    self->SetSpeed(0);
  } else {
    self->SetDirection(kKeypadDirections[k]);
  }
  return true;
}

ACTION_HANDLER(action_set_motion) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  // A relative action adds a motion vector of that direction and speed to the current motion
  // instead of adding to the direction and the speed separately.
  if (g_event.argument_relative) {
    self->AddMotion(args[0].real, args[1].real);
  } else {
    self->SetDirection(args[0].real);
    self->SetSpeed(args[1].real);
  }
  return true;
}

ACTION_HANDLER(action_set_hspeed) {
  (void)other, (void)argc, (void)result;
  // A relative action adds the argument to the current horizontal speed.
  if (self) self->SetHspeed(args[0].real + (g_event.argument_relative ? self->hspeed : 0));
  return true;
}

ACTION_HANDLER(action_set_vspeed) {
  (void)other, (void)argc, (void)result;
  if (self) self->SetVspeed(args[0].real + (g_event.argument_relative ? self->vspeed : 0));
  return true;
}

ACTION_HANDLER(action_set_gravity) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  // Gravity is written to the fields directly, not through a setter as the speeds are; both values
  // take the relative offset.
  self->gravity_direction = args[0].real + (g_event.argument_relative ? self->gravity_direction : 0);
  self->gravity = args[1].real + (g_event.argument_relative ? self->gravity : 0);
  return true;
}

ACTION_HANDLER(action_set_friction) {
  (void)other, (void)argc, (void)result;
  if (self) self->friction = args[0].real + (g_event.argument_relative ? self->friction : 0);
  return true;
}

ACTION_HANDLER(action_move_point) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  // A relative goal is an offset from the current place: with x = 100 and an argument of 20, the
  // goal's x is 120.
  const double dx = g_event.argument_relative ? self->x : 0, dy = g_event.argument_relative ? self->y : 0;
  MoveInstanceTowardsPoint(self, args[0].real + dx, args[1].real + dy, args[2].real);
  return true;
}

ACTION_HANDLER(action_move_to) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  const double dx = g_event.argument_relative ? self->x : 0, dy = g_event.argument_relative ? self->y : 0;
  self->SetPosition(args[0].real + dx, args[1].real + dy);
  return true;
}

ACTION_HANDLER(action_move_start) {
  (void)other, (void)argc, (void)args, (void)result;
  if (self) self->SetPosition(self->xstart, self->ystart);
  return true;
}

ACTION_HANDLER(action_move_random) {
  (void)other, (void)argc, (void)result;
  // Needs only a current room, not self; the two grid sizes are rounded to whole numbers first, so
  // 15.6 becomes 16.
  if (g_loop.current_room)
    MoveInstanceToRandomPlace(self, *g_loop.current_room, double(RoundToInt64(args[0].real)), double(RoundToInt64(args[1].real)));
  return true;
}

ACTION_HANDLER(action_snap) {
  (void)other, (void)argc, (void)result;
  if (self) SnapInstanceToGrid(self, args[0].real, args[1].real);
  return true;
}

ACTION_HANDLER(action_wrap) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  const int64_t choice = RoundToInt64(args[0].real);
  // Choice 0 wraps horizontally, 1 vertically and 2 both; any other value wraps neither.
  WrapInstanceAroundRoom(self, choice == 0 || choice == 2, choice == 1 || choice == 2);
  return true;
}

ACTION_HANDLER(action_reverse_xdir) {
  (void)other, (void)argc, (void)args, (void)result;
  if (self) self->SetHspeed(-self->hspeed);
  return true;
}

ACTION_HANDLER(action_reverse_ydir) {
  (void)other, (void)argc, (void)args, (void)result;
  if (self) self->SetVspeed(-self->vspeed);
  return true;
}

ACTION_HANDLER(action_move_contact) {
  (void)other, (void)argc, (void)result;
  // The flag in argument 2 goes ahead of the two reals from arguments 0 and 1.
  if (self) MoveInstanceToContact(self, Flag(args[2]), args[0].real, args[1].real);
  return true;
}

ACTION_HANDLER(action_bounce) {
  (void)other, (void)argc, (void)result;
  // Argument 1 counts only when it is exactly 1.0, so 0.9 is false, unlike the 0.5 threshold of
  // Flag.
  if (self) BounceInstance(self, Flag(args[0]), args[1].real == 1.0);
  return true;
}

ACTION_HANDLER(action_path) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  // Argument 3 below 0.5 gives true, the reverse of Flag; the path and argument 2 are rounded to
  // their low 32 bits.
  self->StartPath(RoundToLow32(args[0].real), args[3].real < 0.5, args[1].real, 1, 0,
                      RoundToLow32(args[2].real));
  return true;
}

ACTION_HANDLER(action_path_end) {
  (void)other, (void)argc, (void)args, (void)result;
  // Path -1 with speed 0 ends the current path.
  if (self) self->StartPath(-1, false, 0, 1, 0, 0);
  return true;
}

ACTION_HANDLER(action_path_position) {
  (void)other, (void)argc, (void)result;
  // A relative action adds to the current path position.
  if (self) self->SetPathPosition(args[0].real + (g_event.argument_relative ? self->path_position : 0));
  return true;
}

ACTION_HANDLER(action_path_speed) {
  (void)other, (void)argc, (void)result;
  if (self) self->SetPathSpeed(args[0].real + (g_event.argument_relative ? self->path_speed : 0));
  return true;
}

// One step towards the goal onto free places (the planners' answer is
// dropped); relative goals are offsets from the instance.
ACTION_HANDLER(action_linear_step) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  const double dx = g_event.argument_relative ? self->x : 0, dy = g_event.argument_relative ? self->y : 0;
  // The flag in argument 3 is read with the 0.5 threshold.
  LinearStep(self, kTargetAll, Flag(args[3]), args[0].real + dx, args[1].real + dy, args[2].real);
  return true;
}

ACTION_HANDLER(action_potential_step) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  const double dx = g_event.argument_relative ? self->x : 0, dy = g_event.argument_relative ? self->y : 0;
  // Uses the potential planner with the same arguments as the linear step; its answer is also
  // dropped.
  PotentialStep(self, kTargetAll, Flag(args[3]), args[0].real + dx, args[1].real + dy, args[2].real);
  return true;
}
