// Wayland's client library writes "error: XDG_RUNTIME_DIR is invalid or not
// set in the environment." to standard error when SDL tries it where no
// Wayland server can be reached; the runner then says in its own words that
// no display server answered.
#pragma once

namespace platform {

// When no video driver is asked for by name and Wayland cannot be reached
// (no WAYLAND_SOCKET, no absolute WAYLAND_DISPLAY and no usable
// XDG_RUNTIME_DIR), has SDL try its other drivers only, in its own order.
void SkipUnreachableWayland();

}  // namespace platform
