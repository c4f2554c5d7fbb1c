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

// Installs the guard (for errors and for the lost connection) when the
// process talks to an X server (its Xlib is loaded); does nothing otherwise. Idempotent and cheap: the video layer
// calls it after every start of the video subsystem, since SDL installs its
// own handler (which ends the program) when its X11 driver starts.
void GuardDisplayErrors();

// How many display errors the guard has caught since the program started.
uint64_t DisplayErrorsCaught();

// The program's own windows, told here so that the errors their loss from
// outside brings are counted but not written: an error that says one does
// not exist (another program destroyed it, and its destroy notice is on its
// way), and any error about one known to be gone (the requests still under
// way, those sent while its SDL window is taken down). A window the program
// closes the ordinary way is forgotten; a gone one is kept while room is
// left for the windows still open.
enum class OwnWindow : uint8_t { kOpen, kGone, kClosed };
void NoteOwnWindow(uint64_t window, OwnWindow state);
// Whether the window is one of the program's own, open or gone.
bool IsOwnWindow(uint64_t window);

// The connection to the display server was lost (the server ended, or
// dropped the program's connection). Xlib cannot go on without it and ends
// the program when its handler returns; the guard writes one line on
// standard error, runs the action, and ends the process with status
// kDisplayLostStatus. The action leaves what the program was writing whole
// and removes its temporary files; it must not touch the display nor return
// to the code that was running, and it runs at most once.
using DisplayLostAction = void (*)();
void SetDisplayLostAction(DisplayLostAction action);
constexpr int kDisplayLostStatus = 1;

// A function of the Xlib that SDL loaded when its X11 driver started (the
// program has no link to Xlib); null when Xlib is not loaded or lacks it.
void* LoadedXlibFunction(const char* name);

}  // namespace platform
