// Showing the game information page: inside the game window, as a modal
// window that holds the game, or as a window beside the running game.
#include <algorithm>
#include <string>
#include <vector>

#include "core/loop/game_information_window.h"
#include "core/loop/player_windows.h"
#include "platform/desktop/display_modes.h"
#include "graphics/draw_device.h"
#include "core/loop/game_window.h"
#include "core/loop/desktop_events.h"
#include "graphics/window_overlay.h"
#include "platform/files/file_ops.h"
#include "platform/process/termination.h"
#include "ui/modal.h"
#include "ui/modeless.h"
#include "ui/offscreen_picture.h"
#include "windows/game_information_window.h"

namespace {

// The in-window loop's nap between passes over the window messages.
constexpr int64_t kInWindowPassMicroseconds = 15000;

// Not reset with the game: the page leaves the game window when its loop
// ends, and the window beside the game is kept.
struct RGameInformationView {
  // While set, the page covers the game window; clearing it ends the page.
  bool shown_in_window = false;
  // Made once and kept to the end: the toolkit's list of open windows may be
  // gone before static objects are destroyed.
  ui::ModelessWindow* beside_window = nullptr;
};

RGameInformationView g_information_view;

// The window set up from the game's settings and its current page.
THelpForm& PreparedHelpForm() {
  THelpForm& help = GetHelpForm();
  RHelpSettings s;
  s.caption = g_game_information.caption;
  s.left = g_game_information.left;
  s.top = g_game_information.top;
  s.width = g_game_information.width;
  s.height = g_game_information.height;
  s.border = g_game_information.border;
  s.sizeable = g_game_information.sizeable;
  s.stay_on_top = g_game_information.stay_on_top;
  s.color = static_cast<uint32_t>(g_game_information.color);
  help.ApplySettings(s, GetDisplayWidth(), GetDisplayHeight());
  help.SetText(g_game_information.text);
  return help;
}

// The page covers the game window until Escape or a close request ends it;
// the game's steps wait meanwhile, and the frame shown before comes back.
void ShowInGameWindow(THelpForm& help) {
  if (GetWindowForm() == nullptr || !DeviceExists()) return;  // nothing to cover
  g_information_view.shown_in_window = true;
  ui::RDialogPicture picture;
  int32_t shown_w = 0, shown_h = 0;
  while (g_information_view.shown_in_window && !platform::TerminationRequested()) {
    // The page only changes with the window's size: keys and clicks are
    // not its while it shows here.
    int32_t x, y, w, h;
    GetClientArea(x, y, w, h);
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (w != shown_w || h != shown_h) {
      shown_w = w;
      shown_h = h;
      help.SetClientSize(w, h);
      if (ui::PaintDialogToPicture(help.Form(), picture))
        ShowOverGameWindow(picture.rgba, picture.width, picture.height);
      RefreshScreen();
    }
    ProcessMessages();
    if (g_information_view.shown_in_window) WaitMicroseconds(kInWindowPassMicroseconds);
  }
  RemoveGameWindowOverlay();
  RefreshScreen();
}

void ShowBesideGame(THelpForm& help) {
  ui::ModelessWindow*& window = g_information_view.beside_window;
  if (!window) window = new ui::ModelessWindow(help.Form());
  window->Close();
  window->Show();
}

}  // namespace

void ShowGameInformation() {
  if (g_information_view.shown_in_window) return;
  THelpForm& help = PreparedHelpForm();
  if (g_game_information.in_game_window) {
    ShowInGameWindow(help);
  } else if (g_game_information.pause) {
    ui::RunModal(help.Form());
  } else {
    ShowBesideGame(help);
  }
}

bool IsGameInformationInWindow() { return g_information_view.shown_in_window; }

void CloseGameInformationInWindow() { g_information_view.shown_in_window = false; }

bool LoadGameInformationFile(const std::string& name) {
  if (!platform::PathExists(name) || platform::IsFolder(name)) return false;
  std::vector<uint8_t> bytes;
  if (!platform::ReadWholeFile(name, bytes)) return false;
  g_game_information.text.assign(bytes.begin(), bytes.end());
  return true;
}
