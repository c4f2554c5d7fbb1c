// The instance actions: creating, changing and destroying instances, the
// calling instance's sprite and its drawing, and playing its sounds.
#include <string>

#include "core/events/event_dispatch.h"
#include "core/events/event_types.h"
#include "core/events/event_context.h"
#include "core/world/instance.h"
#include "core/world/instance_commands.h"
#include "core/resources/object_table.h"
#include "core/world/room.h"
#include "core/resources/sound_prepare.h"
#include "core/resources/sound_table.h"
#include "functions/function_action.h"
#include "functions/function_frame.h"
#include "script/error_report.h"
#include "script/random.h"
#include "sound/sound_engine.h"

double RelativeX(const CInstance* self) { return g_event.argument_relative && self ? self->x : 0; }
double RelativeY(const CInstance* self) { return g_event.argument_relative && self ? self->y : 0; }

namespace {

// Adds an instance of an existing object to the live room, lets prepare set
// it up, then runs its create event with itself as other, before the action
// returns.
template <typename Prepare>
void CreateAndStart(int32_t object, double x, double y, Prepare prepare) {
  CRoom* room = CurrentLiveRoom();
  if (!room) return;
  CInstance* made = room->AddInstance(object, x, y);
  prepare(*made);
  PerformInstanceEvent(made, made, kEventTypeCreate, 0);
}

bool ObjectExistsOrReport(int32_t object) {
  if (ObjectExists(object)) return true;
  ShowRuntimeError("Creating instance for non-existing object: " + std::to_string(object), false);
  return false;
}

// The sound named by the first argument, or null after reporting message.
CSound* SoundOrReport(const RValue* args, const char* message) {
  CSound* sound = GetSound(ArgInt(args, 0));
  if (!sound) ShowRuntimeError(message, false);
  return sound;
}

}  // namespace

ACTION_HANDLER(action_create_object) {
  (void)other, (void)argc, (void)result;
  const int32_t object = ArgInt(args, 0);
  if (!ObjectExistsOrReport(object)) return true;
  CreateAndStart(object, ArgReal(args, 1) + RelativeX(self), ArgReal(args, 2) + RelativeY(self), [](CInstance&) {});
  return true;
}

ACTION_HANDLER(action_create_object_motion) {
  (void)other, (void)argc, (void)result;
  const int32_t object = ArgInt(args, 0);
  if (!ObjectExistsOrReport(object)) return true;
  const double speed = ArgReal(args, 3), direction = ArgReal(args, 4);
  CreateAndStart(object, ArgReal(args, 1) + RelativeX(self), ArgReal(args, 2) + RelativeY(self), [&](CInstance& made) {
    made.SetSpeed(speed);
    made.SetDirection(direction);
  });
  return true;
}

ACTION_HANDLER(action_create_object_random) {
  (void)other, (void)argc, (void)result;
  int32_t objects[4];
  bool any = false;
  for (int i = 0; i < 4; ++i) {
    objects[i] = ArgInt(args, i);
    any = any || ObjectExists(objects[i]);
  }
  if (!any) return true;
  // Drawn again until an existing one comes up: each named slot that exists
  // has the same chance.
  int32_t k;
  do {
    k = RandomBelow(4);
  } while (!ObjectExists(objects[k]));
  CreateAndStart(objects[k], ArgReal(args, 4) + RelativeX(self), ArgReal(args, 5) + RelativeY(self), [](CInstance&) {});
  return true;
}

ACTION_HANDLER(action_change_object) {
  (void)other, (void)argc, (void)result;
  ChangeInstanceObject(self, ArgInt(args, 0), ArgInt(args, 1) >= 1);
  return true;
}

ACTION_HANDLER(action_kill_object) {
  (void)other, (void)argc, (void)args, (void)result;
  DestroyInstance(self);
  return true;
}

ACTION_HANDLER(action_kill_position) {
  (void)other, (void)argc, (void)result;
  DestroyInstancesAtPosition(ArgReal(args, 0) + RelativeX(self), ArgReal(args, 1) + RelativeY(self));
  return true;
}

ACTION_HANDLER(action_set_sprite) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  SetInstanceSprite(self, ArgInt(args, 0));
  const double scale = ArgReal(args, 1);
  if (scale > 0) {
    self->SetXScale(scale);
    self->SetYScale(scale);
  }
  return true;
}

ACTION_HANDLER(action_sprite_set) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  SetInstanceSprite(self, ArgInt(args, 0));
  if (ArgReal(args, 1) >= 0) self->image_index = ArgReal(args, 1);
  self->image_speed = ArgReal(args, 2);
  return true;
}

ACTION_HANDLER(action_sprite_transform) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  self->SetXScale(ArgReal(args, 0));
  self->SetYScale(ArgReal(args, 1));
  self->SetImageAngle(ArgReal(args, 2));
  // Only the exact choices mirror; 1.5 is no choice of the list.
  const double mirror = ArgReal(args, 3);
  if (mirror == 1 || mirror == 3) self->SetXScale(-self->image_xscale);
  if (mirror == 2 || mirror == 3) self->SetYScale(-self->image_yscale);
  return true;
}

ACTION_HANDLER(action_sprite_color) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  self->image_blend = uint32_t(ArgInt(args, 0));
  self->image_alpha = ArgReal(args, 1);
  return true;
}

ACTION_HANDLER(action_sound) {
  (void)self, (void)other, (void)argc, (void)result;
  if (CSound* sound = SoundOrReport(args, "Trying to play non-existing sound."))
    PlaySample(GetSoundSampleIndex(*sound), ArgBool(args, 1));
  return true;
}

// The second argument is kept for the action's layout and never read.
ACTION_HANDLER(action_end_sound) {
  (void)self, (void)other, (void)argc, (void)result;
  if (CSound* sound = SoundOrReport(args, "Trying to stop non-existing sound."))
    StopSample(GetSoundSampleIndex(*sound));
  return true;
}

ACTION_HANDLER(action_if_sound) {
  (void)self, (void)other, (void)argc;
  CSound* sound = GetSound(ArgInt(args, 0));
  SetResultBool(result, sound && IsSamplePlaying(GetSoundSampleIndex(*sound)));
  return true;
}
