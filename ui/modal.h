// Runs a dialog model modally in a window of its own.
#pragma once

#include <functional>

namespace platform {
class ToolWindow;
}  // namespace platform

namespace ui {

class Dialog;

struct ModalOutcome {
  int result = 0;
  // False when no window could be shown (no display): the result is then
  // the dialog's close result.
  bool shown = false;
  // True when the window was shown on a display without a user (the
  // offscreen driver) and closed itself once no more input was queued.
  bool unattended = false;
};

struct ModalHooks {
  // Called after each paint, before the frame is presented; tests read the
  // pixels (the window's Surface()) or push further events here.
  std::function<void(Dialog&, platform::ToolWindow&)> after_paint;
  // Called on every pass of the loop, at least every 10 ms: a dialog that
  // changes by itself (a timer, a playing video) advances here.
  std::function<void(Dialog&)> on_idle;
};

// Whether dialog windows can be shown at all: false under the dummy video
// driver or when video cannot start.
bool DialogWindowsAvailable();
// Whether the display has nobody in front of it (the offscreen or dummy
// driver): windows that wait for the player end once the queued input is spent.
bool UnattendedDisplay();

// Shows the window, takes events from the platform's one queue into the
// dialog until it has a result, and closes the window again. Closing the
// window gives the close result.
ModalOutcome RunModal(Dialog& dialog, const ModalHooks* hooks = nullptr);

}  // namespace ui
