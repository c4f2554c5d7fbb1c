#include "script/code_exec.h"

#include <cmath>
#include <string>

#include "core/instance_class.h"
#include "core/room_instances.h"
#include "script/code_error.h"
#include "script/code_function.h"
#include "script/code_operator.h"
#include "script/code_variable.h"
#include "script/extension_main.h"
#include "script/script_main.h"
#include "script/variable_class.h"
#include "script/variable_main.h"

int64_t ScriptStepBudget = -1;
size_t ScriptStackBudget = size_t{4} << 20;

namespace {

// Statement result codes.
constexpr int kDone = 0;
constexpr int kError = -1;
constexpr int kExitCode = -2;
constexpr int kBreakCode = -3;
constexpr int kContinueCode = -4;

constexpr int kMaxArguments = 16;

template <class... A>
concept HasCallExtensionFunction = requires(A&&... a) { CallExtensionFunction(static_cast<A&&>(a)...); };

// Extension functions are reached when their module provides the call.
template <class I = int32_t>
bool CallExtension(I index, CInstance* self, CInstance* other, int32_t argc, RValue* args, RValue& result) {
  if constexpr (HasCallExtensionFunction<I, CInstance*, CInstance*, int32_t, RValue*, RValue&>) {
    return CallExtensionFunction(index, self, other, argc, args, result);
  } else {
    (void)index, (void)self, (void)other, (void)argc, (void)args, (void)result;
    return false;
  }
}

struct RExecContext {
  CInstance* self;
  CInstance* other;
  const CCode* code;
  CVariableList locals;  // empty until the first write to a local
};

// Depth of nested executions and where the outermost one's stack began.
int execution_depth = 0;
const char* stack_base = nullptr;

bool StackExhausted() {
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  return stack_base != nullptr && here < stack_base && static_cast<size_t>(stack_base - here) > ScriptStackBudget;
}

int Fail(const RExecContext& ctx, int32_t position, const std::string& message) {
  BuildCompileErrorText(ctx.code, position, message);
  return kError;
}

bool IsTrue(const RValue& v) { return v.real >= 0.5; }

// A real rounded to an int32 target (halves to even); out of range names nothing.
int32_t RoundTarget(double r) {
  long double rounded = nearbyintl(static_cast<long double>(r));
  if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) return INT32_MIN;
  return static_cast<int32_t>(rounded);
}

int ExecuteStatement(RExecContext& ctx, const RToken& node, RValue& result);
int EvaluateExpression(RExecContext& ctx, const RToken& node, RValue& value);

// ---- calls ----

int ExecuteCall(RExecContext& ctx, const RToken& node, RValue& result) {
  RValue args[kMaxArguments];
  const int32_t argc = node.child_count();
  for (int32_t i = 0; i < argc; ++i) {
    if (EvaluateExpression(ctx, node.children[static_cast<size_t>(i)], args[i]) != kDone) return kError;
  }
  const int32_t id = node.index;
  if (id >= kExtensionFunctionIdBase) {
    return CallExtension(id - kExtensionFunctionIdBase, ctx.self, ctx.other, argc, args, result) ? kDone : kError;
  }
  if (id >= kScriptFunctionIdBase) {
    return RunScript(id - kScriptFunctionIdBase, ctx.self, ctx.other, argc, args, result) ? kDone : kError;
  }
  const RBuiltinFunction* function = GetBuiltinFunction(id);
  if (function == nullptr || function->handler == nullptr) return Fail(ctx, node.position, "Unknown function.");
  RValue answer(0.0);
  function->handler(ctx.self, ctx.other, argc, args, answer);
  result = std::move(answer);
  return kDone;
}

// ---- variables ----

int EvaluateIndex(RExecContext& ctx, const RToken& node, int32_t& index) {
  RValue v;
  if (EvaluateExpression(ctx, node, v) != kDone) return kError;
  if (v.kind != 0) return Fail(ctx, node.position, "Wrong type of array index");
  long double rounded = nearbyintl(static_cast<long double>(v.real));
  if (!(rounded >= 0)) return Fail(ctx, node.position, "Negative array index");
  if (rounded >= kArrayRowSize) return Fail(ctx, node.position, "Array index >= 32000");
  index = static_cast<int32_t>(rounded);
  return kDone;
}

int ResolveVariableNode(RExecContext& ctx, const RToken& node, int32_t& target, int32_t& index) {
  index = 0;
  if (node.kind == kNodeFixedVariable) {
    target = node.target;
    return kDone;
  }
  const RToken& target_node = node.children[0];
  if (target_node.kind == kNodeConstant && target_node.value.kind == 0) {
    target = RoundTarget(target_node.value.real);
  } else {
    RValue t;
    if (EvaluateExpression(ctx, target_node, t) != kDone) return kError;
    if (t.kind != 0) return Fail(ctx, target_node.position, "Wrong type of variable index");
    target = RoundTarget(t.real);
  }
  if (node.child_count() >= 2) {
    int32_t i = 0;
    if (EvaluateIndex(ctx, node.children[1], i) != kDone) return kError;
    index = i;
    if (node.child_count() >= 3) {
      int32_t j = 0;
      if (EvaluateIndex(ctx, node.children[2], j) != kDone) return kError;
      index = i * kArrayRowSize + j;
    }
  }
  return kDone;
}

bool FetchVariable(RExecContext& ctx, const RToken& node, int32_t target, int32_t index, RValue& value) {
  const int32_t id = node.index;
  switch (target) {
    case kTargetPlain:
      if (IsGlobalVariable(id)) return GetGlobalVariableHinted(id, index, value, node.slot_hint);
      return GetInstanceVariableHinted(ctx.self, id, index, value, node.slot_hint);
    case kTargetSelf: return GetInstanceVariableHinted(ctx.self, id, index, value, node.slot_hint);
    case kTargetOther: return GetInstanceVariableHinted(ctx.other, id, index, value, node.slot_hint);
    case kTargetLocal: return ctx.locals.GetValueHinted(id, index, value, node.slot_hint);
    case kTargetGlobal: return GetGlobalVariableHinted(id, index, value, node.slot_hint);
    case kTargetNoone: return false;
    default: return GetVariableByTarget(target, id, index, value);
  }
}

bool StoreVariable(RExecContext& ctx, const RToken& node, int32_t target, int32_t index, const RValue& value) {
  const int32_t id = node.index;
  switch (target) {
    case kTargetPlain:
      if (IsGlobalVariable(id)) {
        SetGlobalVariableHinted(id, index, value, node.slot_hint);
        return true;
      }
      return SetInstanceVariableHinted(ctx.self, id, index, value, node.slot_hint);
    case kTargetSelf: return SetInstanceVariableHinted(ctx.self, id, index, value, node.slot_hint);
    case kTargetOther: return SetInstanceVariableHinted(ctx.other, id, index, value, node.slot_hint);
    case kTargetLocal: ctx.locals.SetValueHinted(id, index, value, node.slot_hint); return true;
    case kTargetGlobal: SetGlobalVariableHinted(id, index, value, node.slot_hint); return true;
    case kTargetNoone: return false;
    default: return SetVariableByTarget(target, id, index, value);
  }
}

// Reads a resolved variable; a missing one is an error at the position unless
// uninitialised variables count as 0.
int ReadResolved(RExecContext& ctx, const RToken& node, int32_t target, int32_t index, RValue& value,
                 int32_t position) {
  if (FetchVariable(ctx, node, target, index, value)) return kDone;
  if (UninitialisedVariablesAreZero()) {
    value.kind = 0;
    value.real = 0.0;
    return kDone;
  }
  std::string message = "Unknown variable " + GetVariableName(node.index);
  if (index != 0) message += " or array index out of bounds";
  return Fail(ctx, position, message);
}

int ReadVariable(RExecContext& ctx, const RToken& node, RValue& value) {
  int32_t target = 0, index = 0;
  if (ResolveVariableNode(ctx, node, target, index) != kDone) return kError;
  return ReadResolved(ctx, node, target, index, value, node.position);
}

int32_t CompoundOperator(int32_t assignment) {
  switch (assignment) {
    case 102: return kOpPlus;
    case 103: return kOpMinus;
    case 104: return kOpTimes;
    case 105: return kOpDivide;
    case 114: return kOpBitOr;
    case 115: return kOpBitAnd;
    default: return kOpBitXor;
  }
}

int ExecuteAssignment(RExecContext& ctx, const RToken& node, RValue& result) {
  const RToken& variable = node.children[0];
  int32_t target = 0, index = 0;
  if (ResolveVariableNode(ctx, variable, target, index) != kDone) return kError;
  RValue value;
  if (EvaluateExpression(ctx, node.children[1], value) != kDone) return kError;
  if (node.index == 101) {
    result = std::move(value);
  } else {
    if (ReadResolved(ctx, variable, target, index, result, node.position) != kDone) return kError;
    if (!ApplyBinaryOperatorFast(ctx.code, node.position, CompoundOperator(node.index), result, value)) return kError;
  }
  if (!StoreVariable(ctx, variable, target, index, result)) return Fail(ctx, node.position, "Cannot assign to the variable");
  return kDone;
}

// ---- expressions ----

int EvaluateExpression(RExecContext& ctx, const RToken& node, RValue& value) {
  switch (node.kind) {
    case kNodeConstant: CopyValue(value, node.value); return kDone;
    case kNodeCall: return ExecuteCall(ctx, node, value);
    case kNodeVariable:
    case kNodeFixedVariable: return ReadVariable(ctx, node, value);
    case kNodeUnary: {
      const RToken& operand = node.children[0];
      if (EvaluateExpression(ctx, operand, value) != kDone) return kError;
      return ApplyUnaryOperator(ctx.code, operand.position, node.index, value) ? kDone : kError;
    }
    case kNodeBinary: {
      if (EvaluateExpression(ctx, node.children[0], value) != kDone) return kError;
      RValue right;
      const RToken& right_node = node.children[1];
      if (EvaluateExpression(ctx, right_node, right) != kDone) return kError;
      return ApplyBinaryOperatorFast(ctx.code, right_node.position, node.index, value, right) ? kDone : kError;
    }
    default: return Fail(ctx, node.position, "(Sub-)expression expected.");
  }
}

// A condition: a real, true at 0.5 or more; a string is an error.
int EvaluateCondition(RExecContext& ctx, const RToken& node, const char* message, bool& holds) {
  RValue v;
  if (EvaluateExpression(ctx, node, v) != kDone) return kError;
  if (v.kind != 0) return Fail(ctx, node.position, message);
  holds = IsTrue(v);
  return kDone;
}

// ---- statements ----

int ExecuteBlock(RExecContext& ctx, const RToken& node, RValue& result) {
  for (const RToken& statement : node.children) {
    int code = ExecuteStatement(ctx, statement, result);
    if (code != kDone) return code;
  }
  return kDone;
}

int ExecuteIf(RExecContext& ctx, const RToken& node, RValue& result) {
  bool holds = false;
  if (EvaluateCondition(ctx, node.children[0], "Expression expected", holds) != kDone) return kError;
  if (holds) return ExecuteStatement(ctx, node.children[1], result);
  if (node.child_count() > 2) return ExecuteStatement(ctx, node.children[2], result);
  return kDone;
}

int ExecuteWhile(RExecContext& ctx, const RToken& node, RValue& result) {
  for (;;) {
    bool holds = false;
    if (EvaluateCondition(ctx, node.children[0], "Boolean expression expected", holds) != kDone) return kError;
    if (!holds) return kDone;
    int code = ExecuteStatement(ctx, node.children[1], result);
    if (code == kBreakCode) return kDone;
    if (code != kDone && code != kContinueCode) return code;
  }
}

int ExecuteDoUntil(RExecContext& ctx, const RToken& node, RValue& result) {
  for (;;) {
    int code = ExecuteStatement(ctx, node.children[0], result);
    if (code == kBreakCode) return kDone;
    if (code != kDone && code != kContinueCode) return code;
    bool holds = false;
    if (EvaluateCondition(ctx, node.children[1], "Boolean expression expected", holds) != kDone) return kError;
    if (holds) return kDone;
  }
}

int ExecuteFor(RExecContext& ctx, const RToken& node, RValue& result) {
  RValue scratch;
  int code = ExecuteStatement(ctx, node.children[0], scratch);
  if (code != kDone) return code;
  for (;;) {
    bool holds = false;
    if (EvaluateCondition(ctx, node.children[1], "Expression expected", holds) != kDone) return kError;
    if (!holds) return kDone;
    code = ExecuteStatement(ctx, node.children[3], result);
    if (code == kBreakCode) return kDone;
    if (code != kDone && code != kContinueCode) return code;
    code = ExecuteStatement(ctx, node.children[2], scratch);
    if (code != kDone) return code;
  }
}

int ExecuteRepeat(RExecContext& ctx, const RToken& node, RValue& result) {
  RValue count;
  if (EvaluateExpression(ctx, node.children[0], count) != kDone) return kError;
  if (count.kind != 0) return Fail(ctx, node.children[0].position, "Repeat count must be a number");
  long double n = nearbyintl(static_cast<long double>(count.real));
  for (long double i = 0; i < n; i += 1) {
    int code = ExecuteStatement(ctx, node.children[1], result);
    if (code == kBreakCode) return kDone;
    if (code != kDone && code != kContinueCode) return code;
  }
  return kDone;
}

int ExecuteWithInstance(RExecContext& ctx, CInstance* instance, const RToken& body, RValue& result) {
  CInstance* saved_self = ctx.self;
  CInstance* saved_other = ctx.other;
  ctx.other = ctx.self;
  ctx.self = instance;
  int code = ExecuteStatement(ctx, body, result);
  ctx.self = saved_self;
  ctx.other = saved_other;
  return code;
}

// One round of a loop over several instances: true when the loop goes on.
bool ContinueWithLoop(int& code) {
  if (code == kBreakCode) {
    code = kDone;
    return false;
  }
  if (code == kDone || code == kContinueCode) {
    code = kDone;
    return true;
  }
  return false;
}

int ExecuteWith(RExecContext& ctx, const RToken& node, RValue& result) {
  const RToken& target_node = node.children[0];
  const RToken& body = node.children[1];
  RValue t;
  if (EvaluateExpression(ctx, target_node, t) != kDone) return kError;
  if (t.kind != 0) return Fail(ctx, target_node.position, "Object id expected");
  const int32_t target = RoundTarget(t.real);
  CRoomInstances& room = CurrentRoomInstances();
  int code = kDone;
  switch (target) {
    case kTargetSelf:
    case kTargetPlain: code = ExecuteWithInstance(ctx, ctx.self, body, result); break;
    case kTargetOther: code = ExecuteWithInstance(ctx, ctx.other, body, result); break;
    case kTargetNoone: break;
    case kTargetGlobal: return Fail(ctx, target_node.position, "Cannot use global in with statement.");
    case kTargetLocal: return Fail(ctx, target_node.position, "Cannot use local in with statement.");
    case kTargetAll: {
      const int32_t n = room.Count();
      for (int32_t i = 0; i < n; ++i) {
        CInstance* instance = room.Get(i);
        if (instance == nullptr || instance->marked_destroyed) continue;
        code = ExecuteWithInstance(ctx, instance, body, result);
        if (!ContinueWithLoop(code)) break;
      }
      break;
    }
    default:
      if (target >= kUserVariableIdBase) {
        CInstance* instance = room.FindById(target);
        if (instance != nullptr && !instance->marked_destroyed)
          code = ExecuteWithInstance(ctx, instance, body, result);
      } else if (target >= 0) {
        const int32_t n = room.CountObjectInstances(target);
        for (int32_t i = 0; i < n; ++i) {
          CInstance* instance = room.GetObjectInstance(target, i);
          if (instance == nullptr || instance->marked_destroyed) continue;
          code = ExecuteWithInstance(ctx, instance, body, result);
          if (!ContinueWithLoop(code)) break;
        }
      }
      break;
  }
  return code == kContinueCode ? kDone : code;
}

bool SameSwitchValue(const RValue& v, const RValue& c) {
  if (v.kind != c.kind) return false;
  return v.kind == 0 ? v.real == c.real : v.str == c.str;
}

int ExecuteSwitch(RExecContext& ctx, const RToken& node, RValue& result) {
  RValue v;
  if (EvaluateExpression(ctx, node.children[0], v) != kDone) return kError;
  const int32_t count = node.child_count();
  int32_t start = -1;
  for (int32_t i = 1; i < count && start < 0; ++i) {
    const RToken& child = node.children[static_cast<size_t>(i)];
    if (child.kind == kNodeDefault) {
      start = i;
    } else if (child.kind == kNodeCase) {
      RValue c;
      if (EvaluateExpression(ctx, child.children[0], c) != kDone) return kError;
      if (SameSwitchValue(v, c)) start = i;
    }
  }
  if (start < 0) return kDone;
  for (int32_t i = start + 1; i < count; ++i) {
    const RToken& child = node.children[static_cast<size_t>(i)];
    if (child.kind == kNodeCase || child.kind == kNodeDefault) continue;
    int code = ExecuteStatement(ctx, child, result);
    if (code == kBreakCode) return kDone;
    if (code != kDone) return code;
  }
  return kDone;
}

int ExecuteStatement(RExecContext& ctx, const RToken& node, RValue& result) {
  if (ScriptStepBudget >= 0) {
    if (ScriptStepBudget == 0) return Fail(ctx, node.position, "Step budget exhausted.");
    --ScriptStepBudget;
  }
  switch (node.kind) {
    case kNodeCall: return ExecuteCall(ctx, node, result);
    case kNodeAssign: return ExecuteAssignment(ctx, node, result);
    case kNodeBlock: return ExecuteBlock(ctx, node, result);
    case kNodeIf: return ExecuteIf(ctx, node, result);
    case kNodeWhile: return ExecuteWhile(ctx, node, result);
    case kNodeDo: return ExecuteDoUntil(ctx, node, result);
    case kNodeFor: return ExecuteFor(ctx, node, result);
    case kNodeRepeat: return ExecuteRepeat(ctx, node, result);
    case kNodeExit: return kExitCode;
    case kNodeBreak: return kBreakCode;
    case kNodeContinue: return kContinueCode;
    case kNodeWith: return ExecuteWith(ctx, node, result);
    case kNodeReturn: return EvaluateExpression(ctx, node.children[0], result) != kDone ? kError : kExitCode;
    case kNodeSwitch: return ExecuteSwitch(ctx, node, result);
    case kNodeCase: return Fail(ctx, node.position, "Case statement only allowed inside switch statement.");
    case kNodeDefault: return Fail(ctx, node.position, "Default statement only allowed inside switch statement.");
    case kNodeVar: return kDone;
    case kNodeGlobalvar:
      for (const RToken& name : node.children) DeclareGlobalVariable(name.index);
      return kDone;
    // A lone semicolon where a statement was expected does nothing.
    case kNodeEmpty: return kDone;
    default: return Fail(ctx, node.position, "Statement expected.");
  }
}

int ExecuteProgram(RExecContext& ctx, const RToken& root, RValue& result) {
  if (root.kind == kNodeEmptyProgram) return kDone;
  if (root.kind == kNodeBlock) return ExecuteBlock(ctx, root, result);
  return Fail(ctx, root.position, "This is not a program.");
}

// Keeps the depth of nested executions and the stack base of the outermost.
class CExecutionScope {
 public:
  CExecutionScope() {
    if (execution_depth++ == 0) stack_base = static_cast<const char*>(__builtin_frame_address(0));
  }
  ~CExecutionScope() {
    if (--execution_depth == 0) stack_base = nullptr;
  }
};

}  // namespace

bool ExecuteCode(CInstance* self, CInstance* other, const CCode* code, RValue& result) {
  CodeErrorLatched = false;
  if (!code->compiled()) {
    BuildCompileErrorText(code, 0, "Internal Error: Executing non-compiled code.");
    return false;
  }
  if (code->kind() == kCodeConstant) {
    result = code->constant();
    return true;
  }
  if (self == nullptr || other == nullptr) {
    BuildCompileErrorText(code, 0, "Internal Error: Executing code for nil instance.");
    return false;
  }
  CExecutionScope scope;
  RExecContext ctx{self, other, code, CVariableList()};
  if (StackExhausted()) return Fail(ctx, 0, "Recursion too deep.") == kDone;
  int status = code->kind() == kCodeExpression ? EvaluateExpression(ctx, code->root(), result)
                                               : ExecuteProgram(ctx, code->root(), result);
  return status != kError;
}

bool ExecuteCodeReportingErrors(CInstance* self, CInstance* other, const CCode* code, RValue& result) {
  if (ExecuteCode(self, other, code, result)) return true;
  ShowRuntimeError(CodeErrorText, false);
  CodeErrorLatched = false;
  return false;
}

bool TryExecuteCode(CInstance* self, CInstance* other, const CCode* code, RValue& result) {
  if (ExecuteCode(self, other, code, result)) return true;
  result.SetString("ERROR");
  return false;
}
