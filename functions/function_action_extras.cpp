// The extra actions: the audio CD, the mouse cursor, web pages, full-screen
// switching and screen shots.
#include <string>

#include "core/loading/game_settings.h"
#include "core/loop/run_state.h"
#include "core/loop/input_state.h"
#include "core/loop/splash_show.h"
#include "core/world/instance_commands.h"
#include "core/loading/temp_folder.h"
#include "functions/function_action.h"
#include "functions/function_frame.h"
#include "core/loop/game_window.h"
#include "platform/files/file_ops.h"
#include "script/error_report.h"
#include "sound/cd_audio.h"

namespace {

// The window cursors the action chooses between.
constexpr int32_t kCursorDefault = 0;
constexpr int32_t kCursorNone = -1;

// Opens the address in the desktop's browser unless secure mode forbids it;
// false when it reported that refusal.
bool OpenWebpage(const std::string& address) {
  if (g_run.secure_mode) {
    ShowRuntimeError("In secure mode you cannot open webpages.", false);
    return false;
  }
  if (!OpenDocument(address, std::string(), platform::CurrentFolder()))
    ShowRuntimeError("Failed to open the webpage.", false);
  return true;
}

}  // namespace

ACTION_HANDLER(action_cd_play) {
  (void)self, (void)other, (void)argc, (void)result;
  PlayCd(ArgInt(args, 0), ArgInt(args, 1));
  return true;
}

ACTION_HANDLER(action_cd_stop) {
  (void)self, (void)other, (void)argc, (void)args, (void)result;
  StopCd();
  return true;
}

ACTION_HANDLER(action_cd_pause) {
  (void)self, (void)other, (void)argc, (void)args, (void)result;
  PauseCd();
  return true;
}

ACTION_HANDLER(action_cd_resume) {
  (void)self, (void)other, (void)argc, (void)args, (void)result;
  ResumeCd();
  return true;
}

ACTION_HANDLER(action_cd_present) {
  (void)self, (void)other, (void)argc, (void)args;
  SetResultBool(result, IsCdPresent());
  return true;
}

ACTION_HANDLER(action_cd_playing) {
  (void)self, (void)other, (void)argc, (void)args;
  SetResultBool(result, IsCdPlaying());
  return true;
}

// The sprite is stored whether the window's own cursor shows or not.
ACTION_HANDLER(action_set_cursor) {
  (void)self, (void)other, (void)argc, (void)result;
  g_run.cursor_sprite = ArgInt(args, 0);
  g_settings.show_cursor = ArgBool(args, 1);
  SetWindowCursor(g_settings.show_cursor ? kCursorDefault : kCursorNone);
  return true;
}

ACTION_HANDLER(action_webpage) {
  (void)self, (void)other, (void)argc, (void)result;
  OpenWebpage(ArgString(args, 0));
  return true;
}

// Either choice opens the page outside the game; the input spent meanwhile
// is dropped.
ACTION_HANDLER(action_splash_web) {
  (void)self, (void)other, (void)argc, (void)result;
  if (ArgInt(args, 1) <= 0) {
    ShowSplashWeb(ArgString(args, 0), 0);
    ClearInput();
    return true;
  }
  if (OpenWebpage(ArgString(args, 0))) ClearInput();
  return true;
}

ACTION_HANDLER(action_fullscreen) {
  (void)self, (void)other, (void)argc, (void)result;
  switch (ArgInt(args, 0)) {
    case 1:
      SetWindowFullscreen(false);
      break;
    case 2:
      SetWindowFullscreen(true);
      break;
    default:
      SetWindowFullscreen(!GetWindowFullscreen());
  }
  return true;
}

ACTION_HANDLER(action_snapshot) {
  (void)self, (void)other, (void)argc, (void)result;
  SaveSnapshot(ArgString(args, 0));
  return true;
}
