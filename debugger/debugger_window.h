// The debugger's windows beside the game: the main window with its menus,
// tool bar, watch grid and status bar, and the information views. They show
// what the model holds and hand it the user's commands.
#pragma once

class CDebugger;

// Opens the main window (once; always on top). Without a display nothing
// shows and the model still works.
void ShowDebuggerWindow(CDebugger& debugger);
// Closes every window of the debugger.
void CloseDebuggerWindows();
