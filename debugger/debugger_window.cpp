#include "debugger/debugger_window.h"

#include "debugger/debugger_model.h"

void ShowDebuggerWindow(CDebugger&) {}

void CloseDebuggerWindows() {}
