/*
 * Returns the X server's time of a raw X11 key press or release. Any other event, or a build
 * without the X11 driver, gives 0.
 */
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/events/sdl_events.h"

namespace platform {

uint32_t DisplayKeyTimeOf(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr) return 0;
  const SDL_SysWMmsg& msg = *event.syswm.msg;
  if (msg.subsystem != SDL_SYSWM_X11) return 0;
  const XEvent& x = msg.msg.x11.event;
  if (x.type != KeyPress && x.type != KeyRelease) return 0;
  return static_cast<uint32_t>(x.xkey.time);
#else
  (void)event;
  return 0;
#endif
}

}  // namespace platform
