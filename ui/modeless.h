// Dialogs in windows of their own that do not hold the program: they stay up
// while the game runs, and the game's loop offers each event of the one queue
// here first (routed by window id).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
struct WindowEvent;
}  // namespace platform

namespace ui {

class Dialog;

class ModelessWindow {
 public:
  // The dialog must outlive the window.
  explicit ModelessWindow(Dialog& dialog);
  ~ModelessWindow();
  ModelessWindow(const ModelessWindow&) = delete;
  ModelessWindow& operator=(const ModelessWindow&) = delete;

  // Opens the window (focus on the dialog's first focusable widget) and
  // paints it; false when no window can be shown (no display).
  bool Show();
  // Closes the window; the dialog keeps its state. A dialog that ends (a
  // button with a result, the close box) closes its window.
  void Close();
  // Closes the window of a dialog that ended, then tells on_end.
  void CloseEnded();
  bool IsOpen() const { return window_ != nullptr; }
  // The window's id in the event queue, 0 while closed.
  uint32_t WindowId() const;
  // Whether another program destroyed the open window; TickModelessWindows
  // then ends its dialog as if cancelled and closes it.
  bool DestroyedFromOutside() const;
  Dialog& Model() { return dialog_; }
  // Called by TickModelessWindows while the window is open: a dialog that
  // changes by itself (a timer, a playing video) advances here.
  std::function<void(Dialog&)> on_tick;
  // Called when the window closes because its dialog ended (a button, the
  // close box, a tick).
  std::function<void(Dialog&)> on_end;
  // Paints the dialog and presents it.
  void Paint();
  // What the window shows, 0xAARRGGBB row by row; false while closed.
  bool ReadPixels(std::vector<uint32_t>& pixels, int& width, int& height) const;

 private:
  struct WindowParts;
  Dialog& dialog_;
  std::unique_ptr<WindowParts> window_;
};

// Hands the event to the open modeless window it belongs to, which repaints;
// true when one took it. Events of other windows (the game's) are left alone.
bool DispatchToModelessWindows(const platform::WindowEvent& event);
// Lets every open window with a tick handler advance, closing those whose
// dialog ended and repainting the rest; the game's loop calls it on each
// pass over the queue.
void TickModelessWindows();

}  // namespace ui
