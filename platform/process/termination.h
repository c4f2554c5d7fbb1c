// A request from outside to end the program: SIGTERM (as sent by kill, a
// session manager or a service supervisor), SIGINT (Ctrl+C in a terminal)
// and SIGHUP (the terminal that started the program closed). A request that
// whoever started the program ignored stays ignored: SIGHUP under nohup,
// SIGINT in a background job of a script.
//
// The signal only sets a flag: the game loop ends the game at the end of its
// step, and every modal window closes as if cancelled and no new one opens,
// so the program ends through its ordinary exit (Game End events run,
// temporary files removed, the display mode given back). One request may
// come in several signals (the terminal closed: bash passes the hang-up on to
// its jobs, then the kernel sends its own; a desktop session ending sends
// SIGTERM and SIGHUP together): a signal counts as asked again only once the
// game's thread has seen the request (TerminationRequested) and a second has
// passed since, and never once the ordinary exit is underway.
//
// Should the exit not come within ten seconds of the program's own time (the
// program blocked where nobody looks at the flag), or when asked again, the
// end is forced: one line on standard error says why, the game's thread is
// held where it stands, the forced-end action leaves the files in place, and
// the program ends as the signal's default action would have it. Time that
// the program's threads spend waiting for a processor of a busy machine, and
// time that the whole program stands stopped, do not count: a slow but
// honest exit is not cut short. A game's thread that cannot be held within a
// second of its own time is left running and the action does not run: a
// second line says the files are left as they are.
#pragma once

namespace platform {

// Installs the handlers and starts the thread that keeps the grace; SIGPIPE
// is ignored (programs started later get its default back). Call it
// before the video and event subsystems start: SDL then leaves these signals
// alone (it turns them into close requests of the windows otherwise, which a
// game or an open dialog may ignore).
// A child the program forks without starting a new program in it (SDL
// shows its message boxes from one) is ended by these signals as usual, and
// ends when the program does. The thread that calls it is the game's: the
// one whose checks count as seeing a request, and the one held during a
// forced end.
// VANTREL_GRACE_MS, a test setting, gives the grace in milliseconds instead.
void InstallTerminationHandlers();

// Whether one of those requests has arrived since the handlers were
// installed, or the program asked itself to end. Asked on the game's
// thread, a true answer is that thread seeing the request.
bool TerminationRequested();

// What a forced end does before the program goes (see above), and the
// program's name its lines begin with. The action runs on another thread
// than the game's, which is held meanwhile wherever it stood (inside the
// allocator, inside the ordinary exit freeing the game): it must not
// allocate, take a lock, touch the display, or read state the exit frees.
using ForcedEndAction = void (*)();
void SetForcedEndAction(ForcedEndAction action, const char* program_name);

// Asks the program to end as SIGTERM does, with the same grace (the game
// window destroyed by another program); nothing when already asked.
void RequestTermination();

// The game has ended and the program's ordinary exit runs (the game freed,
// its files removed): a request from now on asks for what is already
// underway and forces nothing; the grace still bounds the exit.
void MarkExitUnderway();

}  // namespace platform
