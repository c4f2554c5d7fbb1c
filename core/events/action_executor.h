// Action execution and the library initialisation code.
#pragma once

#include <string>
#include <vector>

#include "base/stream.h"
#include "core/events/event_context.h"
#include "script/interpreter.h"

class CAction;

constexpr int32_t kLibraryInitCodeVersion = 500;

// Reads the code texts of the action libraries into
// g_run.library_init_code.
bool LoadLibraryInitCode(CStream& s);
// Compiles and runs each non-empty text with a temporary instance; a text
// that does not compile is reported as fatal and the others still run.
void RunLibraryInitCode();

// One action for one target instance: a function call with its arguments,
// or its code. ExecuteQuestionAction answers (result >= 0.5) xor not.
void ExecuteAction(CInstance* self, CInstance* other, const CAction& action);
bool ExecuteQuestionAction(CInstance* self, CInstance* other, const CAction& action);
// The code route of a code action without arguments, given its compiled
// code (null runs nothing) and relative choice: the choice holds while the
// code runs, and an error is shown and cleared. Inline, as every event that
// is one code action runs through it.
inline void RunRelativeCode(CInstance* self, CInstance* other, const CCode* code, bool relative, RValue& result) {
  const bool saved_relative = g_event.argument_relative;
  g_event.argument_relative = relative;
  if (code) ExecuteCodeReportingErrors(self, other, code, result);
  g_event.argument_relative = saved_relative;
}
