// The debugger's windows beside the game: the main window with its menus,
// tool bar, watch grid and status bar, and the information views. They show
// what the model holds and hand it the user's commands.
#pragma once

#include <string>

class CDebugger;

// Opens the main window (once; always on top). Without a display nothing
// shows and the model still works.
void ShowDebuggerWindow(CDebugger& debugger);
// Shows what the model now holds (after a step; the main window also
// follows it on every pass of the event pump while it is open).
void RefreshDebuggerWindows();
// Prints an information view's text: one copy on the default printer
// through the print spooler (lp); a message box says when it cannot start.
void PrintDebugText(const std::string& text);
// Closes every window of the debugger.
void CloseDebuggerWindows();

namespace ui {
class ModelessWindow;
}
// The main window (its dialog holds "MainMenu1", "ToolBar1", "WatchGrid" and
// "StatusBar"), for tests that work it as a user would; null before Show.
ui::ModelessWindow* DebuggerMainWindow();
