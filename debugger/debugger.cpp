/*
 * Connects the single CDebugger to the game loop and its windows. StartDebugger installs both loop
 * callbacks before showing the window; StopDebugger removes them before closing the windows.
 */
#include "debugger/debugger.h"

#include <string>

#include "core/loop/loop_observer.h"
#include "debugger/debugger_model.h"
#include "debugger/debugger_window.h"

namespace {

// The model refreshes first, so the windows then sync to its new revision.
void RefreshAfterStep() {
  Debugger().UpdateDebugWindows();
  RefreshDebuggerWindows();
}

void TakeDebugMessage(const std::string& text) { Debugger().AppendDebugMessage(text); }

}  // namespace

CDebugger& Debugger() {
  static CDebugger debugger;
  return debugger;
}

void StartDebugger() {
  SetStepObserver(RefreshAfterStep);
  SetDebugMessageSink(TakeDebugMessage);
  ShowDebuggerWindow(Debugger());
}

void StopDebugger() {
  SetStepObserver(nullptr);
  SetDebugMessageSink(nullptr);
  CloseDebuggerWindows();
}

bool ServeDebugger() { return Debugger().CarryOutLoopCommand(); }
