#include "core/loop/loop_observer.h"

#include "core/loop/run_state.h"

namespace {
TStepObserver g_step_observer = nullptr;
TDebugMessageSink g_debug_message_sink = nullptr;
}  // namespace

void SetStepObserver(TStepObserver observer) { g_step_observer = observer; }

void NotifyStepObserver() {
  if (g_step_observer && g_run.debug_mode) g_step_observer();
}

void SetDebugMessageSink(TDebugMessageSink sink) { g_debug_message_sink = sink; }

bool SendDebugMessage(const std::string& text) {
  if (!g_debug_message_sink || !g_run.debug_mode) return false;
  g_debug_message_sink(text);
  return true;
}
