// Errors that the display server reports about the program's requests.
//
// On X11 such an error arrives asynchronously, often long after the request
// that caused it: a request that names a window destroyed meanwhile (SDL
// sends some requests on a second connection to the server, whose order
// against the first one is the server's choice) is answered with an error
// that Xlib's default handler turns into an exit of the whole program. The
// guard installed here logs the error on standard error and lets the
// program go on: no such error may end the game.
#pragma once

#include <cstdint>

namespace platform {

// Installs the guard when the process talks to an X server (its Xlib is
// loaded); does nothing otherwise. Idempotent and cheap: the video layer
// calls it after every start of the video subsystem, since SDL installs its
// own handler (which ends the program) when its X11 driver starts.
void GuardDisplayErrors();

// How many display errors the guard has caught since the program started.
uint64_t DisplayErrorsCaught();

// A function of the Xlib that SDL loaded when its X11 driver started (the
// program has no link to Xlib); null when Xlib is not loaded or lacks it.
void* LoadedXlibFunction(const char* name);

}  // namespace platform
