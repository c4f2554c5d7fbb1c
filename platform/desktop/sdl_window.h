// The game window on SDL2: an opaque handle so code outside platform/ never
// sees SDL. The window is created hidden with an OpenGL surface; the drawing
// device (platform/gl/gl_device.h) attaches its context to it.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct SdlWindow;  // opaque
using WindowHandle = SdlWindow*;

struct WindowRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// Initialises the SDL video subsystem once (idempotent). False with a message
// in WindowLastError() when no video driver can be opened, or when SDL fell
// back to a screenless driver nobody asked for (no display server answers).
bool WindowSystemInit();
std::string WindowLastError();
// Whether the screen saver and monitor power-off may start while the
// program runs (the video system blocks them unless allowed).
void WindowAllowScreenSaver(bool allow);
bool WindowScreenSaverAllowed();

// Captions are the game's Windows-1252 text; the desktop is given them in
// UTF-8, and a caption read back is Windows-1252 again.
// Creates a hidden, resizable-or-not OpenGL window. Null on failure.
WindowHandle WindowCreate(const std::string& caption, int32_t width, int32_t height);
void WindowDestroy(WindowHandle w);

// Whether another program destroyed the window (on X11, an XDestroyWindow
// of it, as `xdotool windowclose` sends), as the events pumped so far tell.
// Such a window is dead: nothing is drawn to it again. The program is then
// asked to end as a termination signal asks it (platform/process/termination.h), so
// the game ends through its ordinary exit.
bool WindowDestroyedFromOutside(WindowHandle w);
// The same, after one round trip to the display server, so that a destroy
// it handled before now is known: the drawing device asks it before it
// touches the window's own drawable for a frame, since the driver may crash
// on a drawable that is gone. What the server handles after the round trip
// can still reach the driver, in the short time until the frame is shown.
bool WindowDestroyedFromOutsideNow(WindowHandle w);

void WindowShow(WindowHandle w);
void WindowHide(WindowHandle w);
bool WindowIsVisible(WindowHandle w);

// The window's id for outside code that needs one (a game's libraries): the
// X11 window on X11, else SDL's own window id; 0 for no window.
uint64_t WindowNativeId(WindowHandle w);

void WindowSetCaption(WindowHandle w, const std::string& caption);
std::string WindowGetCaption(WindowHandle w);

// Client area size and outer position in screen pixels.
void WindowSetSize(WindowHandle w, int32_t width, int32_t height);
void WindowGetSize(WindowHandle w, int32_t& width, int32_t& height);
void WindowSetPosition(WindowHandle w, int32_t x, int32_t y);
void WindowGetPosition(WindowHandle w, int32_t& x, int32_t& y);

// Window styles.
void WindowSetBorder(WindowHandle w, bool border);
void WindowSetSizeable(WindowHandle w, bool sizeable);
void WindowSetStayOnTop(WindowHandle w, bool on_top);
// Full screen at the desktop's mode (a changed display mode is set first by
// the display layer, which then calls this).
void WindowSetFullScreen(WindowHandle w, bool full);
bool WindowIsFullScreen(WindowHandle w);
// The full-screen state last asked for (a set display mode may hold the
// window full screen meanwhile).
bool WindowWantsFullScreen(WindowHandle w);
void WindowSetMinimumSize(WindowHandle w, int32_t width, int32_t height);
// Whether the window counts as the active one: it has the keyboard focus, or
// the video driver has no screen on which another window could take it
// (offscreen, dummy). A null window counts as active.
bool WindowIsActive(WindowHandle w);

// Mouse cursor shown over the window or hidden.
void WindowShowCursor(bool show);
// The cursor over the window by the classic cursor numbers: 0 default, -1
// none, -2 arrow, -3 cross, -4 I-beam, -6..-9 sizing, -11 hour-glass,
// -18 no, -19 app start, -21 hand, -22 size all; others give the arrow.
void WindowSetCursorShape(int32_t cursor);

// SDL's window id, for routing events (0 for null).
uint32_t WindowId(WindowHandle w);
// The underlying SDL_Window*, for other platform/ layers only.
void* WindowNative(WindowHandle w);

}  // namespace platform
