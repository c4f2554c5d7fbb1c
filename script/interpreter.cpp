// The interpreter. Once a tree is final, LinkCodeTree gives every node the
// handler that runs it as a statement and the one that evaluates it as an
// expression, each chosen for the node's shape (a local, instance or global
// variable, a built-in variable, an operator with a constant operand, ...), so
// running the tree is one indirect call per node with no dispatch on kinds,
// targets or operator codes while code runs. This file holds the entry
// points, calls, statements and the linking; the variable routes, the
// operators and the real-only path have files of their own.
#include "script/interpreter.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "script/arguments.h"
#include "script/bytecode.h"
#include "script/error_report.h"
#include "script/interpreter_shared.h"
#include "script/function_registry.h"
#include "script/script_host.h"
#include "script/script_table.h"
#include "script/variable_names.h"

namespace interp {

namespace {

// A condition evaluated as a value. Out of line: its value and error text
// would give every statement that tests a condition a larger frame.
[[gnu::noinline]] int EvaluateGeneralCondition(RExecContext& ctx, const RToken& node, const char* message,
                                               bool& holds) {
  RValue v;
  if (Eval(ctx, node, v) != kDone) return kError;
  if (!v.IsReal()) return Fail(ctx, node.position, message);
  holds = IsTrue(v);
  return kDone;
}

}  // namespace

// A condition: a real, true at 0.5 or more; a string is an error.
int EvaluateCondition(RExecContext& ctx, const RToken& node, const char* message, bool& holds) {
  double d = 0;
  if (node.real != nullptr && node.real(ctx, node, d)) {
    holds = d >= 0.5;
    return kDone;
  }
  return EvaluateGeneralCondition(ctx, node, message, holds);
}

int Fail(const RExecContext& ctx, int32_t position, const std::string& message) {
  BuildCompileErrorText(ctx.code, position, message);
  return kError;
}

namespace {

// What the running executions share. Between two runs of code it holds no
// run's values (the depth is 0, no limit is set, every locals list is empty
// and no call value waits), so a fresh start needs no reset of it.
struct InterpreterState {
  // Depth of nested executions and the lowest stack address they may reach:
  // the stack budget below the outermost one's frame, read when it starts
  // (none while no execution runs).
  int execution_depth = 0;
  const char* stack_limit = nullptr;
  // The locals list of each nesting level reached so far: an execution takes
  // its level's list and empties it when it ends, so a call allocates
  // nothing for its locals once its level has been reached before.
  std::vector<std::unique_ptr<CVariableList>> locals_by_depth;
  // The locals of every execution that cannot touch them: always empty.
  CVariableList no_locals;
  // A script call's value made by compiled code, for the tree to take in
  // place of the call (see InjectCallValue); null when none waits.
  const RToken* injected_call = nullptr;
  RValue injected_value;
  bool injected_failure = false;  // the call failed (its error recorded)
};
InterpreterState g_interp;

[[gnu::noinline]] void AddLocalsLevels(size_t level) {
  std::vector<std::unique_ptr<CVariableList>>& levels = g_interp.locals_by_depth;
  while (levels.size() <= level) levels.push_back(std::make_unique<CVariableList>());
}

// Out of line: the clearing loop would crowd the registers of every call.
[[gnu::noinline]] void ClearLocals(CVariableList& list) { list.Clear(); }

class CLocalsScope {
 public:
  explicit CLocalsScope(const std::vector<int32_t>& ids) : list_(TakeLevel(ids)) {}
  // The level's list only for a code that may touch its locals.
  explicit CLocalsScope(const CCode* code)
      : list_(code->reaches_locals() ? TakeLevel(code->local_ids()) : &g_interp.no_locals) {}
  ~CLocalsScope() {
    if (!list_->empty()) ClearLocals(*list_);
  }
  CLocalsScope(const CLocalsScope&) = delete;
  CLocalsScope& operator=(const CLocalsScope&) = delete;
  CVariableList& list() const { return *list_; }

 private:
  static CVariableList* TakeLevel(const std::vector<int32_t>& ids) {
    const size_t level = static_cast<size_t>(g_interp.execution_depth);
    if (g_interp.locals_by_depth.size() <= level) [[unlikely]] AddLocalsLevels(level);
    CVariableList* list = g_interp.locals_by_depth[level].get();
    if (!ids.empty()) list->Reserve(ids);
    return list;
  }

  CVariableList* list_;
};

// Whether a local of the running execution lies beyond the limit. The local
// stands for the frame: reading the frame address itself would make every
// frame that checks keep a frame pointer, one register fewer on the call path.
bool StackExhausted(const void* local) { return static_cast<const char*>(local) < g_interp.stack_limit; }

[[gnu::noinline]] void StartOutermostExecution(const char* base) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(base);
  g_interp.stack_limit = address > g_script.stack_budget ? base - g_script.stack_budget : nullptr;
}

// Keeps the depth of nested executions and the stack bound of the outermost.
class CExecutionScope {
 public:
  CExecutionScope() {
    if (g_interp.execution_depth++ == 0) StartOutermostExecution(static_cast<const char*>(__builtin_frame_address(0)));
  }
  ~CExecutionScope() {
    if (--g_interp.execution_depth == 0) g_interp.stack_limit = nullptr;
  }
};

// The same for an execution that is known to run inside another (a script
// called from code), whose bound is set.
class CNestedExecutionScope {
 public:
  CNestedExecutionScope() { ++g_interp.execution_depth; }
  ~CNestedExecutionScope() { --g_interp.execution_depth; }
};

// Inlined into each entry and into the script call, so a script call costs
// one function frame.
[[gnu::always_inline]] inline bool ExecuteCodeInside(CInstance* self, CInstance* other, const CCode* code,
                                                     RValue& result);

int EvalNotExpression(RExecContext& ctx, const RToken& node, RValue&) {
  return Fail(ctx, node.position, "(Sub-)expression expected.");
}

int ExecNotStatement(RExecContext& ctx, const RToken& node, RValue&) {
  return Fail(ctx, node.position, "Statement expected.");
}

// ---- calls ----

[[gnu::always_inline]] inline int ExecuteProgram(RExecContext& ctx, const RToken& root, RValue& result);

// ExecuteCodeInside as a call of its own, for the rare codes a script call
// does not run itself.
[[gnu::noinline]] bool ExecuteCodeOutOfLine(CInstance* self, CInstance* other, const CCode* code, RValue& result) {
  return ExecuteCodeInside(self, other, code, result);
}

// ExecuteCodeInside for the body of a called script: a program whose root
// block's statements run here, so a call costs one function frame. A
// script's code is a program, and a call from code runs with the caller's
// self and other, which the outermost execution checked and `with` only
// replaces by instances it found.
[[gnu::always_inline]] inline bool RunCalledScript(CInstance* self, CInstance* other, const CCode* code,
                                                   RValue& result) {
  if (!code->compiled()) [[unlikely]] return ExecuteCodeOutOfLine(self, other, code, result);
  g_errors.code_error_latched = false;
  CNestedExecutionScope scope;
  CLocalsScope locals(code);
  RExecContext ctx{self, other, code, locals.list()};
  if (StackExhausted(&ctx)) [[unlikely]] return Fail(ctx, 0, "Recursion too deep.") == kDone;
  const RToken& root = code->root();
  if (root.kind != kNodeBlock) [[unlikely]] return ExecuteProgram(ctx, root, result) != kError;
  if (g_script.compiled_programs && code->may_have_bytecode()) {
    if (const RBytecode* program = BytecodeFor(code, g_script.step_budget >= 0))
      return RunBytecode(ctx, *program, result) != kError;
  }
  for (const RToken& statement : root.children) {
    const int status = Exec(ctx, statement, result);
    if (status != kDone) return status != kError;
  }
  return true;
}

// A call nested one level too deep fails at the call, which names the
// place; the levels on the way out add their frames.
[[gnu::noinline]] bool FailNestedTooDeeply(RExecContext& ctx, int32_t position, RValue& result) {
  g_errors.code_error_latched = false;
  Fail(ctx, position, ScriptNestingMessage());
  result.SetString("ERROR");
  return false;
}

// A script called from code at the position, run with the call's argument
// array as its script arguments; a missing script or code goes through
// RunScriptFromCode, which reports it.
[[gnu::always_inline]] inline bool CallScript(RExecContext& ctx, int32_t position, int32_t index, RValue* args,
                                              RValue& result) {
  if (g_script.call_depth >= kMaxScriptDepth) [[unlikely]]
    return FailNestedTooDeeply(ctx, position, result);
  const CCode* code = CompiledScriptCode(index);
  if (code == nullptr) [[unlikely]]
    return RunScriptFromCode(index, ctx.self, ctx.other, args, result);
  result.SetReal(0.0);
  RValue* const callers = g_script.arguments;
  g_script.arguments = args;
  ++g_script.call_depth;
  const bool ok = RunCalledScript(ctx.self, ctx.other, code, result);
  --g_script.call_depth;
  g_script.arguments = callers;
  if (!ok) [[unlikely]] {
    result.SetString("ERROR");
    NameScriptInError(index);
  }
  return ok;
}

[[gnu::noinline]] int TakeInjectedValue(RValue& result) {
  g_interp.injected_call = nullptr;
  result = std::move(g_interp.injected_value);
  return g_interp.injected_failure ? kError : kDone;
}

// A call of a script: each argument evaluated into the next argument array
// (a script argument copied straight from the caller's array, a real-only
// one straight into its slot), then the script run on it. Only the slots
// left holding a text need a reset afterwards; the others keep plain reals.
int RunScriptCall(RExecContext& ctx, const RToken& node, RValue& result) {
  if (g_interp.injected_call == &node) [[unlikely]] return TakeInjectedValue(result);
  const int32_t argc = node.child_count();
  CArgumentArray array(argc);
  RValue* args = array.values();
  const RToken* children = node.children.data();
  for (int32_t i = 0; i < argc; ++i) {
    const RToken& child = children[i];
    RValue& slot = args[i];
    double d;
    if (child.argument >= 0) {
      CopyValue(slot, g_script.arguments[child.argument]);
      if (slot.HoldsText()) [[unlikely]] array.Use(i + 1);
    } else if (child.real != nullptr && child.real(ctx, child, d)) {
      slot.real = d;  // the slot holds no text
    } else {
      const int32_t used = array.used();
      array.Use(i + 1);
      slot.real = 0.0;  // evaluated from the unset value
      if (Eval(ctx, child, slot) != kDone) return kError;
      if (!slot.HoldsText()) array.Use(used);
    }
  }
  // The script writes slots past the count only through outside code (a
  // variable setter, a built-in), which moves the epoch; then every slot is
  // reset afterwards.
  const uint64_t epoch = g_script.arguments_epoch;
  const bool ok = CallScript(ctx, node.position, node.index - kScriptFunctionIdBase, args, result);
  if (g_script.arguments_epoch != epoch) [[unlikely]] array.UseAll();
  return ok ? kDone : kError;
}

}  // namespace

int RunScriptCallOnReals(RExecContext& ctx, const RToken& node, const double* r, const uint16_t* args,
                         RValue& result) {
  const int32_t argc = node.child_count();
  CArgumentArray array(argc);
  RValue* values = array.values();
  for (int32_t i = 0; i < argc; ++i) values[i].real = r[args[i]];  // the slots hold no text
  const uint64_t epoch = g_script.arguments_epoch;
  const bool ok = CallScript(ctx, node.position, node.index - kScriptFunctionIdBase, values, result);
  if (g_script.arguments_epoch != epoch) [[unlikely]] array.UseAll();
  return ok ? kDone : kError;
}

void InjectCallValue(const RToken& node, RValue& value, bool failed) {
  g_interp.injected_call = &node;
  g_interp.injected_value = std::move(value);
  g_interp.injected_failure = failed;
}

void DropInjectedCall() {
  if (g_interp.injected_call == nullptr) return;
  g_interp.injected_call = nullptr;
  g_interp.injected_value.SetReal(0.0);
}

namespace {

int RunCall(RExecContext& ctx, const RToken& node, RValue& result) {
  const int32_t argc = node.child_count();
  CArgumentArray array(argc);
  RValue* args = array.values();
  const RToken* children = node.children.data();
  for (int32_t i = 0; i < argc; ++i) {
    array.Use(i + 1);
    args[i].real = 0.0;  // evaluated from the unset value
    if (Eval(ctx, children[i], args[i]) != kDone) return kError;
  }
  const int32_t id = node.index;
  if (id >= kExtensionFunctionIdBase) {
    ++g_script.arguments_epoch;
    const bool ok =
        ScriptHost().call_extension_function(id - kExtensionFunctionIdBase, ctx.self, ctx.other, argc, args, result);
    ++g_script.arguments_epoch;
    return ok ? kDone : kError;
  }
  if (id >= kScriptFunctionIdBase) {
    // The script runs with this array as its arguments. It writes slots past
    // the count only through outside code (a variable setter, a built-in),
    // which moves the epoch; then every slot is reset afterwards.
    const uint64_t epoch = g_script.arguments_epoch;
    const bool ok = CallScript(ctx, node.position, id - kScriptFunctionIdBase, args, result);
    if (g_script.arguments_epoch != epoch) array.UseAll();
    return ok ? kDone : kError;
  }
  TFunctionHandler handler = node.function;
  if (handler == nullptr) {
    const RBuiltinFunction* function = GetBuiltinFunction(id);
    if (function == nullptr || function->handler == nullptr) return Fail(ctx, node.position, "Unknown function.");
    handler = function->handler;
  }
  // The handler's result starts as real 0; its Boolean answer is ignored.
  SetRealValue(result, 0.0);
  ++g_script.arguments_epoch;
  {
    const CBuiltinCallScope call(ctx.code, node.position);
    handler(ctx.self, ctx.other, argc, args, result);
  }
  ++g_script.arguments_epoch;
  return kDone;
}

// ---- statements ----

int ExecBlock(RExecContext& ctx, const RToken& node, RValue& result) {
  for (const RToken& statement : node.children) {
    int code = Exec(ctx, statement, result);
    if (code != kDone) return code;
  }
  return kDone;
}

int ExecIf(RExecContext& ctx, const RToken& node, RValue& result) {
  bool holds = false;
  if (EvaluateCondition(ctx, node.children[0], "Expression expected", holds) != kDone) return kError;
  if (holds) return Exec(ctx, node.children[1], result);
  if (node.child_count() > 2) return Exec(ctx, node.children[2], result);
  return kDone;
}

int ExecWhile(RExecContext& ctx, const RToken& node, RValue& result) {
  for (;;) {
    bool holds = false;
    if (EvaluateCondition(ctx, node.children[0], "Boolean expression expected", holds) != kDone) return kError;
    if (!holds) return kDone;
    int code = Exec(ctx, node.children[1], result);
    if (code == kBreakCode) return kDone;
    if (code != kDone && code != kContinueCode) return code;
  }
}

int ExecDoUntil(RExecContext& ctx, const RToken& node, RValue& result) {
  for (;;) {
    int code = Exec(ctx, node.children[0], result);
    if (code == kBreakCode) return kDone;
    if (code != kDone && code != kContinueCode) return code;
    bool holds = false;
    if (EvaluateCondition(ctx, node.children[1], "Boolean expression expected", holds) != kDone) return kError;
    if (holds) return kDone;
  }
}

}  // namespace

int EvaluateRepeatCount(RExecContext& ctx, const RToken& node, double& count) {
  RValue value;
  if (Eval(ctx, node.children[0], value) != kDone) return kError;
  if (!value.IsReal()) return Fail(ctx, node.children[0].position, "Repeat count must be a number");
  count = std::nearbyint(value.real);
  return kDone;
}

namespace {

int ExecRepeat(RExecContext& ctx, const RToken& node, RValue& result) {
  double count = 0;
  if (EvaluateRepeatCount(ctx, node, count) != kDone) return kError;
  const long double n = count;
  for (long double i = 0; i < n; i += 1) {
    int code = Exec(ctx, node.children[1], result);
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
  int code = Exec(ctx, body, result);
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

}  // namespace

int BeginWith(RExecContext& ctx, const RToken& node, RWithRun& run) {
  const RToken& target_node = node.children[0];
  RValue t;
  if (Eval(ctx, target_node, t) != kDone) return kError;
  if (!t.IsReal()) return Fail(ctx, target_node.position, "Object id expected");
  run = RWithRun{ctx.self, ctx.other, RoundTarget(t.real), 0, 0, false};
  const RScriptHost& host = ScriptHost();
  switch (run.target) {
    case kTargetGlobal: return Fail(ctx, target_node.position, "Cannot use global in with statement.");
    case kTargetLocal: return Fail(ctx, target_node.position, "Cannot use local in with statement.");
    case kTargetAll:
      run.many = true;
      run.count = host.instance_count();
      break;
    default:
      if (run.target >= 0 && run.target < kUserVariableIdBase) {
        run.many = true;
        run.count = host.object_instance_count(run.target);
      }
      break;
  }
  return kDone;
}

CInstance* NextWithInstance(RWithRun& run) {
  const RScriptHost& host = ScriptHost();
  if (!run.many) {
    if (run.next++ > 0) return nullptr;
    switch (run.target) {
      case kTargetSelf:
      case kTargetPlain: return run.self;
      case kTargetOther: return run.other;
      default: {
        if (run.target < kUserVariableIdBase) return nullptr;
        CInstance* instance = host.find_instance(run.target);
        return instance != nullptr && !ScriptRecordOf(instance)->marked_destroyed ? instance : nullptr;
      }
    }
  }
  while (run.next < run.count) {
    CInstance* instance =
        run.target == kTargetAll ? host.instance_at(run.next) : host.object_instance_at(run.target, run.next);
    ++run.next;
    if (instance != nullptr && !ScriptRecordOf(instance)->marked_destroyed) return instance;
  }
  return nullptr;
}

namespace {

int ExecWith(RExecContext& ctx, const RToken& node, RValue& result) {
  RWithRun run;
  if (BeginWith(ctx, node, run) != kDone) return kError;
  int code = kDone;
  while (CInstance* instance = NextWithInstance(run)) {
    code = ExecuteWithInstance(ctx, instance, node.children[1], result);
    if (!run.many || !ContinueWithLoop(code)) break;
  }
  return code == kContinueCode ? kDone : code;
}

bool SameSwitchValue(const RValue& v, const RValue& c) {
  if (v.IsString() != c.IsString()) return false;
  return v.IsReal() ? v.real == c.real : v.Str() == c.Str();
}

}  // namespace

int SelectSwitchStart(RExecContext& ctx, const RToken& node, int32_t& start) {
  RValue v;
  if (Eval(ctx, node.children[0], v) != kDone) return kError;
  const int32_t count = node.child_count();
  start = -1;
  for (int32_t i = 1; i < count && start < 0; ++i) {
    const RToken& child = node.children[static_cast<size_t>(i)];
    if (child.kind == kNodeDefault) {
      start = i;
    } else if (child.kind == kNodeCase) {
      RValue c;
      if (Eval(ctx, child.children[0], c) != kDone) return kError;
      if (SameSwitchValue(v, c)) start = i;
    }
  }
  return kDone;
}

namespace {

int ExecSwitch(RExecContext& ctx, const RToken& node, RValue& result) {
  int32_t start = -1;
  if (SelectSwitchStart(ctx, node, start) != kDone) return kError;
  if (start < 0) return kDone;
  const int32_t count = node.child_count();
  for (int32_t i = start + 1; i < count; ++i) {
    const RToken& child = node.children[static_cast<size_t>(i)];
    if (child.kind == kNodeCase || child.kind == kNodeDefault) continue;
    int code = Exec(ctx, child, result);
    if (code == kBreakCode) return kDone;
    if (code != kDone) return code;
  }
  return kDone;
}

int ExecReturn(RExecContext& ctx, const RToken& node, RValue& result) {
  return Eval(ctx, node.children[0], result) != kDone ? kError : kExitCode;
}
int ExecExit(RExecContext&, const RToken&, RValue&) { return kExitCode; }
int ExecBreak(RExecContext&, const RToken&, RValue&) { return kBreakCode; }
int ExecContinue(RExecContext&, const RToken&, RValue&) { return kContinueCode; }
int ExecNothing(RExecContext&, const RToken&, RValue&) { return kDone; }
int ExecCase(RExecContext& ctx, const RToken& node, RValue&) {
  return Fail(ctx, node.position, "Case statement only allowed inside switch statement.");
}
int ExecDefault(RExecContext& ctx, const RToken& node, RValue&) {
  return Fail(ctx, node.position, "Default statement only allowed inside switch statement.");
}
int ExecGlobalvar(RExecContext&, const RToken& node, RValue&) {
  for (const RToken& name : node.children) DeclareGlobalVariable(name.index);
  return kDone;
}

[[gnu::always_inline]] inline int ExecuteProgram(RExecContext& ctx, const RToken& root, RValue& result) {
  if (root.kind == kNodeEmptyProgram) return kDone;
  if (root.kind == kNodeBlock) {
    if (g_script.compiled_programs && ctx.code->may_have_bytecode()) {
      if (const RBytecode* program = BytecodeFor(ctx.code, g_script.step_budget >= 0))
        return RunBytecode(ctx, *program, result);
    }
    return ExecBlock(ctx, root, result);
  }
  return Fail(ctx, root.position, "This is not a program.");
}

// The slot of a local variable in each execution's locals: its place in
// local_ids, appended when first met.
int32_t LocalSlot(std::vector<int32_t>& local_ids, int32_t id) {
  for (size_t i = 0; i < local_ids.size(); ++i) {
    if (local_ids[i] == id) return static_cast<int32_t>(i);
  }
  local_ids.push_back(id);
  return static_cast<int32_t>(local_ids.size()) - 1;
}

// Whether a variable of the tree may be a local that the local ids do not
// name: its target is computed (or local).
bool ReachesLocalsBesideSlots(const RToken& node) {
  if (node.kind == kNodeVariable && (!node.constant_target || node.target == kTargetLocal)) return true;
  for (const RToken& child : node.children) {
    if (ReachesLocalsBesideSlots(child)) return true;
  }
  return false;
}

void LinkNode(RToken& node, std::vector<int32_t>& local_ids) {
  for (RToken& child : node.children) LinkNode(child, local_ids);
  node.eval = EvalNotExpression;
  node.exec = ExecNotStatement;
  node.builtin = nullptr;
  node.function = nullptr;
  node.constant_target = false;
  node.where = -1;
  node.peekable = false;
  node.argument = -1;
  node.real = nullptr;
  node.general_eval = nullptr;
  switch (node.kind) {
    case kNodeConstant: node.eval = EvalConstant; break;
    case kNodeCall:
      node.eval = node.exec = RunCall;
      if (node.index >= kScriptFunctionIdBase && node.index < kExtensionFunctionIdBase)
        node.eval = node.exec = RunScriptCall;
      if (node.index >= 0 && node.index < kScriptFunctionIdBase) {
        const RBuiltinFunction* function = GetBuiltinFunction(node.index);
        if (function != nullptr) node.function = function->handler;
      }
      break;
    case kNodeVariable:
      if (!node.children.empty() && node.children[0].kind == kNodeConstant && node.children[0].value.IsReal()) {
        node.constant_target = true;
        node.target = RoundTarget(node.children[0].value.real);
        if (node.child_count() >= 2) {
          node.where = WhereOf(node);
          node.peekable = node.where >= 0;
          for (int32_t i = 1; i < node.child_count(); ++i) {
            const RToken& index = node.children[static_cast<size_t>(i)];
            const bool simple = index.kind == kNodeConstant || (index.kind == kNodeFixedVariable && index.peekable);
            node.peekable = node.peekable && simple;
          }
        }
      }
      node.eval = ChooseElementRead(node);
      break;
    case kNodeFixedVariable:
      node.where = WhereOf(node);
      node.peekable = node.where >= 0;
      node.eval = ChooseFixedRead(node);
      break;
    case kNodeUnary: node.eval = EvalUnary; break;
    case kNodeBinary: node.eval = ChooseBinary(node); break;
    case kNodeAssign: node.exec = ChooseAssignment(node); break;
    case kNodeBlock: node.exec = ExecBlock; break;
    case kNodeIf: node.exec = ExecIf; break;
    case kNodeWhile: node.exec = ExecWhile; break;
    case kNodeDo: node.exec = ExecDoUntil; break;
    case kNodeFor: node.exec = ChooseFor(node); break;
    case kNodeRepeat: node.exec = ExecRepeat; break;
    case kNodeExit: node.exec = ExecExit; break;
    case kNodeBreak: node.exec = ExecBreak; break;
    case kNodeContinue: node.exec = ExecContinue; break;
    case kNodeWith: node.exec = ExecWith; break;
    case kNodeReturn: node.exec = ExecReturn; break;
    case kNodeSwitch: node.exec = ExecSwitch; break;
    case kNodeCase: node.exec = ExecCase; break;
    case kNodeDefault: node.exec = ExecDefault; break;
    case kNodeVar: node.exec = ExecNothing; break;
    case kNodeGlobalvar: node.exec = ExecGlobalvar; break;
    // A lone semicolon where a statement was expected does nothing.
    case kNodeEmpty: node.exec = ExecNothing; break;
    default: break;
  }
  if (node.where == kWhereLocal) node.slot_hint = LocalSlot(local_ids, node.index);
  node.real = ChooseReal(node);
  if (node.real != nullptr && (node.kind == kNodeBinary || node.kind == kNodeUnary)) {
    node.general_eval = node.eval;
    node.eval = EvalThroughReal;
  }
}

// One execution of a code: the checks, the nesting and its locals, then the
// program or expression.
[[gnu::always_inline]] inline bool ExecuteCodeInside(CInstance* self, CInstance* other, const CCode* code,
                                                     RValue& result) {
  g_errors.code_error_latched = false;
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
  CLocalsScope locals(code->local_ids());
  RExecContext ctx{self, other, code, locals.list()};
  if (StackExhausted(&ctx)) return Fail(ctx, 0, "Recursion too deep.") == kDone;
  int status = code->kind() == kCodeExpression ? Eval(ctx, code->root(), result)
                                               : ExecuteProgram(ctx, code->root(), result);
  return status != kError;
}

}  // namespace
}  // namespace interp

using namespace interp;

bool LinkCodeTree(RToken& root, std::vector<int32_t>& local_ids) {
  local_ids.clear();
  LinkNode(root, local_ids);
  return !local_ids.empty() || ReachesLocalsBesideSlots(root);
}


namespace {

// An execution entered from and returning to code outside the interpreter.
// A built-in's call that led here (instance_create running a create event)
// is not the place of the errors this code reports: its own calls are.
[[gnu::always_inline]] inline bool ExecuteCodeFromOutside(CInstance* self, CInstance* other, const CCode* code,
                                                          RValue& result) {
  const CBuiltinCallScope outside(nullptr, 0);
  ++g_script.arguments_epoch;
  const bool ok = ExecuteCodeInside(self, other, code, result);
  ++g_script.arguments_epoch;
  return ok;
}

[[gnu::noinline, gnu::cold]] void ReportCodeError() {
  ShowRuntimeError(g_errors.code_error_text, false);
  g_errors.code_error_latched = false;
}

}  // namespace

bool ExecuteCode(CInstance* self, CInstance* other, const CCode* code, RValue& result) {
  return ExecuteCodeFromOutside(self, other, code, result);
}

bool TryExecuteScriptBody(CInstance* self, CInstance* other, const CCode* code, RValue& result) {
  const CBuiltinCallScope outside(nullptr, 0);
  if (ExecuteCodeInside(self, other, code, result)) return true;
  result.SetString("ERROR");
  return false;
}

// The execution in place rather than through ExecuteCode: every event that
// is one code action runs through here, so it costs one call frame.
bool ExecuteCodeReportingErrors(CInstance* self, CInstance* other, const CCode* code, RValue& result) {
  if (ExecuteCodeFromOutside(self, other, code, result)) [[likely]] return true;
  ReportCodeError();
  return false;
}

bool TryExecuteCode(CInstance* self, CInstance* other, const CCode* code, RValue& result) {
  if (ExecuteCode(self, other, code, result)) return true;
  result.SetString("ERROR");
  return false;
}
