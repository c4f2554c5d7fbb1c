/*
 * Reads the X server's timestamp, and which key or button event it belongs to, from a raw X11
 * window-system event. A following SDL key or button event can then be matched to it. Other
 * events, and builds without the X11 driver, give an empty result.
 */
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/events/sdl_events.h"
#include "platform/events/window_event.h"

namespace platform {

DisplayInputTime DisplayInputTimeOf(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr) return {};
  const SDL_SysWMmsg& msg = *event.syswm.msg;
  if (msg.subsystem != SDL_SYSWM_X11) return {};
  const XEvent& x = msg.msg.x11.event;
  switch (x.type) {
    case KeyPress: return {WindowEventKind::kKeyDown, 0, static_cast<uint32_t>(x.xkey.time)};
    case KeyRelease: return {WindowEventKind::kKeyUp, 0, static_cast<uint32_t>(x.xkey.time)};
    case ButtonPress:
    case ButtonRelease: {
      // SDL's numbers: 1 to 3 as X's, X's 8 and 9 (back, forward) become 4
      // and 5; 4 to 7 turn the wheel, which is never held.
      const unsigned b = x.xbutton.button;
      // Wheel steps have no held press to time.
      if (b >= 4 && b <= 7) return {};
      // X buttons 8 and 9 become SDL's 4 and 5.
      const uint8_t sdl_button = static_cast<uint8_t>(b > 7 ? b - 4 : b);
      const WindowEventKind kind = x.type == ButtonPress ? WindowEventKind::kMouseDown : WindowEventKind::kMouseUp;
      return {kind, sdl_button, static_cast<uint32_t>(x.xbutton.time)};
    }
    default: return {};
  }
#else
  (void)event;
  return {};
#endif
}

}  // namespace platform
