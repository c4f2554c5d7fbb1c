// The game's side of splashes: the sizes they are laid out against, the web
// page splash, and the game window's questions while a splash shows.
#include <algorithm>

#include "core/loop/desktop_events.h"
#include "core/loop/run_state.h"
#include "core/loop/input_state.h"
#include "core/loop/player_windows.h"
#include "core/loop/splash_show.h"
#include "graphics/draw_device.h"
#include "core/loop/game_window.h"
#include "graphics/window_overlay.h"
#include "platform/desktop/display_modes.h"
#include "platform/desktop/message_box.h"
#include "platform/files/path_translate.h"
#include "platform/process/process_launch.h"
#include "platform/files/file_ops.h"
#include "platform/time/mono_clock.h"
#include "platform/process/termination.h"
#include "platform/text/cp1252.h"
#include "platform/events/virtual_keys.h"
#include "script/error_report.h"
#include "ui/dialog.h"
#include "ui/modal.h"
#include "ui/offscreen_picture.h"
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

// The button presses and releases of the game window, in the order they
// came, however quickly a release followed its press, reach the splash as
// clicks of its panel or its close button.
void PassMouseButtons(ui::Dialog& dialog) {
  for (const RCoveredButton& b : TakeCoveredButtons()) {
    // The game window had the click, so it lies on the splash covering it.
    const int x = std::clamp(GetWindowMouseX(), 0, std::max(dialog.client_width - 1, 0));
    const int y = std::clamp(GetWindowMouseY(), 0, std::max(dialog.client_height - 1, 0));
    if (b.down)
      dialog.MouseDown(x, y, b.button);
    else
      dialog.MouseUp(x, y, b.button);
  }
}

// The splash painted over the game window on every pass until it ends; the
// game does not step meanwhile. The game window takes the splash colour
// for its margins and gets its own colour back at the end.
void RunInGameWindow(TSplashForm& form) {
  const int32_t saved_colour = GetWindowColor();
  SetWindowColor(SplashSettings().colour);
  ui::Dialog& dialog = form.SplashForm();
  dialog.BeginModal();
  // Nobody can end a splash on a display without a user: it shows once.
  const bool unattended = ui::UnattendedDisplay();
  TakeCoveredButtons();  // none is the splash's before it shows
  ui::RDialogPicture picture;
  while (form.Active() && !dialog.Done() && !platform::TerminationRequested()) {
    PumpGameEvents();
    PassMouseButtons(dialog);
    form.Tick(SplashNow());
    if (!form.Active() || dialog.Done()) break;
    if (ui::PaintDialogToPicture(dialog, picture))
      ShowOverGameWindow(picture.rgba, picture.width, picture.height);
    RefreshScreen();
    if (unattended) break;
    platform::SleepMicros(10'000);
  }
  form.EndSplash();
  RemoveGameWindowOverlay();
  SetWindowColor(saved_colour);
  RefreshScreen();
}

// The splash form, with the game's own cursor to come back when a splash
// that hid it ends.
TSplashForm& Form() {
  TSplashForm& form = GetSplashForm();
  if (!form.restore_cursor) form.restore_cursor = [] { SetWindowCursor(GetWindowCursor()); };
  return form;
}

void Run(TSplashForm& form) {
  if (form.InGameWindow() && DeviceExists())
    RunInGameWindow(form);
  else
    RunSplash(form);
}

}  // namespace

bool ShowSplashVideo(const std::string& file, bool loop) {
  if (file.size() >= kMaxVideoNameLength) return false;
  TSplashForm& form = Form();
  if (!form.ShowSplashVideo(platform::NativePath(file), loop, SplashSettings(), CurrentPlace(), SplashNow()))
    return false;
  Run(form);
  return true;
}

bool ShowSplashImage(const std::string& file, int32_t delay_ms) {
  TSplashForm& form = Form();
  if (!form.ShowSplashImage(platform::NativePath(file), delay_ms, SplashSettings(), CurrentPlace(), SplashNow()))
    return false;
  Run(form);
  return true;
}

bool ShowSplashText(const std::string& file, int32_t delay_ms) {
  TSplashForm& form = Form();
  if (!form.ShowSplashText(platform::NativePath(file), delay_ms, SplashSettings(), CurrentPlace(), SplashNow()))
    return false;
  Run(form);
  return true;
}

// A page cannot show inside a splash: the desktop's browser opens it and the
// splash ends at once.
bool ShowSplashWeb(const std::string& address, int32_t) {
  if (g_run.secure_mode) {
    ShowRuntimeError("In secure mode you cannot open webpages.", false);
    return true;
  }
  // The desktop's browser takes the address in UTF-8.
  if (!platform::OpenWithDesktop(platform::Cp1252ToUtf8(address), platform::CurrentFolder()))
    ShowMessage("Failed to display the webpage");
  return true;
}

void ChooseSplashFullScreen(bool full) {
  SplashSettings().full_screen = full;
  SplashSettings().in_game_window = !full;
}

void FinishSplashCall(bool shown, const char* message) {
  if (!shown) {
    // A splash refused for its window, not its file, says so.
    const std::string refusal = GetSplashForm().TakeRefusal();
    ShowRuntimeError(refusal.empty() ? std::string(message) : refusal, false);
  }
  ClearInput();
}

bool IsSplashInWindow() {
  TSplashForm& form = GetSplashForm();
  return form.Active() && form.InGameWindow();
}

// A close request for the game window ends the splash; Escape does when
// the settings let a key stop it.
void HandleSplashKey(int key) {
  if (!IsSplashInWindow()) return;
  if (key == 0 || (key == platform::vk::kEscape && GetSplashForm().StopsByKey())) GetSplashForm().CloseSplash();
}
