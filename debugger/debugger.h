// The debugger of a game that runs in debug mode: installed by the program's
// start-up once the game is prepared, it watches every step, takes the
// game's debug messages and shows its windows beside the game.
#pragma once

class CDebugger;

// The one debugger of the process.
CDebugger& Debugger();

// Plugs the debugger into the loop (its refresh after every step, the debug
// messages) and shows its window beside the game window.
void StartDebugger();
// Takes the debugger out of the loop and closes its windows.
void StopDebugger();

// While the loop does not run (the game paused or stopped): carries out the
// command the debugger's windows left waiting (resume, one step, end);
// false when none waited.
bool ServeDebugger();
