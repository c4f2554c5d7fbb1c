// A request from outside to end the program: SIGTERM (as sent by kill, a
// session manager or a service supervisor), SIGINT (Ctrl+C in a terminal)
// and SIGHUP (the terminal that started the program closed; not when the
// program was started with it ignored, as nohup does).
//
// The signal only sets a flag: the game loop ends the game at the end of its
// step, and every modal window closes as if cancelled and no new one opens,
// so the program ends through its ordinary exit (temporary files removed,
// the display mode given back). Should that not happen within ten seconds
// of the program's own time (the program blocked where nobody looks at the
// flag), or when the signal comes a second time, the program ends at once
// as the signal's default action would have it. Time that the program's
// threads spend waiting for a processor of a busy machine, and time that the
// whole program stands stopped, do not count: a slow but honest exit is not
// cut short, and with it the temporary folder left behind.
#pragma once

namespace platform {

// Installs the handlers and starts the thread that keeps the grace; SIGPIPE
// is ignored (programs started later get its default back). Call it
// before the video and event subsystems start: SDL then leaves these signals
// alone (it turns them into close requests of the windows otherwise, which a
// game or an open dialog may ignore).
// A child the program forks without starting a new program in it (SDL
// shows its message boxes from one) is ended by these signals as usual, and
// ends when the program does. The thread that calls it is the one held during a forced end (the game's).
// VANTREL_GRACE_MS, a test setting, gives the grace in milliseconds instead.
void InstallTerminationHandlers();

// Whether one of those requests has arrived since the handlers were
// installed, or the program asked itself to end.
bool TerminationRequested();

// What a forced end does before the program goes (see above), and the
// program's name its line begins with. The action runs on another thread
// than the game's, which is held meanwhile: it must not touch the display,
// nor wait on anything the game's thread may hold.
using ForcedEndAction = void (*)();
void SetForcedEndAction(ForcedEndAction action, const char* program_name);

// Asks the program to end as SIGTERM does, with the same grace (the game
// window destroyed by another program); nothing when already asked.
void RequestTermination();

}  // namespace platform
