#include "platform/desktop/sdl_window.h"

#include <SDL.h>

#include "platform/desktop/destroy_watch.h"
#include "platform/desktop/display_modes.h"
#include "platform/desktop/video_start.h"
#include "platform/text/cp1252.h"

namespace platform {

struct SdlWindow {
  SDL_Window* sdl = nullptr;
  bool want_full_screen = false;  // as last asked, whatever a display mode holds
  DestroyWatch destroy_watch{.ends_program = true};
};

namespace {

// What the window layer keeps between calls: the last failure's text and the
// system cursors, made once per shape and kept for the run.
struct WindowSystemState {
  std::string last_error;
  SDL_Cursor* cursors[SDL_NUM_SYSTEM_CURSORS] = {};
};
WindowSystemState g_window_system;

// Whether the window may still be asked to change. A destroyed one may not:
// SDL would wait for the server's answer about showing or hiding a window
// that no longer exists, which never comes.
bool Usable(WindowHandle w) { return w != nullptr && !w->destroy_watch.destroyed_from_outside; }

void SetGlAttributes() {
  // OpenGL 3.3 core with a 16-bit depth buffer: what the drawing device needs.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
}

// SDL falls back to its screenless drivers when no display server answers;
// a game would then run where nobody can see it. Only a driver asked for by
// name may be screenless.
bool FellBackToNoScreen() {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && *asked != '\0') return false;
  return VideoHasNoScreen();
}

std::string NoDisplayServerText() {
  const char* display = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  std::string text = "no display server could be reached";
  if (display != nullptr && *display != '\0') text += std::string(" (DISPLAY=") + display + ")";
  if (wayland != nullptr && *wayland != '\0') text += std::string(" (WAYLAND_DISPLAY=") + wayland + ")";
  return text + "; set SDL_VIDEODRIVER=offscreen to run without a screen";
}
}  // namespace

bool WindowSystemInit() {
  if (!StartVideo()) {
    g_window_system.last_error = SDL_GetError();
    return false;
  }
  if (FellBackToNoScreen()) {
    StopVideo();
    g_window_system.last_error = NoDisplayServerText();
    return false;
  }
  SetGlAttributes();
  return true;
}

std::string WindowLastError() { return g_window_system.last_error; }

void WindowAllowScreenSaver(bool allow) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (allow)
    SDL_EnableScreenSaver();
  else
    SDL_DisableScreenSaver();
}

bool WindowScreenSaverAllowed() { return SDL_IsScreenSaverEnabled() == SDL_TRUE; }

WindowHandle WindowCreate(const std::string& caption, int32_t width, int32_t height) {
  if (!WindowSystemInit()) return nullptr;
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  SDL_Window* sdl = SDL_CreateWindow(Cp1252ToUtf8(caption).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (sdl == nullptr) {
    g_window_system.last_error = SDL_GetError();
    return nullptr;
  }
  auto* w = new SdlWindow{sdl};
  // Another program may destroy the window; the game then ends through its
  // ordinary exit (platform/desktop/destroy_watch.h).
  WatchForDestroy(w->destroy_watch, sdl);
  return w;
}

void WindowDestroy(WindowHandle w) {
  if (w == nullptr) return;
  StopWatchingForDestroy(w->destroy_watch);
  if (w->sdl != nullptr) SDL_DestroyWindow(w->sdl);
  delete w;
}

bool WindowDestroyedFromOutside(WindowHandle w) { return w != nullptr && w->destroy_watch.destroyed_from_outside; }

bool WindowDestroyedFromOutsideNow(WindowHandle w) { return w != nullptr && DestroyedFromOutsideNow(w->destroy_watch); }

void WindowShow(WindowHandle w) {
  if (Usable(w)) SDL_ShowWindow(w->sdl);
}
void WindowHide(WindowHandle w) {
  if (Usable(w)) SDL_HideWindow(w->sdl);
}
bool WindowIsVisible(WindowHandle w) {
  return Usable(w) && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_SHOWN) != 0;
}

uint64_t WindowNativeId(WindowHandle w) {
  if (w == nullptr || w->sdl == nullptr) return 0;
  if (w->destroy_watch.x11_window != 0) return w->destroy_watch.x11_window;
  return SDL_GetWindowID(w->sdl);
}

void WindowSetCaption(WindowHandle w, const std::string& caption) {
  if (Usable(w)) SDL_SetWindowTitle(w->sdl, Cp1252ToUtf8(caption).c_str());
}
std::string WindowGetCaption(WindowHandle w) {
  if (!w) return {};
  const char* t = SDL_GetWindowTitle(w->sdl);
  return t ? Utf8ToCp1252(t) : "";
}

void WindowSetSize(WindowHandle w, int32_t width, int32_t height) {
  if (!Usable(w)) return;
  SDL_SetWindowSize(w->sdl, width < 1 ? 1 : width, height < 1 ? 1 : height);
}
void WindowGetSize(WindowHandle w, int32_t& width, int32_t& height) {
  width = height = 0;
  if (w) SDL_GetWindowSize(w->sdl, &width, &height);
}
void WindowSetPosition(WindowHandle w, int32_t x, int32_t y) {
  if (Usable(w)) SDL_SetWindowPosition(w->sdl, x, y);
}
void WindowGetPosition(WindowHandle w, int32_t& x, int32_t& y) {
  x = y = 0;
  if (w) SDL_GetWindowPosition(w->sdl, &x, &y);
}

void WindowSetBorder(WindowHandle w, bool border) {
  if (Usable(w)) SDL_SetWindowBordered(w->sdl, border ? SDL_TRUE : SDL_FALSE);
}
void WindowSetSizeable(WindowHandle w, bool sizeable) {
  if (Usable(w)) SDL_SetWindowResizable(w->sdl, sizeable ? SDL_TRUE : SDL_FALSE);
}
void WindowSetStayOnTop(WindowHandle w, bool on_top) {
  if (Usable(w)) SDL_SetWindowAlwaysOnTop(w->sdl, on_top ? SDL_TRUE : SDL_FALSE);
}
void WindowSetFullScreen(WindowHandle w, bool full) {
  if (!w) return;
  w->want_full_screen = full;
  // A display mode set for this run is shown through the window held full
  // screen at that mode: leaving it would give the mode back. The request
  // takes effect when the mode is reset.
  if (DisplayModeHeldBy(w) || !Usable(w)) return;
  SDL_SetWindowFullscreen(w->sdl, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}
bool WindowWantsFullScreen(WindowHandle w) { return w && w->want_full_screen; }
bool WindowIsFullScreen(WindowHandle w) {
  return w && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
}
void WindowSetMinimumSize(WindowHandle w, int32_t width, int32_t height) {
  if (Usable(w)) SDL_SetWindowMinimumSize(w->sdl, width < 1 ? 1 : width, height < 1 ? 1 : height);
}
static bool WindowHasFocus(WindowHandle w) {
  return w && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_INPUT_FOCUS) != 0;
}
bool WindowIsActive(WindowHandle w) {
  if (w == nullptr || VideoHasNoScreen()) return true;
  return WindowHasFocus(w);
}

void WindowShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
void WindowSetCursorShape(int32_t cursor) {
  if (cursor == -1) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
  switch (cursor) {
    case -3: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
    case -4: id = SDL_SYSTEM_CURSOR_IBEAM; break;
    case -6: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
    case -7: id = SDL_SYSTEM_CURSOR_SIZENS; break;
    case -8: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case -9: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case -11: id = SDL_SYSTEM_CURSOR_WAIT; break;
    case -18: id = SDL_SYSTEM_CURSOR_NO; break;
    case -19: id = SDL_SYSTEM_CURSOR_WAITARROW; break;
    case -21: id = SDL_SYSTEM_CURSOR_HAND; break;
    case -22: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
    default: break;
  }
  SDL_Cursor*& cursor_of_shape = g_window_system.cursors[id];
  if (cursor_of_shape == nullptr) cursor_of_shape = SDL_CreateSystemCursor(id);
  if (cursor_of_shape != nullptr) SDL_SetCursor(cursor_of_shape);
  SDL_ShowCursor(SDL_ENABLE);
}

uint32_t WindowId(WindowHandle w) { return w ? SDL_GetWindowID(w->sdl) : 0; }
void* WindowNative(WindowHandle w) { return w ? w->sdl : nullptr; }

}  // namespace platform
