#include "ui/modeless.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/display_errors.h"
#include "platform/input_sdl.h"
#include "ui/dialog.h"
#include "ui/painter.h"
#include "ui/sdl_input.h"

namespace ui {

struct ModelessWindow::SdlParts {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<Painter> painter;  // holds textures of the renderer
  ~SdlParts() {
    painter.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
  }
};

namespace {

// The open windows, for routing events by window id.
std::vector<ModelessWindow*>& OpenWindows() {
  static std::vector<ModelessWindow*> open;
  return open;
}

// The window an event belongs to; 0 for events of no window (quit).
Uint32 WindowOf(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN: case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    case SDL_WINDOWEVENT: return e.window.windowID;
    default: return 0;
  }
}

}  // namespace

ModelessWindow::ModelessWindow(Dialog& dialog) : dialog_(dialog) {}

ModelessWindow::~ModelessWindow() { Close(); }

bool ModelessWindow::Show() {
  if (window_) return true;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    platform::GuardDisplayErrors();
  }
  const Dialog& d = dialog_;
  Uint32 flags = d.bordered ? 0 : SDL_WINDOW_BORDERLESS;
  if (d.sizeable) flags |= SDL_WINDOW_RESIZABLE;
  if (d.stay_on_top) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  const int x = d.left >= 0 ? d.left : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  const int y = d.top >= 0 ? d.top : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  // Plain-memory framebuffer and a software renderer, as for modal dialogs:
  // the game's OpenGL context stays the only one.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  auto parts = std::make_unique<SdlParts>();
  parts->window =
      SDL_CreateWindow(d.caption.c_str(), x, y, std::max(1, d.client_width), std::max(1, d.client_height), flags);
  if (parts->window) parts->renderer = SDL_CreateRenderer(parts->window, -1, SDL_RENDERER_SOFTWARE);
  if (!parts->renderer) return false;
  if (d.sizeable)
    SDL_SetWindowMinimumSize(parts->window, std::max(1, d.min_client_width), std::max(1, d.min_client_height));
  parts->painter = std::make_unique<Painter>(parts->renderer);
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
  const bool had_focus = SDL_GetKeyboardFocus() == window_->window;
  window_.reset();
  if (had_focus) platform::GiveKeyboardFocusBack(0);
}

void ModelessWindow::CloseEnded() {
  Close();
  if (on_end) on_end(dialog_);
}

uint32_t ModelessWindow::WindowId() const { return window_ ? SDL_GetWindowID(window_->window) : 0; }

void ModelessWindow::Paint() {
  if (!window_) return;
  window_->painter->Paint(dialog_);
  SDL_RenderPresent(window_->renderer);
}

bool ModelessWindow::ReadPixels(std::vector<uint32_t>& pixels, int& width, int& height) const {
  if (!window_ || SDL_GetRendererOutputSize(window_->renderer, &width, &height) != 0 || width < 1 || height < 1)
    return false;
  // The software renderer draws into the window's surface; reading it back
  // shows what was last presented.
  pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  window_->painter->Paint(dialog_);
  return SDL_RenderReadPixels(window_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
}

bool DispatchToModelessWindows(const SDL_Event& event) {
  const Uint32 id = WindowOf(event);
  if (id == 0) return false;
  for (ModelessWindow* w : OpenWindows()) {
    if (w->WindowId() != id) continue;
    // A dialog that lays itself out again follows its window's new size.
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && w->Model().on_resize)
      w->Model().Resize(event.window.data1, event.window.data2);
    DispatchSdlEvent(w->Model(), event, id);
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
    if (std::find(all.begin(), all.end(), w) == all.end() || !w->on_tick) continue;
    w->on_tick(w->Model());
    if (w->Model().Done())
      w->CloseEnded();
    else
      w->Paint();
  }
}

}  // namespace ui
