#include "platform/desktop/display_modes.h"

#include <SDL.h>

namespace platform {

namespace {

// The mode set for this run, if any, and the window that shows it.
struct DisplayModeState {
  bool mode_set = false;
  SDL_DisplayMode set_mode{};
  WindowHandle window = nullptr;
};
DisplayModeState g_display;

int32_t DepthOf(uint32_t format) {
  // 24-bit colour held in 32-bit pixels counts as 32 bits, as desktops report.
  if (SDL_BYTESPERPIXEL(format) == 4) return 32;
  return int32_t(SDL_BITSPERPIXEL(format));
}

bool VideoReady() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 || WindowSystemInit(); }

bool Matches(const SDL_DisplayMode& m, const RDisplayMode& r) {
  if (r.width >= 1 && m.w != r.width) return false;
  if (r.height >= 1 && m.h != r.height) return false;
  if (r.frequency >= 1 && m.refresh_rate != 0 && m.refresh_rate != r.frequency) return false;
  if (r.depth >= 1 && DepthOf(m.format) != r.depth) return false;
  return true;
}

bool FindMode(const RDisplayMode& r, SDL_DisplayMode& found) {
  if (!VideoReady()) return false;
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && Matches(desktop, r)) {
    found = desktop;
    return true;
  }
  const int n = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) == 0 && Matches(m, r)) {
      found = m;
      return true;
    }
  }
  return false;
}
}  // namespace

RDisplayMode DisplayCurrentMode() {
  RDisplayMode out{1024, 768, 60, 32};
  SDL_DisplayMode m;
  if (g_display.mode_set) {
    m = g_display.set_mode;
  } else if (!VideoReady() || SDL_GetDesktopDisplayMode(0, &m) != 0) {
    return out;
  }
  out.width = m.w;
  out.height = m.h;
  out.frequency = m.refresh_rate > 0 ? m.refresh_rate : 60;
  out.depth = DepthOf(m.format);
  return out;
}

// True when a mode exists that matches every value of 1 or more.
static bool DisplayTestMode(const RDisplayMode& request) {
  SDL_DisplayMode m;
  return FindMode(request, m);
}

// The game window, unless another program destroyed it: SDL would only send
// the X server requests about a window that is gone (and read the answer it
// never gets as if it were one). SDL gives the desktop's mode back when it
// lets such a window go.
static SDL_Window* LiveGameWindow() {
  if (WindowDestroyedFromOutside(g_display.window)) return nullptr;
  return static_cast<SDL_Window*>(WindowNative(g_display.window));
}

// The game window shows the set mode by being full screen at it.
static void HoldModeInWindow() {
  if (auto* w = LiveGameWindow()) {
    SDL_SetWindowDisplayMode(w, &g_display.set_mode);
    SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN);
  }
}

// The window goes back to the full-screen state the game last asked for.
static void ReleaseModeFromWindow() {
  if (auto* w = LiveGameWindow())
    SDL_SetWindowFullscreen(w, WindowWantsFullScreen(g_display.window) ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// Applies a matching mode for this run only; false when none matches.
static bool DisplaySetMode(const RDisplayMode& request) {
  SDL_DisplayMode m;
  if (!FindMode(request, m)) return false;
  g_display.mode_set = true;
  g_display.set_mode = m;
  HoldModeInWindow();
  return true;
}

void DisplayResetMode() {
  if (!g_display.mode_set) return;
  g_display.mode_set = false;
  ReleaseModeFromWindow();
}

void DisplaySetGameWindow(WindowHandle window) {
  if (window == g_display.window) return;
  // A mode set before the window came (at start-up) passes to it.
  if (g_display.mode_set) ReleaseModeFromWindow();
  g_display.window = window;
  if (g_display.mode_set) HoldModeInWindow();
}

bool DisplayModeHeldBy(WindowHandle window) { return g_display.mode_set && window != nullptr && window == g_display.window; }

bool DisplayModeReadable(WindowHandle window) {
  if (!VideoReady()) return false;
  auto* w = static_cast<SDL_Window*>(WindowNative(window));
  const int index = w ? SDL_GetWindowDisplayIndex(w) : 0;
  SDL_DisplayMode m;
  return index >= 0 && SDL_GetCurrentDisplayMode(index, &m) == 0;
}

void DisplayMousePosition(int32_t& x, int32_t& y) {
  x = y = 0;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_GetGlobalMouseState(&x, &y);
}

static void DisplaySetMousePosition(int32_t x, int32_t y) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_WarpMouseGlobal(x, y);
}

}  // namespace platform

namespace {

// Restores the desktop's mode when the program ends.
struct DisplayFinalizer {
  ~DisplayFinalizer() { platform::DisplayResetMode(); }
} g_display_finalizer;

}  // namespace

int32_t GetDisplayWidth() { return platform::DisplayCurrentMode().width; }
int32_t GetDisplayHeight() { return platform::DisplayCurrentMode().height; }
int32_t GetDisplayFrequency() { return platform::DisplayCurrentMode().frequency; }
int32_t GetDisplayColorDepth() { return platform::DisplayCurrentMode().depth; }

bool TestDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t depth) {
  return platform::DisplayTestMode({width, height, frequency, depth});
}

bool SetDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t depth) {
  // Values below 1 are left as they are.
  const platform::RDisplayMode cur = platform::DisplayCurrentMode();
  platform::RDisplayMode req{width >= 1 ? width : cur.width, height >= 1 ? height : cur.height,
                             frequency >= 1 ? frequency : 0, depth >= 1 ? depth : cur.depth};
  return platform::DisplaySetMode(req);
}

bool SetDisplaySize(int32_t width, int32_t height) { return SetDisplayMode(width, height, 0, 0); }
bool SetDisplayFrequency(int32_t frequency) { return SetDisplayMode(0, 0, frequency, 0); }
bool SetDisplayColorDepth(int32_t depth) { return SetDisplayMode(0, 0, 0, depth); }
void ResetDisplayMode() { platform::DisplayResetMode(); }

int32_t GetDisplayMouseX() {
  int32_t x, y;
  platform::DisplayMousePosition(x, y);
  return x;
}

int32_t GetDisplayMouseY() {
  int32_t x, y;
  platform::DisplayMousePosition(x, y);
  return y;
}

void SetDisplayMouse(int32_t x, int32_t y) { platform::DisplaySetMousePosition(x, y); }
