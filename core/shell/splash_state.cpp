// The game's side of splashes: the sizes they are laid out against, the web
// page splash, and the game window's questions while a splash shows.
#include "core/loop/game_state.h"
#include "core/loop/input_state.h"
#include "core/shell/player_windows.h"
#include "core/shell/splash_show.h"
#include "graphics/game_window.h"
#include "platform/display_modes.h"
#include "platform/message_box.h"
#include "platform/path_translate.h"
#include "platform/process_launch.h"
#include "platform/file_ops.h"
#include "script/error_report.h"
#include "windows/splash_window.h"

namespace {

RSplashPlace CurrentPlace() {
  RSplashPlace place;
  place.game_width = GetWindowWidth();
  place.game_height = GetWindowHeight();
  const platform::RDisplayMode mode = platform::DisplayCurrentMode();
  place.screen_width = mode.width;
  place.screen_height = mode.height;
  return place;
}

}  // namespace

bool ShowSplashVideo(const std::string& file, bool loop) {
  if (file.size() >= kMaxVideoNameLength) return false;
  TSplashForm& form = GetSplashForm();
  if (!form.ShowSplashVideo(platform::NativePath(file), loop, SplashSettings(), CurrentPlace(), SplashNow()))
    return false;
  RunSplash(form);
  return true;
}

bool ShowSplashImage(const std::string& file, int32_t delay_ms) {
  TSplashForm& form = GetSplashForm();
  if (!form.ShowSplashImage(platform::NativePath(file), delay_ms, SplashSettings(), CurrentPlace(), SplashNow()))
    return false;
  RunSplash(form);
  return true;
}

bool ShowSplashText(const std::string& file, int32_t delay_ms) {
  TSplashForm& form = GetSplashForm();
  if (!form.ShowSplashText(platform::NativePath(file), delay_ms, SplashSettings(), CurrentPlace(), SplashNow()))
    return false;
  RunSplash(form);
  return true;
}

// A page cannot show inside a splash: the desktop's browser opens it and the
// splash ends at once.
bool ShowSplashWeb(const std::string& address, int32_t) {
  if (GameState.secure_mode) {
    ShowRuntimeError("In secure mode you cannot open webpages.", false);
    return true;
  }
  if (!platform::OpenWithDesktop(address, platform::CurrentFolder()))
    ShowMessage("Failed to display the webpage");
  return true;
}

void ChooseSplashFullScreen(bool full) {
  SplashSettings().full_screen = full;
  SplashSettings().in_game_window = !full;
}

void FinishSplashCall(bool shown, const char* message) {
  if (!shown) ShowRuntimeError(message, false);
  ClearInput();
}

// Splashes show in windows of their own for now, modally when they cover
// the game window, so none shows inside the game window itself.
bool IsSplashInWindow() { return false; }

void HandleSplashKey(int key) {
  TSplashForm& form = GetSplashForm();
  if (!form.Active() || !form.InGameWindow()) return;
  if (key == 0 || (key == 27 && SplashSettings().stop_key)) form.CloseSplash();
}
