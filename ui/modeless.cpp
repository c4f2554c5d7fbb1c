#include "ui/modeless.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/events/event_pump.h"
#include "platform/desktop/tool_window.h"
#include "platform/events/window_event.h"
#include "ui/dialog.h"
#include "ui/painter.h"
#include "ui/window_input.h"

namespace ui {

struct ModelessWindow::WindowParts {
  std::unique_ptr<platform::ToolWindow> window;
  std::unique_ptr<Painter> painter;  // holds textures of the window's surface
  ~WindowParts() { painter.reset(); }
};

namespace {

// The open windows, for routing events by window id.
std::vector<ModelessWindow*>& OpenWindows() {
  static std::vector<ModelessWindow*> open;
  return open;
}

}  // namespace

ModelessWindow::ModelessWindow(Dialog& dialog) : dialog_(dialog) {}

ModelessWindow::~ModelessWindow() { Close(); }

bool ModelessWindow::Show() {
  if (window_) return true;
  auto parts = std::make_unique<WindowParts>();
  parts->window = platform::ToolWindow::Open(DialogWindowSpec(dialog_));
  if (!parts->window) return false;
  parts->painter = std::make_unique<Painter>(parts->window->Surface());
  window_ = std::move(parts);
  dialog_.BeginModal();
  OpenWindows().push_back(this);
  Paint();
  return true;
}

void ModelessWindow::Close() {
  if (!window_) return;
  auto& open = OpenWindows();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  // A window destroyed from outside took the keyboard with it.
  const bool had_focus = window_->window->HasKeyboardFocus() || window_->window->DestroyedFromOutside();
  window_.reset();
  if (had_focus) platform::GiveKeyboardFocusBack(0);
}

void ModelessWindow::CloseEnded() {
  Close();
  if (on_end) on_end(dialog_);
}

uint32_t ModelessWindow::WindowId() const { return window_ ? window_->window->Id() : 0; }

bool ModelessWindow::DestroyedFromOutside() const { return window_ && window_->window->DestroyedFromOutside(); }

void ModelessWindow::Paint() {
  if (!window_) return;
  window_->painter->Paint(dialog_);
  window_->window->Present();
}

bool ModelessWindow::ReadPixels(std::vector<uint32_t>& pixels, int& width, int& height) const {
  if (!window_) return false;
  // The software surface holds what was last presented; painting it again
  // first shows the dialog as it is now.
  window_->painter->Paint(dialog_);
  return window_->window->ReadPixels(pixels, width, height);
}

bool DispatchToModelessWindows(const platform::WindowEvent& event) {
  const uint32_t id = event.window_id;
  // An event no window acts on (text an input method is still composing)
  // is not taken, even when it names a window.
  if (id == 0 || event.kind == platform::WindowEventKind::kOther) return false;
  for (ModelessWindow* w : OpenWindows()) {
    if (w->WindowId() != id) continue;
    // A dialog that lays itself out again follows its window's new size.
    if (event.kind == platform::WindowEventKind::kResized && w->Model().on_resize)
      w->Model().Resize(event.width, event.height);
    DispatchWindowEvent(w->Model(), event, id);
    if (w->Model().Done())
      w->CloseEnded();
    else
      w->Paint();
    return true;
  }
  return false;
}

void TickModelessWindows() {
  // A tick may close its own window or open another: walk a copy.
  const std::vector<ModelessWindow*> open = OpenWindows();
  for (ModelessWindow* w : open) {
    auto& all = OpenWindows();
    if (std::find(all.begin(), all.end(), w) == all.end()) continue;
    // Another program destroyed the window: its dialog ends as if cancelled.
    if (w->DestroyedFromOutside()) {
      if (!w->Model().Done()) w->Model().RequestClose();
      w->CloseEnded();
      continue;
    }
    if (!w->on_tick) continue;
    w->on_tick(w->Model());
    if (w->Model().Done())
      w->CloseEnded();
    else
      w->Paint();
  }
}

}  // namespace ui
