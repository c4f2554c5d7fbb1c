#include "core/events/action_executor.h"

#include <algorithm>
#include <memory>

#include "core/world/instance.h"
#include "core/events/action.h"
#include "core/events/event_context.h"
#include "core/loop/run_state.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/function_registry.h"
#include "script/script_host.h"
#include "script/script_table.h"

static void RunPlainCodeAction(CInstance* self, CInstance* other, const CAction& action, RValue& result);

namespace {

// Function actions pass this many argument values.
constexpr int kFunctionActionArguments = 7;

// The value of argument i for this run: its constant, or its compiled
// expression evaluated now (an error is shown and the action still runs).
void EvaluateArgument(CInstance* self, CInstance* other, const CAction& action, int i, RValue& value) {
  if (action.argument_kinds[size_t(i)] == kArgumentConstant || !action.compiled_arguments[size_t(i)]) {
    CopyValue(value, action.argument_values[size_t(i)]);
  } else {
    ExecuteCodeReportingErrors(self, other, action.compiled_arguments[size_t(i)].get(), value);
  }
}

// Calls the action's function the way a call node does and gives its result.
void CallActionFunction(CInstance* self, CInstance* other, const CAction& action, RValue& result) {
  g_event.argument_relative = action.RelativeApplies();
  RValue args[kActionArgumentSlots];
  const int argc = std::min<int>(action.argument_count, kActionArgumentSlots);
  for (int i = 0; i < argc && i < kFunctionActionArguments; ++i) EvaluateArgument(self, other, action, i, args[i]);
  const int32_t id = action.function_id;
  result.SetReal(0);
  if (id >= kExtensionFunctionIdBase) {
    ScriptHost().call_extension_function(id - kExtensionFunctionIdBase, self, other, argc, args, result);
  } else if (id >= kScriptFunctionIdBase) {
    if (!RunScript(id - kScriptFunctionIdBase, self, other, argc, args, result) && g_errors.code_error_latched) {
      ShowRuntimeError(g_errors.code_error_text, false);
      g_errors.code_error_latched = false;
    }
  } else if (const RBuiltinFunction* f = GetBuiltinFunction(id); f && f->handler) {
    // Called from no code: its errors name the action, not a code's call.
    const CBuiltinCallScope call(nullptr, 0);
    f->handler(self, other, argc, args, result);
  }
}

// Runs the code action with its arguments in argument0 upward; the script
// arguments and g_event.argument_relative are put back afterwards.
void RunCodeAction(CInstance* self, CInstance* other, const CAction& action, RValue& result) {
  const int argc = std::min<int>(action.argument_count, kFunctionActionArguments);
  if (argc <= 0) return RunPlainCodeAction(self, other, action, result);
  const bool saved_relative = g_event.argument_relative;
  g_event.argument_relative = action.RelativeApplies();
  RValue saved[kFunctionActionArguments];
  for (int i = 0; i < argc; ++i) saved[i] = g_script.arguments[i];
  for (int i = 0; i < argc; ++i) EvaluateArgument(self, other, action, i, g_script.arguments[i]);
  if (action.compiled_code) ExecuteCodeReportingErrors(self, other, action.compiled_code.get(), result);
  for (int i = 0; i < argc; ++i) g_script.arguments[i] = std::move(saved[i]);
  g_event.argument_relative = saved_relative;
}

bool Answer(const RValue& result, const CAction& action) {
  return (result.IsReal() && result.real >= 0.5) != action.is_not;
}

}  // namespace

bool LoadLibraryInitCode(CStream& s) {
  g_run.library_init_code.clear();
  if (s.ReadInteger() != kLibraryInitCodeVersion) return false;
  int32_t count = s.ReadInteger();
  // Each text is at least its length field.
  if (count < 0 || size_t(count) > s.Remaining() / 4) return false;
  std::vector<std::string> texts;
  texts.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) texts.push_back(s.ReadString());
  g_run.library_init_code = std::move(texts);
  return true;
}

void RunLibraryInitCode() {
  for (const std::string& text : g_run.library_init_code) {
    if (text.empty()) continue;
    CCode code(text, false);
    if (!code.Compile()) {
      ReportError("COMPILATION ERROR in library initialization code\r" + g_errors.code_error_text, true);
      g_errors.code_error_latched = false;
      continue;
    }
    CInstance temp(0, 0, 0, 0);
    RValue result;
    ExecuteCodeReportingErrors(&temp, &temp, &code, result);
  }
}

// The code route of a code action without arguments: its relative choice
// holds while it runs, and an error is shown and cleared.
static void RunPlainCodeAction(CInstance* self, CInstance* other, const CAction& action, RValue& result) {
  // A plain code action leaves the script arguments as it found them.
  RunRelativeCode(self, other, action.compiled_code.get(), action.RelativeApplies(), result);
}

void ExecuteAction(CInstance* self, CInstance* other, const CAction& action) {
  RValue result;
  if (action.execution_type == kActionExecFunction)
    CallActionFunction(self, other, action, result);
  else if (action.execution_type == kActionExecCode)
    RunCodeAction(self, other, action, result);
}

static bool ExecuteQuestionCodeAction(CInstance* self, CInstance* other, const CAction& action);

bool ExecuteQuestionAction(CInstance* self, CInstance* other, const CAction& action) {
  if (action.execution_type != kActionExecFunction) return ExecuteQuestionCodeAction(self, other, action);
  RValue result;
  CallActionFunction(self, other, action, result);
  return Answer(result, action);
}

static bool ExecuteQuestionCodeAction(CInstance* self, CInstance* other, const CAction& action) {
  // A question that runs nothing answers false (xor not).
  RValue result(0.0);
  if (action.execution_type == kActionExecCode) RunCodeAction(self, other, action, result);
  return Answer(result, action);
}
