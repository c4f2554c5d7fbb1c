#include "ui/modal.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/display_errors.h"
#include "platform/input_sdl.h"
#include "platform/termination.h"
#include "ui/dialog.h"
#include "ui/painter.h"
#include "ui/sdl_input.h"

namespace ui {
namespace {

bool VideoStarted() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  platform::GuardDisplayErrors();
  return true;
}

bool DriverIs(const char* name) {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, name) == 0;
}

// The window and its renderer for one modal run.
struct ModalWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  bool shaped = false;       // made as a shaped window
  bool shape_given = false;  // its shape set from a painted frame
  ~ModalWindow() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
  }
  bool Open(const Dialog& d) {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!d.bordered) flags |= SDL_WINDOW_BORDERLESS;
    if (d.sizeable) flags |= SDL_WINDOW_RESIZABLE;
    if (d.stay_on_top) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    const int x = d.left >= 0 ? d.left : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    const int y = d.top >= 0 ? d.top : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    // Keep the window's framebuffer in plain memory: without this SDL backs
    // it with an OpenGL texture, a context of its own beside the game's.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const int w = std::max(1, d.client_width), h = std::max(1, d.client_height);
    if (d.color_keyed) {
      window = SDL_CreateShapedWindow(d.caption.c_str(), unsigned(x), unsigned(y), unsigned(w), unsigned(h), flags);
      shaped = window != nullptr;
    }
    if (!window) window = SDL_CreateWindow(d.caption.c_str(), x, y, w, h, flags);
    if (!window) return false;
    // A software renderer keeps dialogs away from the game's OpenGL context.
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return false;
    if (d.opacity < 1.0) SDL_SetWindowOpacity(window, static_cast<float>(d.opacity < 0 ? 0 : d.opacity));
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    return true;
  }
};

// The next event, waiting up to timeout_ms for one. The queue is polled
// rather than waited on with SDL's blocking wait: while that wait blocks,
// every event that arrives makes SDL send a wake-up message to the window it
// picked when the wait began (the newest shown window: this dialog), on a
// second connection to the X server. The server is free to take that message
// after the dialog's window is destroyed on the first connection, and it then
// answers with an error about a window that no longer exists. Polling sends
// no such message.
bool NextEvent(SDL_Event& e, Uint32 timeout_ms) {
  const Uint64 until = SDL_GetTicks64() + timeout_ms;
  for (;;) {
    if (SDL_PollEvent(&e)) return true;
    const Uint64 now = SDL_GetTicks64();
    if (now >= until) return false;
    SDL_Delay(static_cast<Uint32>(std::min<Uint64>(until - now, 5)));
  }
}

// Events meant for other windows that must not be lost while the dialog
// runs: requests to close them or to quit.
bool KeepForLater(const SDL_Event& e) {
  return e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
}

// The window's own input left in the queue (key releases, the text of a
// mnemonic) must not reach the game once the window is gone.
void DropEventsOf(Uint32 window_id) {
  SDL_PumpEvents();
  std::vector<SDL_Event> queued(256);
  std::vector<SDL_Event> kept;
  int n = 0;
  while ((n = SDL_PeepEvents(queued.data(), static_cast<int>(queued.size()), SDL_GETEVENT, SDL_FIRSTEVENT,
                             SDL_LASTEVENT)) > 0) {
    for (int i = 0; i < n; ++i) {
      const SDL_Event& e = queued[i];
      if (e.type == SDL_POLLSENTINEL) continue;  // a stale end-of-poll mark
      Uint32 owner = 0;
      switch (e.type) {
        case SDL_KEYDOWN: case SDL_KEYUP: owner = e.key.windowID; break;
        case SDL_TEXTINPUT: owner = e.text.windowID; break;
        case SDL_TEXTEDITING: owner = e.edit.windowID; break;
        case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: owner = e.button.windowID; break;
        case SDL_MOUSEMOTION: owner = e.motion.windowID; break;
        case SDL_MOUSEWHEEL: owner = e.wheel.windowID; break;
        case SDL_WINDOWEVENT: owner = e.window.windowID; break;
        default: break;
      }
      if (owner != window_id) kept.push_back(e);
    }
  }
  if (!kept.empty()) SDL_PeepEvents(kept.data(), static_cast<int>(kept.size()), SDL_ADDEVENT, 0, 0);
}

// The painted frame's pixels of the dialog's colour key become holes in a
// shaped window.
void ApplyColorKeyShape(const Dialog& d, ModalWindow& win) {
  if (!win.shaped || win.shape_given) return;
  win.shape_given = true;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(win.renderer, &w, &h) != 0 || w <= 0 || h <= 0) return;
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!frame) return;
  if (SDL_RenderReadPixels(win.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, frame->pixels, frame->pitch) == 0) {
    SDL_WindowShapeMode mode;
    mode.mode = ShapeModeColorKey;
    mode.parameters.colorKey = SDL_Color{d.color_key.r, d.color_key.g, d.color_key.b, 255};
    SDL_SetWindowShape(win.window, frame, &mode);
  }
  SDL_FreeSurface(frame);
}

}  // namespace

bool DialogWindowsAvailable() { return VideoStarted() && !DriverIs("dummy"); }

bool UnattendedDisplay() { return DriverIs("offscreen") || DriverIs("dummy"); }

namespace {

// Pumps events into the dialog until it has a result. Requests to close
// other windows or to quit are handed back in later.
void RunLoop(Dialog& dialog, ModalWindow& win, const ModalHooks* hooks, ModalOutcome& outcome,
             std::vector<SDL_Event>& later) {
  // Nobody can type on the offscreen driver: once the queued input is spent
  // (and no test hook is pushing more), the dialog closes itself.
  const bool headless = DriverIs("offscreen");
  const Uint32 id = SDL_GetWindowID(win.window);
  Painter painter(win.renderer);
  const bool idles = hooks && hooks->on_idle;
  while (!dialog.Done()) {
    // Asked to end the program: the dialog closes as if cancelled.
    if (platform::TerminationRequested()) {
      dialog.EndModal(dialog.close_result);
      break;
    }
    SDL_Event e;
    bool any = NextEvent(e, headless ? 1 : idles ? 10 : 50);
    while (any && !dialog.Done()) {
      const bool taken = DispatchSdlEvent(dialog, e, id);
      if (KeepForLater(e) && (!taken || e.type == SDL_QUIT)) later.push_back(e);
      any = SDL_PollEvent(&e) != 0;
    }
    if (idles && !dialog.Done()) hooks->on_idle(dialog);
    if (dialog.Done()) break;
    painter.Paint(dialog);
    ApplyColorKeyShape(dialog, win);
    if (hooks && hooks->after_paint) hooks->after_paint(dialog, win.renderer);
    SDL_RenderPresent(win.renderer);
    if (headless && !(hooks && hooks->after_paint) && !dialog.Done()) {
      SDL_PumpEvents();
      if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) {
        outcome.unattended = true;
        dialog.EndModal(dialog.close_result);
      }
    }
  }
}

}  // namespace

ModalOutcome RunModal(Dialog& dialog, const ModalHooks* hooks) {
  ModalOutcome outcome;
  dialog.BeginModal();
  std::vector<SDL_Event> later;
  Uint32 window_id = 0;
  bool had_focus = false;
  Uint32 focus_before = 0;
  {
    ModalWindow win;
    if (platform::TerminationRequested() || !DialogWindowsAvailable()) {
      dialog.EndModal(dialog.close_result);
      outcome.result = dialog.Result();
      return outcome;
    }
    if (SDL_Window* focused = SDL_GetKeyboardFocus()) focus_before = SDL_GetWindowID(focused);
    if (!win.Open(dialog)) {
      dialog.EndModal(dialog.close_result);
      outcome.result = dialog.Result();
      return outcome;
    }
    outcome.shown = true;
    const bool text_input_was_on = SDL_IsTextInputActive();
    SDL_StartTextInput();
    RunLoop(dialog, win, hooks, outcome, later);
    if (!text_input_was_on) SDL_StopTextInput();
    window_id = SDL_GetWindowID(win.window);
    SDL_PumpEvents();  // a focus change still on its way counts
    had_focus = SDL_GetKeyboardFocus() == win.window;
  }
  DropEventsOf(window_id);
  // The keyboard goes back to the window that had it before (another dialog,
  // a tool window), else to the game window.
  if (had_focus) platform::GiveKeyboardFocusBack(focus_before);
  // Handed back only once the window is gone, as destroying it can drop them.
  for (auto& e : later) SDL_PushEvent(&e);
  outcome.result = dialog.Result();
  return outcome;
}

}  // namespace ui
