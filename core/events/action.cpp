/*
 * Carries one drag-and-drop action through its stages. Clear resets every field. Load reads the
 * versioned record and resolves the function name to an id. Compile rewrites variable and code
 * kinds as plain code, compiles that code, then compiles each argument. Each argument ends up
 * either as an RValue marked kArgumentConstant (a plain string or a folded constant expression) or
 * as compiled code marked kArgumentCompiled, and its text is cleared. Clear, Compile and the
 * destructor invalidate the dispatch table, and the constructor and Load do so through Clear.
 */
#include "core/events/action.h"


#include "base/stream.h"
#include "core/events/dispatch_table.h"
#include "platform/desktop/message_box.h"
#include "script/error_report.h"
#include "script/function_registry.h"

namespace {

// Compiled arguments of this kind may have their value folded into a constant.
constexpr int32_t kCodeKindConstantExpression = 3;

// Argument kinds as the authoring side stores them.
constexpr int32_t kArgumentKindStringOrExpression = 2;
constexpr int32_t kArgumentKindString = 1;
constexpr int32_t kArgumentKindFileName = 15;

// The folded value of a constant expression, when the code object exposes it.
// Without that accessor the argument simply stays compiled, which evaluates to
// the same value at run time.
template <class C>
bool TakeConstant(const C& code, RValue& value) {
  // The requires-expression selects the branch at compile time, so a code type without constant()
  // still compiles.
  if constexpr (requires { code.constant(); }) {
    value = code.constant();
    return true;
  } else {
    (void)code;
    (void)value;
    return false;
  }
}

}  // namespace

// Clear runs before the kind is set, so construction also invalidates the dispatch table.
CAction::CAction(int32_t k) { Clear(); kind = k; }

// An action the dispatch table may point at changes or goes.
CAction::~CAction() { InvalidateDispatchTable(); }

// With an argument count of 0, Compile compiles no arguments. It turns text slot 0 into the
// action's code.
std::unique_ptr<CAction> CAction::CreateCodeAction(const std::string& text) {
  auto action = std::make_unique<CAction>(kActionKindCode);
  action->execution_type = kActionExecCode;
  action->argument_count = 0;
  action->argument_text_count = 1;
  action->argument_texts[0] = text;
  return action;
}

void CAction::Clear() {
  InvalidateDispatchTable();
  library_id = 0;
  action_id = 0;
  kind = kActionKindNormal;
  may_be_relative = false;
  is_question = false;
  has_applies_to = false;
  execution_type = kActionExecNone;
  function_name.clear();
  function_id = -1;
  code.clear();
  compiled_code.reset();
  argument_count = 0;
  argument_kind_count = 0;
  argument_kinds.fill(0);
  applies_to = -1;
  relative = false;
  argument_text_count = 0;
  for (auto& t : argument_texts) t.clear();
  for (auto& v : argument_values) v = RValue();
  for (auto& c : compiled_arguments) c.reset();
  is_not = false;
}

// The record of the game data. A version other than 440 fails the read: the
// bytes after it would be misread as the following fields.
bool CAction::Load(CStream& s) {
  Clear();
  if (s.ReadInteger() != kActionVersion) return false;
  library_id = s.ReadInteger();
  action_id = s.ReadInteger();
  kind = s.ReadInteger();
  may_be_relative = s.ReadBoolean();
  is_question = s.ReadBoolean();
  has_applies_to = s.ReadBoolean();
  execution_type = s.ReadInteger();
  function_name = s.ReadString();
  code = s.ReadString();
  argument_count = s.ReadInteger();
  // Each count is checked against the 8 slots before its loop indexes the fixed arrays, and a
  // negative count or one above 8 fails the read. Kinds beyond the kind count stay 0 from Clear.
  if (argument_count < 0 || argument_count > kActionArgumentSlots) return false;
  argument_kind_count = s.ReadInteger();
  if (argument_kind_count < 0 || argument_kind_count > kActionArgumentSlots) return false;
  for (int32_t i = 0; i < argument_kind_count; ++i) argument_kinds[i] = s.ReadInteger();
  applies_to = s.ReadInteger();
  relative = s.ReadBoolean();
  argument_text_count = s.ReadInteger();
  if (argument_text_count < 0 || argument_text_count > kActionArgumentSlots) return false;
  for (int32_t i = 0; i < argument_text_count; ++i) argument_texts[i] = s.ReadString();
  is_not = s.ReadBoolean();

  int32_t id = -1;
  // A name that resolves nowhere leaves function_id at −1. The load still succeeds, and a message
  // appears only when the action runs as a function.
  if (FindFunction(function_name, id)) {
    function_id = id;
  } else {
    function_id = -1;
    if (execution_type == kActionExecFunction)
      ShowMessage("Failed to locate action function " + function_name);
  }
  return true;
}

bool CAction::Compile() {
  InvalidateDispatchTable();
  // For example, texts "x" and "5" with relative set become the code "x += 5". The kind becomes
  // normal and the count 0, so the texts are not also compiled as arguments, and a second Compile
  // does not rebuild the code.
  if (kind == kActionKindVariable) {
    code = argument_texts[0] + (relative ? " += " : " = ") + argument_texts[1];
    kind = kActionKindNormal;
    argument_count = 0;
  } else if (kind == kActionKindCode) {
    code = argument_texts[0];
    kind = kActionKindNormal;
    argument_count = 0;
  }

  if (execution_type == kActionExecCode) {
    compiled_code = std::make_unique<CCode>(code, false);
    if (!compiled_code->Compile()) {
      ShowRuntimeError("COMPILATION ERROR in code action\r" + g_errors.code_error_text, true);
      return false;
    }
    // The source text is cleared only after a successful compile. On failure, it remains.
    code.clear();
  }

  // Compilation stops at the first argument that fails.
  for (int i = 0; i < argument_count; ++i)
    if (!CompileArgument(i)) return false;
  return true;
}

bool CAction::ArgumentIsExpression(int i) const {
  const std::string& text = argument_texts[size_t(i)];
  const int32_t k = argument_kinds[size_t(i)];
  // Either kind: a quoted text is an expression (a string literal), any other
  // text a plain string.
  if (k == kArgumentKindStringOrExpression) return !text.empty() && (text[0] == '\'' || text[0] == '"');
  return k != kArgumentKindString && k != kArgumentKindFileName;
}

bool CAction::CompileArgument(int i) {
  std::string& text = argument_texts[i];
  int32_t& k = argument_kinds[i];
  if (!ArgumentIsExpression(i)) {
    argument_values[i] = RValue(text);
    k = kArgumentConstant;
  } else {
    auto compiled = std::make_unique<CCode>(text, true);
    if (!compiled->Compile()) {
      ShowRuntimeError("COMPILATION ERROR in argument " + std::to_string(i) + "\r" + g_errors.code_error_text, true);
      return false;
    }
    // A constant expression is stored as its value when the code type exposes one. Otherwise, the
    // compiled code is kept and evaluated at each run.
    if (compiled->kind() == kCodeKindConstantExpression && TakeConstant(*compiled, argument_values[i])) {
      k = kArgumentConstant;
    } else {
      compiled_arguments[i] = std::move(compiled);
      k = kArgumentCompiled;
    }
  }
  // The text is cleared on both paths, so ArgumentIsExpression sees empty text once the action is
  // compiled.
  text.clear();
  return true;
}
