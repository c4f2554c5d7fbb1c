#include "ui/modal.h"

#include <memory>
#include <vector>

#include "platform/events/event_pump.h"
#include "platform/process/termination.h"
#include "platform/desktop/tool_window.h"
#include "platform/desktop/video_start.h"
#include "platform/events/window_event.h"
#include "ui/dialog.h"
#include "ui/painter.h"
#include "ui/window_input.h"

namespace ui {
namespace {

using platform::WindowEvent;
using platform::WindowEventKind;

// The window for one modal run; shaped by the dialog's colour key once a
// frame is painted.
std::unique_ptr<platform::ToolWindow> OpenWindow(const Dialog& d) {
  platform::ToolWindowSpec spec = DialogWindowSpec(d);
  spec.shaped = d.color_keyed;
  spec.opacity = d.opacity;
  spec.raise = true;
  return platform::ToolWindow::Open(spec);
}

// Events meant for other windows that must not be lost while the dialog
// runs: requests to close them or to quit.
bool KeepForLater(const WindowEvent& e) {
  return e.kind == WindowEventKind::kQuit || e.kind == WindowEventKind::kClose;
}

}  // namespace

bool DialogWindowsAvailable() { return platform::StartVideo() && !platform::VideoDriverIs("dummy"); }

bool UnattendedDisplay() { return platform::VideoHasNoScreen(); }

namespace {

// Takes events from the one queue into the dialog until it has a result;
// events of other windows are dropped, except requests to close them or to
// quit, which are handed back in later.
void RunLoop(Dialog& dialog, platform::ToolWindow& win, const ModalHooks* hooks, ModalOutcome& outcome,
             std::vector<WindowEvent>& later) {
  // Nobody can type on the offscreen driver: once the queued input is spent
  // (and no test hook is pushing more), the dialog closes itself.
  const bool headless = platform::VideoDriverIs("offscreen");
  const uint32_t id = win.Id();
  bool shape_given = false;
  Painter painter(win.Surface());
  const bool idles = hooks && hooks->on_idle;
  while (!dialog.Done()) {
    // Asked to end the program: the dialog closes as if cancelled.
    if (platform::TerminationRequested()) {
      dialog.EndModal(dialog.close_result);
      break;
    }
    WindowEvent e;
    bool any = platform::WaitWindowEvent(e, headless ? 1 : idles ? 10 : 50);
    while (any && !dialog.Done()) {
      const bool taken = DispatchWindowEvent(dialog, e, id);
      if (KeepForLater(e) && (!taken || e.kind == WindowEventKind::kQuit)) later.push_back(e);
      any = platform::PollWindowEvent(e);
    }
    // Another program destroyed the window: the dialog closes as if
    // cancelled, and nothing is painted into the dead window.
    if (win.DestroyedFromOutside() && !dialog.Done()) dialog.EndModal(dialog.close_result);
    if (idles && !dialog.Done()) hooks->on_idle(dialog);
    if (dialog.Done()) break;
    painter.Paint(dialog);
    // The painted frame's pixels of the dialog's colour key become holes.
    if (win.IsShaped() && !shape_given) {
      shape_given = true;
      win.ShapeFromSurface({dialog.color_key.r, dialog.color_key.g, dialog.color_key.b, 255});
    }
    if (hooks && hooks->after_paint) hooks->after_paint(dialog, win);
    win.Present();
    if (headless && !(hooks && hooks->after_paint) && !dialog.Done() && !platform::WindowEventsPending()) {
      outcome.unattended = true;
      dialog.EndModal(dialog.close_result);
    }
  }
}

}  // namespace

ModalOutcome RunModal(Dialog& dialog, const ModalHooks* hooks) {
  ModalOutcome outcome;
  dialog.BeginModal();
  std::vector<WindowEvent> later;
  uint32_t window_id = 0;
  bool had_focus = false;
  uint32_t focus_before = 0;
  {
    if (platform::TerminationRequested() || !DialogWindowsAvailable()) {
      dialog.EndModal(dialog.close_result);
      outcome.result = dialog.Result();
      return outcome;
    }
    focus_before = platform::KeyboardFocusWindowId();
    std::unique_ptr<platform::ToolWindow> win = OpenWindow(dialog);
    if (!win) {
      dialog.EndModal(dialog.close_result);
      outcome.result = dialog.Result();
      return outcome;
    }
    outcome.shown = true;
    const bool text_input_was_on = platform::StartTextInput();
    RunLoop(dialog, *win, hooks, outcome, later);
    if (!text_input_was_on) platform::StopTextInput();
    window_id = win->Id();
    platform::PumpWindowEvents();  // a focus change still on its way counts
    // A window destroyed from outside took the keyboard with it.
    had_focus = win->HasKeyboardFocus() || win->DestroyedFromOutside();
  }
  // The window's own input left in the queue (key releases, the text of a
  // mnemonic) must not reach the game once the window is gone.
  platform::DropWindowEventsOf(window_id);
  // The keyboard goes back to the window that had it before (another dialog,
  // a tool window), else to the game window.
  if (had_focus) platform::GiveKeyboardFocusBack(focus_before);
  // Handed back only once the window is gone, as destroying it can drop them.
  for (const WindowEvent& e : later) platform::RequeueWindowEvent(e);
  outcome.result = dialog.Result();
  return outcome;
}

}  // namespace ui
