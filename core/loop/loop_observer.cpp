/*
 * Keeps the debugger's step hook and message sink in one file-local record. Both are called only
 * while g_run.debug_mode is set, so installing them outside debug mode has no effect.
 */
#include "core/loop/loop_observer.h"

#include "core/loop/run_state.h"

namespace {

// Plugs: whoever installs them takes them out; no reset touches them.
struct RLoopPlugs {
  TStepObserver step_observer = nullptr;
  TDebugMessageSink debug_message_sink = nullptr;
};

RLoopPlugs g_loop_plugs;

}  // namespace

void SetStepObserver(TStepObserver observer) { g_loop_plugs.step_observer = observer; }

void NotifyStepObserver() {
  if (g_loop_plugs.step_observer && g_run.debug_mode) g_loop_plugs.step_observer();
}

void SetDebugMessageSink(TDebugMessageSink sink) { g_loop_plugs.debug_message_sink = sink; }

// Both tests come before the call, so a null sink is never called.
bool SendDebugMessage(const std::string& text) {
  if (!g_loop_plugs.debug_message_sink || !g_run.debug_mode) return false;
  g_loop_plugs.debug_message_sink(text);
  return true;
}
