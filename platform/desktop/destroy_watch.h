// The program's windows watched for a destroy by another program: on X11 any
// client may destroy any window (an XDestroyWindow, as `xdotool windowclose`
// sends), and SDL does not report it. A window so destroyed is dead: drawing
// to it or asking about it only raises X errors, and SDL may wait for ever
// for the server's answer about showing or hiding it. Used by the game
// window (platform/desktop/sdl_window.h) and the program's own windows
// (platform/desktop/tool_window.h); the destroy notices are read where the
// event queue translates SDL's events (platform/events/sdl_events.h).
#pragma once

#include <cstdint>

namespace platform {

struct DestroyWatch {
  // The X11 window under the SDL window; 0 on other video drivers, where no
  // window is destroyed from outside.
  uint64_t x11_window = 0;
  bool destroyed_from_outside = false;
  // The game window: losing it asks the program to end as a termination
  // signal does (platform/process/termination.h), so that the game ends
  // through its ordinary exit. A window of the program's own is only marked:
  // its loop closes it as if cancelled.
  bool ends_program = false;
};

// Starts watching the SDL window (an SDL_Window*): on X11 the X server's
// events are queued from then on, its destroy notices among them. The watch
// must stay where it is until StopWatchingForDestroy.
void WatchForDestroy(DestroyWatch& watch, void* sdl_window);
// Called just before the SDL window is destroyed; a window destroyed from
// outside is made ready for it (SDL would otherwise wait for ever for news
// of it from the server).
void StopWatchingForDestroy(DestroyWatch& watch);

// Whether the window was destroyed from outside, after one round trip to the
// display server, so that a destroy it handled before now is known.
bool DestroyedFromOutsideNow(DestroyWatch& watch);

}  // namespace platform
