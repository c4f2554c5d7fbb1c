// The timing actions (pausing the game, the calling instance's time line)
// and the actions that replace a sprite, sound or background by a file.
#include <cctype>
#include <string>

#include "core/resources/background_table.h"
#include "core/events/event_context.h"
#include "core/world/instance.h"
#include "core/drawing/room_draw.h"
#include "core/resources/sound.h"
#include "core/resources/sound_prepare.h"
#include "core/resources/sound_table.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "functions/function_action.h"
#include "functions/function_frame.h"
#include "functions/function_room.h"
#include "graphics/draw_device.h"
#include "core/loop/game_window.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_translate.h"
#include "script/error_report.h"

namespace {

// True when the resource exists and the file is there, else false after
// reporting which of the two is missing.
bool ReplacementPossible(bool exists, const std::string& file) {
  // The resource is checked first, so when both it and the file are missing only the resource
  // error shows.
  if (!exists) {
    ShowRuntimeError("Trying to replace non-existing resource.", false);
    return false;
  }
  // The name is turned into a native path first; a folder of that name does not count as the file.
  if (!platform::IsRegularFile(platform::NativePath(file))) {
    ShowRuntimeError("File does not exist.", false);
    return false;
  }
  return true;
}

// Whether the file name ends in the extension, letters compared in any case.
bool HasExtension(const std::string& file, const std::string& extension) {
  // Only the file's letters are lowered, so the extension must be given in lower case: "a.VTSPR"
  // matches ".vtspr".
  if (file.size() < extension.size()) return false;
  const size_t start = file.size() - extension.size();
  for (size_t i = 0; i < extension.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(file[start + i])) != extension[i]) return false;
  return true;
}

}  // namespace

ACTION_HANDLER(action_sleep) {
  (void)self, (void)other, (void)argc, (void)result;
  // When argument 1 is set, the room is drawn and the frame shown before the pause, so the screen
  // is current while the game waits; BeginFrame then opens the next frame.
  if (ArgBool(args, 1)) {
    ScreenRedraw();
    PresentFrame();
    BeginFrame();
  }
  RoomFlow::SleepMilliseconds(ArgReal(args, 0));
  return true;
}

ACTION_HANDLER(action_set_timeline) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  self->timeline_index = ArgInt(args, 0);
  self->timeline_position = ArgInt(args, 1);
  // The time line starts running at once, and its loop flag keeps its value.
  self->timeline_running = true;
  return true;
}

ACTION_HANDLER(action_timeline_set) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  self->timeline_index = ArgInt(args, 0);
  self->timeline_position = ArgInt(args, 1);
  // Argument 2 equal to 0 starts the time line and argument 3 equal to 1 makes it loop.
  self->timeline_running = ArgInt(args, 2) == 0;
  self->timeline_loop = ArgInt(args, 3) == 1;
  return true;
}

ACTION_HANDLER(action_timeline_start) {
  (void)other, (void)argc, (void)args, (void)result;
  if (self) self->timeline_running = true;
  return true;
}

ACTION_HANDLER(action_timeline_pause) {
  (void)other, (void)argc, (void)args, (void)result;
  if (self) self->timeline_running = false;
  return true;
}

ACTION_HANDLER(action_timeline_stop) {
  (void)other, (void)argc, (void)args, (void)result;
  if (!self) return true;
  // Stopping also rewinds to 0, which pausing does not.
  self->timeline_position = 0;
  self->timeline_running = false;
  return true;
}

ACTION_HANDLER(action_set_timeline_position) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  // The argument is taken as an integer, but the stored position can be fractional: 12.5 plus a
  // relative 3 gives 15.5.
  const double position = ArgInt(args, 0);
  self->timeline_position = g_event.argument_relative ? self->timeline_position + position : position;
  return true;
}

ACTION_HANDLER(action_set_timeline_speed) {
  (void)other, (void)argc, (void)result;
  if (!self) return true;
  const double speed = ArgReal(args, 0);
  self->timeline_speed = g_event.argument_relative ? self->timeline_speed + speed : speed;
  return true;
}

ACTION_HANDLER(action_replace_sprite) {
  (void)self, (void)other, (void)argc, (void)result;
  const int32_t index = ArgInt(args, 0);
  const std::string& file = ArgString(args, 1);
  if (!ReplacementPossible(SpriteExists(index), file)) return true;
  // A file with this extension, in any letter case, is loaded as a sprite file; any other file is
  // loaded as an image.
  if (HasExtension(file, ".vtspr")) {
    ReplaceSpriteFromSpriteFile(index, file);
    return true;
  }
  // A strip image keeps the origin the sprite has now.
  const CSprite* sprite = GetSprite(index);
  ReplaceSpriteFromImageFile(index, file, ArgInt(args, 2), true, false, sprite->xorigin, sprite->yorigin);
  return true;
}

ACTION_HANDLER(action_replace_sound) {
  (void)self, (void)other, (void)argc, (void)result;
  const int32_t index = ArgInt(args, 0);
  const std::string& file = ArgString(args, 1);
  if (!ReplacementPossible(SoundExists(index), file)) return true;
  const CSound* sound = GetSound(index);
  // The new sound keeps the kind and preload setting of the sound it replaces.
  ReplaceSound(index, file, sound->kind, sound->preload);
  return true;
}

ACTION_HANDLER(action_replace_background) {
  (void)self, (void)other, (void)argc, (void)result;
  const int32_t index = ArgInt(args, 0);
  const std::string& file = ArgString(args, 1);
  if (!ReplacementPossible(BackgroundExists(index), file)) return true;
  // A file with this extension is loaded as a background file; any other file is loaded as an
  // image with both flags false.
  if (HasExtension(file, ".vtbck"))
    ReplaceBackgroundFromBackgroundFile(index, file);
  else
    ReplaceBackgroundFromImageFile(index, file, false, false);
  return true;
}
