// The interpreter. Once a tree is final, LinkCodeTree gives every node the
// handler that runs it as a statement and the one that evaluates it as an
// expression, each chosen for the node's shape (a local, instance or global
// variable, a built-in variable, an operator with a constant operand, ...), so
// running the tree is one indirect call per node with no dispatch on kinds,
// targets or operator codes while code runs.
#include "script/code_exec.h"

#include <array>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "core/instance_class.h"
#include "core/room_instances.h"
#include "script/code_arguments.h"
#include "script/code_error.h"
#include "script/code_function.h"
#include "script/code_operator.h"
#include "script/code_variable.h"
#include "script/extension_main.h"
#include "script/script_main.h"
#include "script/variable_class.h"
#include "script/variable_main.h"

int64_t ScriptStepBudget = -1;
uint64_t ScriptArgumentsEpoch = 0;
size_t ScriptStackBudget = size_t{4} << 20;

// One execution of a code: self, other, the code for error texts and the
// locals (empty until the first write to a local).
struct RExecContext {
  CInstance* self;
  CInstance* other;
  const CCode* code;
  CVariableList locals;
};

namespace {

// Statement result codes.
constexpr int kDone = 0;
constexpr int kError = -1;
constexpr int kExitCode = -2;
constexpr int kBreakCode = -3;
constexpr int kContinueCode = -4;

constexpr int32_t kAssignPlain = 101;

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

// Shapes of an operand: anything (evaluated into a value), a peekable user
// variable or element (read in place) or a constant (used where it stands).
// A subtree with a real-only form (see TRealHandler) is a fourth shape.
// A peekable element whose one or two indices are local variables (a[i]
// in a loop over a local counter) is a fifth or sixth: its indices are read
// straight from the locals.
enum EOperand { kOperandAny, kOperandVariable, kOperandConstant, kOperandReal, kOperandLocalElement1, kOperandLocalElement2 };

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

// Makes a value the real r (the unused string emptied, as a fresh value has).
[[gnu::always_inline]] inline void SetRealValue(RValue& v, double r) {
  v.kind = 0;
  v.real = r;
  if (!v.str.empty()) v.str.clear();
}

// A real rounded to an int32 target (halves to even); out of range names nothing.
int32_t RoundTarget(double r) {
  long double rounded = nearbyintl(static_cast<long double>(r));
  if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) return INT32_MIN;
  return static_cast<int32_t>(rounded);
}

[[gnu::always_inline]] inline int Eval(RExecContext& ctx, const RToken& node, RValue& value) { return node.eval(ctx, node, value); }

// Runs a statement: the step budget (the fuzzer's bound) first.
[[gnu::always_inline]] inline int Exec(RExecContext& ctx, const RToken& node, RValue& result) {
  if (ScriptStepBudget >= 0) [[unlikely]] {
    if (ScriptStepBudget == 0) return Fail(ctx, node.position, "Step budget exhausted.");
    --ScriptStepBudget;
  }
  return node.exec(ctx, node, result);
}

int EvalNotExpression(RExecContext& ctx, const RToken& node, RValue&) {
  return Fail(ctx, node.position, "(Sub-)expression expected.");
}

int ExecNotStatement(RExecContext& ctx, const RToken& node, RValue&) {
  return Fail(ctx, node.position, "Statement expected.");
}

// ---- calls ----

int RunCall(RExecContext& ctx, const RToken& node, RValue& result) {
  CArgumentArray array;
  RValue* args = array.values();
  const int32_t argc = node.child_count();
  const RToken* children = node.children.data();
  for (int32_t i = 0; i < argc; ++i) {
    array.Use(i + 1);
    if (Eval(ctx, children[i], args[i]) != kDone) return kError;
  }
  const int32_t id = node.index;
  if (id >= kExtensionFunctionIdBase) {
    ++ScriptArgumentsEpoch;
    const bool ok = CallExtension(id - kExtensionFunctionIdBase, ctx.self, ctx.other, argc, args, result);
    ++ScriptArgumentsEpoch;
    return ok ? kDone : kError;
  }
  if (id >= kScriptFunctionIdBase) {
    // The script runs with this array as its arguments. It writes slots past
    // the count only through outside code (a variable setter, a built-in),
    // which moves the epoch; then every slot is reset afterwards.
    const uint64_t epoch = ScriptArgumentsEpoch;
    const bool ok = RunScriptFromCode(id - kScriptFunctionIdBase, ctx.self, ctx.other, args, result);
    if (ScriptArgumentsEpoch != epoch) array.UseAll();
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
  ++ScriptArgumentsEpoch;
  handler(ctx.self, ctx.other, argc, args, result);
  ++ScriptArgumentsEpoch;
  return kDone;
}

// ---- variables ----

// Where a user variable with a fixed target and no index lives.
enum EWhere { kWhereLocal, kWherePlain, kWhereSelf, kWhereOther, kWhereGlobal };

template <int W>
[[gnu::always_inline]] inline CVariableList& ListOf(RExecContext& ctx, int32_t id) {
  if constexpr (W == kWhereLocal) return ctx.locals;
  else if constexpr (W == kWherePlain) return IsGlobalVariable(id) ? GlobalVariables() : ctx.self->variables;
  else if constexpr (W == kWhereSelf) return ctx.self->variables;
  else if constexpr (W == kWhereOther) return ctx.other->variables;
  else return GlobalVariables();
}

// A fixed-target user variable of list W, or an element of it, read in
// place; null when it does not exist. Locals are found straight through
// their slot (see LinkCodeTree), other lists through the node's hint.
template <int W>
[[gnu::always_inline]] inline RValue* ValueIn(RExecContext& ctx, const RToken& n) {
  if constexpr (W == kWhereLocal) return ctx.locals.ReservedValue(n.slot_hint, n.index);
  else return ListOf<W>(ctx, n.index).ValueHinted(n.index, 0, n.slot_hint);
}
template <int W>
[[gnu::always_inline]] inline RValue* ElementIn(RExecContext& ctx, const RToken& n, int32_t row, int32_t column) {
  if constexpr (W == kWhereLocal) return ctx.locals.ReservedElement(n.slot_hint, n.index, row, column);
  else return ListOf<W>(ctx, n.index).ElementHinted(n.index, row, column, n.slot_hint);
}

// The list that holds a user variable with a constant target (node.where).
[[gnu::always_inline]] inline CVariableList& ListFor(RExecContext& ctx, const RToken& node) {
  switch (node.where) {
    case kWhereLocal: return ctx.locals;
    case kWherePlain: return IsGlobalVariable(node.index) ? GlobalVariables() : ctx.self->variables;
    case kWhereSelf: return ctx.self->variables;
    case kWhereOther: return ctx.other->variables;
    default: return GlobalVariables();
  }
}

// A whole number in range is its own rounding.
[[gnu::always_inline]] inline bool IsPlainIndex(const RValue* v) {
  return v != nullptr && v->kind == 0 && v->real >= 0 && v->real < kArrayRowSize &&
         v->real == static_cast<double>(static_cast<int32_t>(v->real));
}

// The stored value of a fixed-target user variable, read in place; null when
// it does not exist.
[[gnu::always_inline]] inline RValue* PeekUserVariable(RExecContext& ctx, const RToken& node) {
  return ListFor(ctx, node).ValueHinted(node.index, 0, node.slot_hint);
}

// The value of a peekable node (see LinkNode) read in place: a fixed-target
// user variable, or an element whose indices are constants or such variables
// holding whole numbers in range. Null whenever the node must be evaluated
// instead (a missing variable or element, an index that needs rounding or
// is out of range), which then reports the error or gives the 0.
[[gnu::always_inline]] inline const RValue* PeekIndexValue(RExecContext& ctx, const RToken& n) {
  return n.kind == kNodeConstant ? &n.value : PeekUserVariable(ctx, n);
}

[[gnu::always_inline]] inline RValue* PeekOperand(RExecContext& ctx, const RToken& node) {
  if (node.kind == kNodeFixedVariable) return PeekUserVariable(ctx, node);
  const RValue* i = PeekIndexValue(ctx, node.children[1]);
  if (!IsPlainIndex(i)) return nullptr;
  int32_t row = 0, column = static_cast<int32_t>(i->real);
  if (node.children.size() == 3) {
    const RValue* j = PeekIndexValue(ctx, node.children[2]);
    if (!IsPlainIndex(j)) return nullptr;
    row = column;
    column = static_cast<int32_t>(j->real);
  }
  return ListFor(ctx, node).ElementHinted(node.index, row, column, node.slot_hint);
}

// Whether an element node's one or two indices are all local user variables.
bool IsLocalIndexNode(const RToken& index) { return index.kind == kNodeFixedVariable && index.where == kWhereLocal; }
bool HasLocalIndex(const RToken& node) {
  if (node.kind != kNodeVariable || node.child_count() < 2 || node.child_count() > 3) return false;
  return IsLocalIndexNode(node.children[1]) && (node.child_count() == 2 || IsLocalIndexNode(node.children[2]));
}

// An index held in a local variable, when it is a whole number in range;
// else false (the general route decides).
[[gnu::always_inline]] inline bool PeekLocalIndex(RExecContext& ctx, const RToken& ix, int32_t& index) {
  const RValue* i = ValueIn<kWhereLocal>(ctx, ix);
  if (!IsPlainIndex(i)) return false;
  index = static_cast<int32_t>(i->real);
  return true;
}

// PeekOperand for a peekable element whose indices are local variables.
// W, when given, is where the array lives (node.where); else it is looked
// up at run time.
template <int N, int W = -1>
[[gnu::always_inline]] inline RValue* PeekLocalElement(RExecContext& ctx, const RToken& node) {
  int32_t row = 0, column = 0;
  if (!PeekLocalIndex(ctx, node.children[1], column)) return nullptr;
  if constexpr (N == 2) {
    row = column;
    if (!PeekLocalIndex(ctx, node.children[2], column)) return nullptr;
  }
  if constexpr (W < 0) return ListFor(ctx, node).ElementHinted(node.index, row, column, node.slot_hint);
  else return ElementIn<W>(ctx, node, row, column);
}

int EvaluateIndex(RExecContext& ctx, const RToken& node, int32_t& index) {
  RValue v;
  if (Eval(ctx, node, v) != kDone) return kError;
  if (v.kind != 0) return Fail(ctx, node.position, "Wrong type of array index");
  long double rounded = nearbyintl(static_cast<long double>(v.real));
  if (!(rounded >= 0)) return Fail(ctx, node.position, "Negative array index");
  if (rounded >= kArrayRowSize) return Fail(ctx, node.position, "Array index >= 32000");
  index = static_cast<int32_t>(rounded);
  return kDone;
}

// EvaluateIndex with a constant or a peekable variable read in place.
[[gnu::always_inline]] inline int EvaluateIndexFast(RExecContext& ctx, const RToken& node, int32_t& index) {
  const RValue* v = node.kind == kNodeConstant ? &node.value : node.peekable ? PeekOperand(ctx, node) : nullptr;
  if (IsPlainIndex(v)) {
    index = static_cast<int32_t>(v->real);
    return kDone;
  }
  double d = 0;
  if (v == nullptr && node.real != nullptr && node.real(ctx, node, d) && d >= 0 && d < kArrayRowSize &&
      d == static_cast<double>(static_cast<int32_t>(d))) {
    index = static_cast<int32_t>(d);
    return kDone;
  }
  return EvaluateIndex(ctx, node, index);
}

int ResolveVariableNode(RExecContext& ctx, const RToken& node, int32_t& target, int32_t& index) {
  index = 0;
  if (node.kind == kNodeFixedVariable || node.constant_target) {
    target = node.target;
  } else {
    const RToken& target_node = node.children[0];
    RValue t;
    if (Eval(ctx, target_node, t) != kDone) return kError;
    if (t.kind != 0) return Fail(ctx, target_node.position, "Wrong type of variable index");
    target = RoundTarget(t.real);
  }
  if (node.kind == kNodeVariable && node.child_count() >= 2) {
    int32_t i = 0;
    if (EvaluateIndexFast(ctx, node.children[1], i) != kDone) return kError;
    index = i;
    if (node.child_count() >= 3) {
      int32_t j = 0;
      if (EvaluateIndexFast(ctx, node.children[2], j) != kDone) return kError;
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
  // A built-in variable's setter is outside code (it may write the script
  // arguments).
  if (id < kBuiltinVariableIdLimit) ++ScriptArgumentsEpoch;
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

// A variable that was not found: the real 0 when uninitialised variables
// count as 0, else the error at the position.
int Missing(RExecContext& ctx, const RToken& node, int32_t index, RValue& value, int32_t position) {
  if (UninitialisedVariablesAreZero()) {
    value.kind = 0;
    value.real = 0.0;
    return kDone;
  }
  std::string message = "Unknown variable " + GetVariableName(node.index);
  if (index != 0) message += " or array index out of bounds";
  return Fail(ctx, position, message);
}

// Reads a resolved variable; a missing one is an error at the position unless
// uninitialised variables count as 0.
int ReadResolved(RExecContext& ctx, const RToken& node, int32_t target, int32_t index, RValue& value,
                 int32_t position) {
  if (FetchVariable(ctx, node, target, index, value)) return kDone;
  return Missing(ctx, node, index, value, position);
}

int EvalVariable(RExecContext& ctx, const RToken& node, RValue& value) {
  int32_t target = 0, index = 0;
  if (ResolveVariableNode(ctx, node, target, index) != kDone) return kError;
  return ReadResolved(ctx, node, target, index, value, node.position);
}

template <int W>
int EvalUserVariable(RExecContext& ctx, const RToken& node, RValue& value) {
  if (ListOf<W>(ctx, node.index).GetValueHinted(node.index, 0, value, node.slot_hint)) return kDone;
  return Missing(ctx, node, 0, value, node.position);
}

// A built-in variable of self (plain name or self.) or other, its entry
// settled at link time.
template <bool OfOther>
int EvalBuiltinVariable(RExecContext& ctx, const RToken& node, RValue& value) {
  if (node.builtin->getter(OfOther ? ctx.other : ctx.self, 0, value)) return kDone;
  return Missing(ctx, node, 0, value, node.position);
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

// A compound assignment operator on two reals; false where the operator
// would fail (the general route then reports it).
[[gnu::always_inline]] inline bool ApplyCompoundReal(int32_t assignment, double l, double r, double& out) {
  switch (assignment) {
    case 102: return ApplyRealBinary<kOpPlus>(l, r, out);
    case 103: return ApplyRealBinary<kOpMinus>(l, r, out);
    case 104: return ApplyRealBinary<kOpTimes>(l, r, out);
    case 105: return ApplyRealBinary<kOpDivide>(l, r, out);
    default: return ApplyRealBinaryDynamic(CompoundOperator(assignment), l, r, out);
  }
}

// The value assigned becomes the result slot.
[[gnu::always_inline]] inline void TakeAssignedValue(RValue& result, RValue& value) {
  if (value.kind == 0) SetRealValue(result, value.real);
  else result = std::move(value);
}
[[gnu::always_inline]] inline void TakeAssignedValue(RValue& result, const RValue& value) { CopyValue(result, value); }

// Stores the result slot; a refused store is an error at the assignment.
int StoreAssigned(RExecContext& ctx, const RToken& node, const RToken& variable, int32_t target, int32_t index,
                  const RValue& result) {
  if (!StoreVariable(ctx, variable, target, index, result)) return Fail(ctx, node.position, "Cannot assign to the variable");
  return kDone;
}

// A compound operator: the current value (read as ReadVariable does, errors
// at the assignment) combined with the right side, then stored.
int FinishCompound(RExecContext& ctx, const RToken& node, const RToken& variable, int32_t target, int32_t index,
                   const RValue& value, RValue& result) {
  if (ReadResolved(ctx, variable, target, index, result, node.position) != kDone) return kError;
  if (!ApplyBinaryOperatorFast(ctx.code, node.position, CompoundOperator(node.index), result, value)) return kError;
  return StoreAssigned(ctx, node, variable, target, index, result);
}

// Steps 3 and 4 of an assignment once the target is resolved and the right
// side evaluated.
template <class V>
int FinishAssignment(RExecContext& ctx, const RToken& node, const RToken& variable, int32_t target, int32_t index,
                     V& value, RValue& result) {
  if (node.index != kAssignPlain) return FinishCompound(ctx, node, variable, target, index, value, result);
  TakeAssignedValue(result, value);
  return StoreAssigned(ctx, node, variable, target, index, result);
}

int ExecAssignment(RExecContext& ctx, const RToken& node, RValue& result) {
  const RToken& variable = node.children[0];
  int32_t target = 0, index = 0;
  if (ResolveVariableNode(ctx, variable, target, index) != kDone) return kError;
  RValue value;
  if (Eval(ctx, node.children[1], value) != kDone) return kError;
  return FinishAssignment(ctx, node, variable, target, index, value, result);
}

// The store of an assignment to a user variable of a known list, at a row
// and column (both 0: the plain value): a plain assignment into an existing
// value, or a compound operator on two reals, works in place; anything else
// takes the general route.
template <int W, class V>
[[gnu::always_inline]] inline int AssignInList(RExecContext& ctx, const RToken& node, const RToken& variable, int32_t row, int32_t column,
                 V& value, RValue& result) {
  CVariableList& list = ListOf<W>(ctx, variable.index);
  RValue* current = list.ElementHinted(variable.index, row, column, variable.slot_hint);
  const int32_t index = row * kArrayRowSize + column;
  if (node.index == kAssignPlain) {
    TakeAssignedValue(result, value);
    if (current != nullptr) CopyValue(*current, result);
    else list.SetValueHinted(variable.index, index, result, variable.slot_hint);
    return kDone;
  }
  double out = 0;
  if (current != nullptr && current->kind == 0 && value.kind == 0 &&
      ApplyCompoundReal(node.index, current->real, value.real, out)) {
    SetRealValue(*current, out);
    SetRealValue(result, out);
    return kDone;
  }
  return FinishCompound(ctx, node, variable, variable.target, index, value, result);
}

// AssignInList for a right side computed as a bare real.
template <int W>
[[gnu::always_inline]] inline int AssignRealInList(RExecContext& ctx, const RToken& node, const RToken& variable,
                                                   int32_t row, int32_t column, double d, RValue& result) {
  CVariableList& list = ListOf<W>(ctx, variable.index);
  RValue* current = list.ElementHinted(variable.index, row, column, variable.slot_hint);
  const int32_t index = row * kArrayRowSize + column;
  if (node.index == kAssignPlain) {
    SetRealValue(result, d);
    if (current != nullptr) SetRealValue(*current, d);
    else list.SetValueHinted(variable.index, index, result, variable.slot_hint);
    return kDone;
  }
  double out = 0;
  if (current != nullptr && current->kind == 0 && ApplyCompoundReal(node.index, current->real, d, out)) {
    SetRealValue(*current, out);
    SetRealValue(result, out);
    return kDone;
  }
  return FinishCompound(ctx, node, variable, variable.target, index, RValue(d), result);
}

// An assignment to a user variable with a fixed target and no index. Such a
// target has nothing to evaluate, so the right side comes first; the variable
// is located after it, since the right side may add variables to the list.
template <int W, int R>
int ExecAssignUserVariable(RExecContext& ctx, const RToken& node, RValue& result) {
  const RToken& variable = node.children[0];
  const RToken& right = node.children[1];
  if constexpr (R == kOperandConstant) {
    return AssignInList<W>(ctx, node, variable, 0, 0, right.value, result);
  } else {
    if constexpr (R == kOperandVariable) {
      if (const RValue* p = PeekOperand(ctx, right)) return AssignInList<W>(ctx, node, variable, 0, 0, *p, result);
    }
    if constexpr (R == kOperandLocalElement1 || R == kOperandLocalElement2) {
      constexpr int kIndices = R == kOperandLocalElement1 ? 1 : 2;
      if (const RValue* p = PeekLocalElement<kIndices>(ctx, right))
        return AssignInList<W>(ctx, node, variable, 0, 0, *p, result);
    }
    if constexpr (R == kOperandReal) {
      double d = 0;
      if (right.real(ctx, right, d)) return AssignRealInList<W>(ctx, node, variable, 0, 0, d, result);
    }
    RValue value;
    if (Eval(ctx, right, value) != kDone) return kError;
    return AssignInList<W>(ctx, node, variable, 0, 0, value, result);
  }
}

// The indices of an element with a constant target, as row and column: one
// index j is row 0, column j; two are row i, column j.
template <int N>
[[gnu::always_inline]] inline int ResolveElement(RExecContext& ctx, const RToken& node, int32_t& row,
                                                 int32_t& column) {
  if constexpr (N == 1) {
    row = 0;
    if (IsLocalIndexNode(node.children[1]) && PeekLocalIndex(ctx, node.children[1], column)) return kDone;
    return EvaluateIndexFast(ctx, node.children[1], column);
  } else {
    if (!(IsLocalIndexNode(node.children[1]) && PeekLocalIndex(ctx, node.children[1], row)) &&
        EvaluateIndexFast(ctx, node.children[1], row) != kDone)
      return kError;
    if (IsLocalIndexNode(node.children[2]) && PeekLocalIndex(ctx, node.children[2], column)) return kDone;
    return EvaluateIndexFast(ctx, node.children[2], column);
  }
}

// An assignment to an element of a user variable with a constant target:
// the indices first, then the right side.
template <int W, int N, int R>
int ExecAssignUserElement(RExecContext& ctx, const RToken& node, RValue& result) {
  const RToken& variable = node.children[0];
  const RToken& right = node.children[1];
  int32_t row = 0, column = 0;
  if (ResolveElement<N>(ctx, variable, row, column) != kDone) return kError;
  if constexpr (R == kOperandConstant) {
    return AssignInList<W>(ctx, node, variable, row, column, right.value, result);
  } else {
    if constexpr (R == kOperandVariable) {
      if (const RValue* p = PeekOperand(ctx, right)) return AssignInList<W>(ctx, node, variable, row, column, *p, result);
    }
    if constexpr (R == kOperandLocalElement1 || R == kOperandLocalElement2) {
      constexpr int kIndices = R == kOperandLocalElement1 ? 1 : 2;
      if (const RValue* p = PeekLocalElement<kIndices>(ctx, right))
        return AssignInList<W>(ctx, node, variable, row, column, *p, result);
    }
    if constexpr (R == kOperandReal) {
      double d = 0;
      if (right.real(ctx, right, d)) return AssignRealInList<W>(ctx, node, variable, row, column, d, result);
    }
    RValue value;
    if (Eval(ctx, right, value) != kDone) return kError;
    return AssignInList<W>(ctx, node, variable, row, column, value, result);
  }
}

// ---- lean assignment routes ----
//
// The commonest assignments in loops store a real into a real: `v = e`,
// `v += e`, `a[i] = e`, `s += a[i]`. Their handlers below do only that,
// inline and without a frame of values, and hand anything else (a missing
// variable or element, a string, an operator that would fail) to the general
// handler of the same node, out of line. The right sides they read are pure
// (constants, variables and elements read in place, real-only subtrees), so
// the general handler may evaluate them again.

// The operator of a compound assignment code (102 ..).
constexpr int32_t CompoundOperatorOf(int32_t assignment) {
  return assignment == 102 ? kOpPlus : assignment == 103 ? kOpMinus : assignment == 104 ? kOpTimes : kOpDivide;
}

// The right side of a lean assignment as a real: false when it is not one.
template <int R>
[[gnu::always_inline]] inline bool RightReal(RExecContext& ctx, const RToken& right, double& d) {
  const RValue* p = nullptr;
  if constexpr (R == kOperandConstant) p = &right.value;
  else if constexpr (R == kOperandVariable) p = PeekOperand(ctx, right);
  else if constexpr (R == kOperandLocalElement1) p = PeekLocalElement<1>(ctx, right);
  else if constexpr (R == kOperandLocalElement2) p = PeekLocalElement<2>(ctx, right);
  else return right.real(ctx, right, d);
  if (p == nullptr || p->kind != 0) return false;
  d = p->real;
  return true;
}

// Stores d by the assignment code A into an existing real value; false,
// with nothing changed, when the value is missing or not a real or the
// operator would fail.
template <int32_t A>
[[gnu::always_inline]] inline bool StoreRealInPlace(RValue* current, double d, RValue& result) {
  if (current == nullptr || current->kind != 0) return false;
  double out = d;
  if constexpr (A != kAssignPlain) {
    if (!ApplyRealBinary<CompoundOperatorOf(A)>(current->real, d, out)) return false;
  }
  SetRealValue(*current, out);
  SetRealValue(result, out);
  return true;
}

template <int W, int R>
[[gnu::noinline]] int AssignUserVariableGeneral(RExecContext& ctx, const RToken& node, RValue& result) {
  return ExecAssignUserVariable<W, R>(ctx, node, result);
}

template <int W, int N, int R>
[[gnu::noinline]] int AssignUserElementGeneral(RExecContext& ctx, const RToken& node, RValue& result) {
  return ExecAssignUserElement<W, N, R>(ctx, node, result);
}

// A real into a fixed-target user variable of list W.
template <int W, int32_t A, int R>
int ExecAssignRealToVariable(RExecContext& ctx, const RToken& node, RValue& result) {
  const RToken& variable = node.children[0];
  double d;
  if (RightReal<R>(ctx, node.children[1], d) &&
      StoreRealInPlace<A>(ValueIn<W>(ctx, variable), d,
                          result)) [[likely]]
    return kDone;
  return AssignUserVariableGeneral<W, R>(ctx, node, result);
}

// A real into an element, indexed by local variables, of a user variable of
// list W with a constant target.
template <int W, int N, int32_t A, int R>
int ExecAssignRealToElement(RExecContext& ctx, const RToken& node, RValue& result) {
  const RToken& variable = node.children[0];
  int32_t row = 0, column = 0;
  double d;
  if (PeekLocalIndex(ctx, variable.children[1], column) &&
      (N == 1 || (row = column, PeekLocalIndex(ctx, variable.children[2], column))) &&
      RightReal<R>(ctx, node.children[1], d) &&
      StoreRealInPlace<A>(ElementIn<W>(ctx, variable, row, column),
                          d, result)) [[likely]]
    return kDone;
  return AssignUserElementGeneral<W, N, R>(ctx, node, result);
}

template <int32_t A, int R>
struct HLean {
  template <int W> struct Fixed { static constexpr TNodeHandler handler = ExecAssignRealToVariable<W, A, R>; };
  template <int W> struct Element1 { static constexpr TNodeHandler handler = ExecAssignRealToElement<W, 1, A, R>; };
  template <int W> struct Element2 { static constexpr TNodeHandler handler = ExecAssignRealToElement<W, 2, A, R>; };
};

// Reads an element of a user variable with a constant target.
template <int W, int N>
int EvalUserElement(RExecContext& ctx, const RToken& node, RValue& value) {
  int32_t row = 0, column = 0;
  if (ResolveElement<N>(ctx, node, row, column) != kDone) return kError;
  CVariableList& list = ListOf<W>(ctx, node.index);
  if (const RValue* p = list.ElementHinted(node.index, row, column, node.slot_hint)) {
    CopyValue(value, *p);
    return kDone;
  }
  const int32_t index = row * kArrayRowSize + column;
  if (list.GetValueHinted(node.index, index, value, node.slot_hint)) return kDone;
  return Missing(ctx, node, index, value, node.position);
}

// ---- expressions ----

int EvalConstant(RExecContext&, const RToken& node, RValue& value) {
  CopyValue(value, node.value);
  return kDone;
}

int EvalUnary(RExecContext& ctx, const RToken& node, RValue& value) {
  const RToken& operand = node.children[0];
  if (Eval(ctx, operand, value) != kDone) return kError;
  if (value.kind == 0) {
    switch (node.index) {
      case kOpNot: value.real = value.real < 0.5 ? 1.0 : 0.0; return kDone;
      case kOpPlus: return kDone;
      case kOpMinus: value.real = -value.real; return kDone;
      default: break;
    }
  }
  return ApplyUnaryOperator(ctx.code, operand.position, node.index, value) ? kDone : kError;
}

template <int32_t Op>
[[gnu::always_inline]] inline int ApplyBinary(RExecContext& ctx, int32_t position, RValue& left, const RValue& right) {
  if (left.kind == 0 && right.kind == 0 && ApplyRealBinary<Op>(left.real, right.real, left.real)) return kDone;
  return ApplyBinaryOperator(ctx.code, position, Op, left, right) ? kDone : kError;
}

// Both operands are evaluated, the left first, whatever the left gave. A
// variable on the left is read in place only when the right side cannot run
// anything in between (a variable or a constant).
template <int32_t Op, int L, int R>
int EvalBinary(RExecContext& ctx, const RToken& node, RValue& value) {
  const RToken& left_node = node.children[0];
  const RToken& right_node = node.children[1];
  if constexpr (L == kOperandVariable) {
    static_assert(R != kOperandAny);
    const RValue* l = PeekOperand(ctx, left_node);
    const RValue* r = R == kOperandConstant ? &right_node.value : PeekOperand(ctx, right_node);
    double out = 0;
    if (l != nullptr && r != nullptr && l->kind == 0 && r->kind == 0 && ApplyRealBinary<Op>(l->real, r->real, out)) {
      SetRealValue(value, out);
      return kDone;
    }
  }
  if (Eval(ctx, left_node, value) != kDone) return kError;
  if constexpr (R == kOperandConstant) {
    return ApplyBinary<Op>(ctx, right_node.position, value, right_node.value);
  } else {
    if constexpr (R == kOperandVariable) {
      if (const RValue* r = PeekOperand(ctx, right_node)) return ApplyBinary<Op>(ctx, right_node.position, value, *r);
    }
    RValue right;
    if (Eval(ctx, right_node, right) != kDone) return kError;
    return ApplyBinary<Op>(ctx, right_node.position, value, right);
  }
}

// Any other operator code: the operator routine reports it.
int EvalBinaryOther(RExecContext& ctx, const RToken& node, RValue& value) {
  const RToken& right_node = node.children[1];
  if (Eval(ctx, node.children[0], value) != kDone) return kError;
  RValue right;
  if (Eval(ctx, right_node, right) != kDone) return kError;
  return ApplyBinaryOperatorFast(ctx.code, right_node.position, node.index, value, right) ? kDone : kError;
}

// A condition: a real, true at 0.5 or more; a string is an error.
int EvaluateCondition(RExecContext& ctx, const RToken& node, const char* message, bool& holds) {
  double d = 0;
  if (node.real != nullptr && node.real(ctx, node, d)) {
    holds = d >= 0.5;
    return kDone;
  }
  RValue v;
  if (Eval(ctx, node, v) != kDone) return kError;
  if (v.kind != 0) return Fail(ctx, node.position, message);
  holds = IsTrue(v);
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

// A loop condition comparing a fixed-target user variable with a constant
// or another such variable, tested in place; false when the general route
// must evaluate it (a missing variable, a string).
[[gnu::always_inline]] inline bool TestComparisonInPlace(RExecContext& ctx, const RToken& node, bool& holds) {
  const RToken& right = node.children[1];
  const RValue* l = PeekOperand(ctx, node.children[0]);
  const RValue* r = right.kind == kNodeConstant ? &right.value : PeekOperand(ctx, right);
  double out = 0;
  if (l == nullptr || r == nullptr || l->kind != 0 || r->kind != 0 ||
      !ApplyRealBinaryDynamic(node.index, l->real, r->real, out))
    return false;
  holds = out >= 0.5;
  return true;
}

// A loop step `v += c` or `v -= c` on a fixed-target user variable, done in
// place; false when the general route must run it (a step budget is set, the
// variable is missing or not a real). The step's value would go to the
// loop's scratch value, which nothing reads.
[[gnu::always_inline]] inline bool StepInPlace(RExecContext& ctx, const RToken& node) {
  if (ScriptStepBudget >= 0) return false;
  const RValue& c = node.children[1].value;
  RValue* v = PeekOperand(ctx, node.children[0]);
  double out = 0;
  if (v == nullptr || v->kind != 0 || c.kind != 0 || !ApplyCompoundReal(node.index, v->real, c.real, out)) return false;
  SetRealValue(*v, out);
  return true;
}

template <bool InPlaceTest, bool InPlaceStep>
int ExecFor(RExecContext& ctx, const RToken& node, RValue& result) {
  const RToken& condition = node.children[1];
  const RToken& step = node.children[2];
  const RToken& body = node.children[3];
  RValue scratch;
  int code = Exec(ctx, node.children[0], scratch);
  if (code != kDone) return code;
  for (;;) {
    bool holds = false;
    if (!InPlaceTest || !TestComparisonInPlace(ctx, condition, holds)) {
      if (EvaluateCondition(ctx, condition, "Expression expected", holds) != kDone) return kError;
    }
    if (!holds) return kDone;
    code = Exec(ctx, body, result);
    if (code == kBreakCode) return kDone;
    if (code != kDone && code != kContinueCode) return code;
    if (!InPlaceStep || !StepInPlace(ctx, step)) {
      code = Exec(ctx, step, scratch);
      if (code != kDone) return code;
    }
  }
}

// A counting loop: the condition compares a fixed-target user variable of
// list W with a constant (ConstantLimit) or another such variable, and the
// step adds or subtracts a real constant to the same variable. The counter
// is found once per round: after the body (which may move it), the step and
// the next test use the same place, since nothing runs between them.
// Whatever the fast route cannot do (a missing or non-real counter or limit)
// goes through the general statement and condition; with a step budget set
// (the fuzzer's bound) the whole loop takes the general route, which counts
// every statement.
template <int W, int32_t Op, bool ConstantLimit>
int ExecCountingFor(RExecContext& ctx, const RToken& node, RValue& result) {
  if (ScriptStepBudget >= 0) [[unlikely]] return ExecFor<false, false>(ctx, node, result);
  const RToken& condition = node.children[1];
  const RToken& counter = condition.children[0];
  const RToken& limit = condition.children[1];
  const RToken& step = node.children[2];
  const RToken& stepped = step.children[0];
  const RToken& body = node.children[3];
  // x - c is x + (-c) exactly, so one addition serves both steps.
  const double delta = step.index == 103 ? -step.children[1].value.real : step.children[1].value.real;
  RValue scratch;
  int code = node.children[0].exec(ctx, node.children[0], scratch);
  if (code != kDone) return code;
  RValue* v = ValueIn<W>(ctx, counter);
  for (;;) {
    bool holds = false;
    const RValue* l = ConstantLimit ? &limit.value : PeekUserVariable(ctx, limit);
    if (v != nullptr && v->kind == 0 && (ConstantLimit || (l != nullptr && l->kind == 0))) [[likely]] {
      holds = CompareReals<Op>(v->real, l->real);
    } else if (EvaluateCondition(ctx, condition, "Expression expected", holds) != kDone) {
      return kError;
    }
    if (!holds) return kDone;
    code = body.exec(ctx, body, result);
    if (code != kDone) [[unlikely]] {
      if (code == kBreakCode) return kDone;
      if (code != kContinueCode) return code;
    }
    v = ValueIn<W>(ctx, stepped);
    if (v != nullptr && v->kind == 0) [[likely]] {
      SetRealValue(*v, ExtendedSum(v->real, delta));
    } else {
      code = step.exec(ctx, step, scratch);
      if (code != kDone) return code;
      v = ValueIn<W>(ctx, counter);
    }
  }
}

int ExecRepeat(RExecContext& ctx, const RToken& node, RValue& result) {
  RValue count;
  if (Eval(ctx, node.children[0], count) != kDone) return kError;
  if (count.kind != 0) return Fail(ctx, node.children[0].position, "Repeat count must be a number");
  long double n = nearbyintl(static_cast<long double>(count.real));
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

int ExecWith(RExecContext& ctx, const RToken& node, RValue& result) {
  const RToken& target_node = node.children[0];
  const RToken& body = node.children[1];
  RValue t;
  if (Eval(ctx, target_node, t) != kDone) return kError;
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

int ExecSwitch(RExecContext& ctx, const RToken& node, RValue& result) {
  RValue v;
  if (Eval(ctx, node.children[0], v) != kDone) return kError;
  const int32_t count = node.child_count();
  int32_t start = -1;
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
  if (start < 0) return kDone;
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

int ExecuteProgram(RExecContext& ctx, const RToken& root, RValue& result) {
  if (root.kind == kNodeEmptyProgram) return kDone;
  if (root.kind == kNodeBlock) return ExecBlock(ctx, root, result);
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

// ---- the real-only path ----

int EvalThroughReal(RExecContext& ctx, const RToken& node, RValue& value) {
  double d = 0;
  if (node.real(ctx, node, d)) {
    SetRealValue(value, d);
    return kDone;
  }
  return node.general_eval(ctx, node, value);
}

bool RealConstant(RExecContext&, const RToken& node, double& out) {
  out = node.value.real;
  return true;
}

template <int W>
bool RealUserVariable(RExecContext& ctx, const RToken& node, double& out) {
  const RValue* p = ValueIn<W>(ctx, node);
  if (p == nullptr || p->kind != 0) return false;
  out = p->real;
  return true;
}

template <int N, int W>
bool RealLocalElement(RExecContext& ctx, const RToken& node, double& out) {
  const RValue* p = PeekLocalElement<N, W>(ctx, node);
  if (p == nullptr || p->kind != 0) return false;
  out = p->real;
  return true;
}

bool RealUserElement(RExecContext& ctx, const RToken& node, double& out) {
  const RValue* p = PeekOperand(ctx, node);
  if (p == nullptr || p->kind != 0) return false;
  out = p->real;
  return true;
}

// Operands of a real-only operator: a constant or a fixed-target variable
// read where they stand, anything else through its own real handler.
// A local variable, the usual loop counter, is a shape of its own.
enum ERealOperand { kRealCall, kRealConstant, kRealVariable, kRealLocal };

template <int S>
[[gnu::always_inline]] inline bool RealOperand(RExecContext& ctx, const RToken& node, double& out) {
  if constexpr (S == kRealConstant) {
    out = node.value.real;
    return true;
  } else if constexpr (S == kRealVariable || S == kRealLocal) {
    const RValue* p = S == kRealLocal ? ValueIn<kWhereLocal>(ctx, node)
                                      : PeekUserVariable(ctx, node);
    if (p == nullptr || p->kind != 0) return false;
    out = p->real;
    return true;
  } else {
    return node.real(ctx, node, out);
  }
}

template <int32_t Op, int L, int R>
bool RealBinary(RExecContext& ctx, const RToken& node, double& out) {
  double l = 0, r = 0;
  return RealOperand<L>(ctx, node.children[0], l) && RealOperand<R>(ctx, node.children[1], r) &&
         ApplyRealBinary<Op>(l, r, out);
}

template <int32_t Op>
bool RealUnary(RExecContext& ctx, const RToken& node, double& out) {
  double v = 0;
  if (!node.children[0].real(ctx, node.children[0], v)) return false;
  if constexpr (Op == kOpNot) out = v < 0.5 ? 1.0 : 0.0;
  else if constexpr (Op == kOpMinus) out = -v;
  else out = v;
  return true;
}

int RealOperandShape(const RToken& node) {
  if (node.kind == kNodeConstant) return kRealConstant;
  if (node.kind == kNodeFixedVariable && node.where == kWhereLocal) return kRealLocal;
  if (node.kind == kNodeFixedVariable && node.where >= 0) return kRealVariable;
  return kRealCall;
}

template <int32_t Op, int L>
TRealHandler RealBinaryRight(int r) {
  switch (r) {
    case kRealConstant: return RealBinary<Op, L, kRealConstant>;
    case kRealVariable: return RealBinary<Op, L, kRealVariable>;
    case kRealLocal: return RealBinary<Op, L, kRealLocal>;
    default: return RealBinary<Op, L, kRealCall>;
  }
}

template <int32_t Op>
TRealHandler RealBinaryFor(const RToken& node) {
  const int r = RealOperandShape(node.children[1]);
  switch (RealOperandShape(node.children[0])) {
    case kRealConstant: return RealBinaryRight<Op, kRealConstant>(r);
    case kRealVariable: return RealBinaryRight<Op, kRealVariable>(r);
    case kRealLocal: return RealBinaryRight<Op, kRealLocal>(r);
    default: return RealBinaryRight<Op, kRealCall>(r);
  }
}

// The real-only form of an operator whose operands have one; null when the
// operator has none (or its operands have none).
TRealHandler ChooseRealBinary(const RToken& node) {
  if (node.children[0].real == nullptr || node.children[1].real == nullptr) return nullptr;
  switch (node.index) {
    case kOpPlus: return RealBinaryFor<kOpPlus>(node);
    case kOpMinus: return RealBinaryFor<kOpMinus>(node);
    case kOpTimes: return RealBinaryFor<kOpTimes>(node);
    case kOpDivide: return RealBinaryFor<kOpDivide>(node);
    case kOpDiv: return RealBinaryFor<kOpDiv>(node);
    case kOpMod: return RealBinaryFor<kOpMod>(node);
    case kOpLess: return RealBinaryFor<kOpLess>(node);
    case kOpLessEqual: return RealBinaryFor<kOpLessEqual>(node);
    case kOpEqual: return RealBinaryFor<kOpEqual>(node);
    case kOpEqualSign: return RealBinaryFor<kOpEqualSign>(node);
    case kOpNotEqual: return RealBinaryFor<kOpNotEqual>(node);
    case kOpGreaterEqual: return RealBinaryFor<kOpGreaterEqual>(node);
    case kOpGreater: return RealBinaryFor<kOpGreater>(node);
    case kOpAnd: return RealBinaryFor<kOpAnd>(node);
    case kOpOr: return RealBinaryFor<kOpOr>(node);
    case kOpXor: return RealBinaryFor<kOpXor>(node);
    case kOpBitOr: return RealBinaryFor<kOpBitOr>(node);
    case kOpBitAnd: return RealBinaryFor<kOpBitAnd>(node);
    case kOpBitXor: return RealBinaryFor<kOpBitXor>(node);
    case kOpShiftLeft: return RealBinaryFor<kOpShiftLeft>(node);
    case kOpShiftRight: return RealBinaryFor<kOpShiftRight>(node);
    default: return nullptr;
  }
}

TRealHandler ChooseRealUnary(const RToken& node) {
  if (node.children[0].real == nullptr) return nullptr;
  switch (node.index) {
    case kOpNot: return RealUnary<kOpNot>;
    case kOpMinus: return RealUnary<kOpMinus>;
    case kOpPlus: return RealUnary<kOpPlus>;
    default: return nullptr;
  }
}

// Children are linked first, so their real handlers are known.
// The script argument slot a built-in variable named argument0..argument15
// reads (the same for self and other); -1 for any other variable.
int32_t ArgumentSlotOf(const RBuiltinVariable* builtin) {
  if (builtin == nullptr || builtin->getter == nullptr) return -1;
  const std::string& name = builtin->name;
  constexpr size_t kPrefix = 8;  // "argument"
  if (name.size() <= kPrefix || name.size() > kPrefix + 2 || name.compare(0, kPrefix, "argument") != 0) return -1;
  int32_t slot = 0;
  for (size_t i = kPrefix; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    slot = slot * 10 + (name[i] - '0');
  }
  if (name.size() == kPrefix + 2 && name[kPrefix] == '0') return -1;
  return slot < kScriptArgumentCount ? slot : -1;
}

// Reads of argument0..15 go straight to the argument array, as their
// getters do.
template <int N>
int EvalArgument(RExecContext&, const RToken&, RValue& value) {
  CopyValue(value, ScriptArguments[N]);
  return kDone;
}

template <int N>
bool RealArgument(RExecContext&, const RToken&, double& out) {
  const RValue& a = ScriptArguments[N];
  if (a.kind != 0) return false;
  out = a.real;
  return true;
}

template <int... N>
constexpr std::array<TNodeHandler, sizeof...(N)> ArgumentReads(std::integer_sequence<int, N...>) {
  return {EvalArgument<N>...};
}
template <int... N>
constexpr std::array<TRealHandler, sizeof...(N)> ArgumentRealReads(std::integer_sequence<int, N...>) {
  return {RealArgument<N>...};
}
constexpr auto kArgumentReads = ArgumentReads(std::make_integer_sequence<int, kScriptArgumentCount>{});
constexpr auto kArgumentRealReads = ArgumentRealReads(std::make_integer_sequence<int, kScriptArgumentCount>{});

template <int N>
struct RLocalElement {
  template <int W> struct Of { static constexpr TRealHandler handler = RealLocalElement<N, W>; };
};

template <template <int> class H>
TRealHandler ByWhereReal(int where) {
  switch (where) {
    case kWhereLocal: return H<kWhereLocal>::handler;
    case kWherePlain: return H<kWherePlain>::handler;
    case kWhereSelf: return H<kWhereSelf>::handler;
    case kWhereOther: return H<kWhereOther>::handler;
    default: return H<kWhereGlobal>::handler;
  }
}

TRealHandler ChooseReal(const RToken& node) {
  switch (node.kind) {
    case kNodeConstant: return node.value.kind == 0 ? RealConstant : nullptr;
    case kNodeFixedVariable:
      switch (node.where) {
        case kWhereLocal: return RealUserVariable<kWhereLocal>;
        case kWherePlain: return RealUserVariable<kWherePlain>;
        case kWhereSelf: return RealUserVariable<kWhereSelf>;
        case kWhereOther: return RealUserVariable<kWhereOther>;
        case kWhereGlobal: return RealUserVariable<kWhereGlobal>;
        default: {
          const int32_t slot = ArgumentSlotOf(node.builtin);
          return slot >= 0 ? kArgumentRealReads[static_cast<size_t>(slot)] : nullptr;
        }
      }
    case kNodeVariable:
      if (!node.peekable) return nullptr;
      if (!HasLocalIndex(node)) return RealUserElement;
      return node.child_count() == 2 ? ByWhereReal<RLocalElement<1>::template Of>(node.where)
                                     : ByWhereReal<RLocalElement<2>::template Of>(node.where);
    case kNodeBinary: return ChooseRealBinary(node);
    case kNodeUnary: return ChooseRealUnary(node);
    default: return nullptr;
  }
}

// ---- choosing the handlers ----

// Where a fixed-target user variable lives, or -1 when the generic route
// (built-in variables, instance ids, objects, all, noone) applies.
int WhereOf(const RToken& variable) {
  const bool user = variable.index >= kBuiltinVariableIdLimit;
  switch (variable.target) {
    case kTargetLocal: return kWhereLocal;
    case kTargetGlobal: return kWhereGlobal;
    case kTargetPlain: return user ? kWherePlain : -1;
    case kTargetSelf: return user ? kWhereSelf : -1;
    case kTargetOther: return user ? kWhereOther : -1;
    default: return -1;
  }
}

template <template <int> class H>
TNodeHandler ByWhere(int where) {
  switch (where) {
    case kWhereLocal: return H<kWhereLocal>::handler;
    case kWherePlain: return H<kWherePlain>::handler;
    case kWhereSelf: return H<kWhereSelf>::handler;
    case kWhereOther: return H<kWhereOther>::handler;
    case kWhereGlobal: return H<kWhereGlobal>::handler;
    default: return nullptr;
  }
}

template <int W> struct HRead { static constexpr TNodeHandler handler = EvalUserVariable<W>; };
template <int W> struct HReadElement1 { static constexpr TNodeHandler handler = EvalUserElement<W, 1>; };
template <int W> struct HReadElement2 { static constexpr TNodeHandler handler = EvalUserElement<W, 2>; };
template <int R>
struct HAssign {
  template <int W> struct Fixed { static constexpr TNodeHandler handler = ExecAssignUserVariable<W, R>; };
  template <int W> struct Element1 { static constexpr TNodeHandler handler = ExecAssignUserElement<W, 1, R>; };
  template <int W> struct Element2 { static constexpr TNodeHandler handler = ExecAssignUserElement<W, 2, R>; };
};

int OperandShape(const RToken& node) {
  if (node.kind == kNodeConstant) return kOperandConstant;
  if (node.peekable) return kOperandVariable;
  return node.real != nullptr ? kOperandReal : kOperandAny;
}

TNodeHandler ChooseFixedRead(RToken& node) {
  if (TNodeHandler h = ByWhere<HRead>(WhereOf(node))) return h;
  // A built-in variable of self or other: its entry is fixed once registered.
  const bool of_self = node.target == kTargetPlain || node.target == kTargetSelf;
  if ((of_self || node.target == kTargetOther) && node.index >= 0 && node.index < kBuiltinVariableIdLimit) {
    node.builtin = GetBuiltinVariable(node.index);
    const int32_t slot = ArgumentSlotOf(node.builtin);
    if (slot >= 0) return kArgumentReads[static_cast<size_t>(slot)];
    if (node.builtin != nullptr && node.builtin->getter != nullptr)
      return of_self ? EvalBuiltinVariable<false> : EvalBuiltinVariable<true>;
    node.builtin = nullptr;
  }
  return EvalVariable;
}

// A variable with indices and a constant target (set by LinkNode).
TNodeHandler ChooseElementRead(const RToken& node) {
  if (node.constant_target && node.child_count() == 2) {
    if (TNodeHandler h = ByWhere<HReadElement1>(WhereOf(node))) return h;
  }
  if (node.constant_target && node.child_count() == 3) {
    if (TNodeHandler h = ByWhere<HReadElement2>(WhereOf(node))) return h;
  }
  return EvalVariable;
}

template <int R>
TNodeHandler ChooseAssignmentFor(const RToken& variable) {
  if (variable.kind == kNodeFixedVariable) return ByWhere<HAssign<R>::template Fixed>(WhereOf(variable));
  if (variable.constant_target && variable.child_count() == 2)
    return ByWhere<HAssign<R>::template Element1>(WhereOf(variable));
  if (variable.constant_target && variable.child_count() == 3)
    return ByWhere<HAssign<R>::template Element2>(WhereOf(variable));
  return nullptr;
}

template <int32_t A, int R>
TNodeHandler LeanAssignmentFor(const RToken& variable) {
  const int where = WhereOf(variable);
  if (variable.kind == kNodeFixedVariable) return ByWhere<HLean<A, R>::template Fixed>(where);
  if (!variable.constant_target || !HasLocalIndex(variable)) return nullptr;
  // Elements: plain assignments and sums only.
  if constexpr (A == kAssignPlain || A == 102) {
    if (variable.child_count() == 2) return ByWhere<HLean<A, R>::template Element1>(where);
    return ByWhere<HLean<A, R>::template Element2>(where);
  }
  return nullptr;
}

template <int R>
TNodeHandler LeanAssignmentByCode(const RToken& node) {
  const RToken& variable = node.children[0];
  switch (node.index) {
    case kAssignPlain: return LeanAssignmentFor<kAssignPlain, R>(variable);
    case 102: return LeanAssignmentFor<102, R>(variable);
    case 103: return LeanAssignmentFor<103, R>(variable);
    case 104: return LeanAssignmentFor<104, R>(variable);
    case 105: return LeanAssignmentFor<105, R>(variable);
    default: return nullptr;
  }
}

// The lean route of an assignment whose right side is pure and may be a
// real; null for any other.
TNodeHandler ChooseLeanAssignment(const RToken& node, int shape) {
  const RToken& right = node.children[1];
  switch (shape) {
    case kOperandConstant: return right.value.kind == 0 ? LeanAssignmentByCode<kOperandConstant>(node) : nullptr;
    case kOperandVariable: return LeanAssignmentByCode<kOperandVariable>(node);
    case kOperandReal: return LeanAssignmentByCode<kOperandReal>(node);
    // An element read through its own real handler, which knows where the
    // array lives.
    case kOperandLocalElement1:
    case kOperandLocalElement2: return right.real != nullptr ? LeanAssignmentByCode<kOperandReal>(node) : nullptr;
    default: return nullptr;
  }
}

TNodeHandler ChooseAssignment(const RToken& node) {
  const RToken& variable = node.children[0];
  TNodeHandler h = nullptr;
  const RToken& right = node.children[1];
  int shape = OperandShape(right);
  if (right.peekable && HasLocalIndex(right))
    shape = right.child_count() == 2 ? kOperandLocalElement1 : kOperandLocalElement2;
  if (TNodeHandler lean = ChooseLeanAssignment(node, shape)) return lean;
  switch (shape) {
    case kOperandConstant: h = ChooseAssignmentFor<kOperandConstant>(variable); break;
    case kOperandVariable: h = ChooseAssignmentFor<kOperandVariable>(variable); break;
    case kOperandReal: h = ChooseAssignmentFor<kOperandReal>(variable); break;
    case kOperandLocalElement1: h = ChooseAssignmentFor<kOperandLocalElement1>(variable); break;
    case kOperandLocalElement2: h = ChooseAssignmentFor<kOperandLocalElement2>(variable); break;
    default: h = ChooseAssignmentFor<kOperandAny>(variable); break;
  }
  return h != nullptr ? h : ExecAssignment;
}

template <int32_t Op>
TNodeHandler BinaryFor(const RToken& node) {
  const int l = OperandShape(node.children[0]), r = OperandShape(node.children[1]);
  if (l == kOperandVariable && r == kOperandConstant) return EvalBinary<Op, kOperandVariable, kOperandConstant>;
  if (l == kOperandVariable && r == kOperandVariable) return EvalBinary<Op, kOperandVariable, kOperandVariable>;
  if (r == kOperandConstant) return EvalBinary<Op, kOperandAny, kOperandConstant>;
  if (r == kOperandVariable) return EvalBinary<Op, kOperandAny, kOperandVariable>;
  return EvalBinary<Op, kOperandAny, kOperandAny>;
}

TNodeHandler ChooseBinary(const RToken& node) {
  switch (node.index) {
    case kOpPlus: return BinaryFor<kOpPlus>(node);
    case kOpMinus: return BinaryFor<kOpMinus>(node);
    case kOpTimes: return BinaryFor<kOpTimes>(node);
    case kOpDivide: return BinaryFor<kOpDivide>(node);
    case kOpDiv: return BinaryFor<kOpDiv>(node);
    case kOpMod: return BinaryFor<kOpMod>(node);
    case kOpLess: return BinaryFor<kOpLess>(node);
    case kOpLessEqual: return BinaryFor<kOpLessEqual>(node);
    case kOpEqual: return BinaryFor<kOpEqual>(node);
    case kOpEqualSign: return BinaryFor<kOpEqualSign>(node);
    case kOpNotEqual: return BinaryFor<kOpNotEqual>(node);
    case kOpGreaterEqual: return BinaryFor<kOpGreaterEqual>(node);
    case kOpGreater: return BinaryFor<kOpGreater>(node);
    case kOpAnd: return BinaryFor<kOpAnd>(node);
    case kOpOr: return BinaryFor<kOpOr>(node);
    case kOpXor: return BinaryFor<kOpXor>(node);
    case kOpBitOr: return BinaryFor<kOpBitOr>(node);
    case kOpBitAnd: return BinaryFor<kOpBitAnd>(node);
    case kOpBitXor: return BinaryFor<kOpBitXor>(node);
    case kOpShiftLeft: return BinaryFor<kOpShiftLeft>(node);
    case kOpShiftRight: return BinaryFor<kOpShiftRight>(node);
    default: return EvalBinaryOther;
  }
}

bool IsComparison(int32_t op) { return op == kOpEqualSign || (op >= kOpLess && op <= kOpGreater); }

// Children are linked before their parent, so their where fields are set.
template <int32_t Op, bool C>
TNodeHandler CountingForOp(int where) {
  switch (where) {
    case kWhereLocal: return ExecCountingFor<kWhereLocal, Op, C>;
    case kWherePlain: return ExecCountingFor<kWherePlain, Op, C>;
    case kWhereSelf: return ExecCountingFor<kWhereSelf, Op, C>;
    case kWhereOther: return ExecCountingFor<kWhereOther, Op, C>;
    case kWhereGlobal: return ExecCountingFor<kWhereGlobal, Op, C>;
    default: return nullptr;
  }
}

template <int32_t Op>
TNodeHandler CountingForOp(int where, bool constant_limit) {
  return constant_limit ? CountingForOp<Op, true>(where) : CountingForOp<Op, false>(where);
}

// The counting loop for `v cmp limit` and `v += c` or `v -= c` on the same
// fixed-target user variable; null for any other shape.
TNodeHandler ChooseCountingFor(const RToken& node) {
  const RToken& condition = node.children[1];
  const RToken& step = node.children[2];
  if (condition.kind != kNodeBinary || !IsComparison(condition.index)) return nullptr;
  const RToken& counter = condition.children[0];
  const RToken& limit = condition.children[1];
  if (counter.kind != kNodeFixedVariable || counter.where < 0) return nullptr;
  const bool limit_ok = (limit.kind == kNodeConstant && limit.value.kind == 0) ||
                        (limit.kind == kNodeFixedVariable && limit.where >= 0);
  if (!limit_ok) return nullptr;
  if (step.kind != kNodeAssign || (step.index != 102 && step.index != 103)) return nullptr;
  const RToken& stepped = step.children[0];
  const RToken& amount = step.children[1];
  if (stepped.kind != kNodeFixedVariable || stepped.index != counter.index || stepped.target != counter.target ||
      stepped.where != counter.where || amount.kind != kNodeConstant || amount.value.kind != 0)
    return nullptr;
  switch (condition.index) {
    case kOpLess: return CountingForOp<kOpLess>(counter.where, limit.kind == kNodeConstant);
    case kOpLessEqual: return CountingForOp<kOpLessEqual>(counter.where, limit.kind == kNodeConstant);
    case kOpEqual: return CountingForOp<kOpEqual>(counter.where, limit.kind == kNodeConstant);
    case kOpEqualSign: return CountingForOp<kOpEqualSign>(counter.where, limit.kind == kNodeConstant);
    case kOpNotEqual: return CountingForOp<kOpNotEqual>(counter.where, limit.kind == kNodeConstant);
    case kOpGreaterEqual: return CountingForOp<kOpGreaterEqual>(counter.where, limit.kind == kNodeConstant);
    case kOpGreater: return CountingForOp<kOpGreater>(counter.where, limit.kind == kNodeConstant);
    default: return nullptr;
  }
}

TNodeHandler ChooseFor(const RToken& node) {
  if (TNodeHandler h = ChooseCountingFor(node)) return h;
  const RToken& condition = node.children[1];
  const RToken& step = node.children[2];
  const bool test = condition.kind == kNodeBinary && IsComparison(condition.index) &&
                    condition.children[0].peekable &&
                    (condition.children[1].kind == kNodeConstant || condition.children[1].peekable);
  const bool in_place_step = step.kind == kNodeAssign && (step.index == 102 || step.index == 103) &&
                             step.children[0].peekable && step.children[1].kind == kNodeConstant;
  if (test && in_place_step) return ExecFor<true, true>;
  if (test) return ExecFor<true, false>;
  if (in_place_step) return ExecFor<false, true>;
  return ExecFor<false, false>;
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

void LinkNode(RToken& node, std::vector<int32_t>& local_ids) {
  for (RToken& child : node.children) LinkNode(child, local_ids);
  node.eval = EvalNotExpression;
  node.exec = ExecNotStatement;
  node.builtin = nullptr;
  node.function = nullptr;
  node.constant_target = false;
  node.where = -1;
  node.peekable = false;
  node.real = nullptr;
  node.general_eval = nullptr;
  switch (node.kind) {
    case kNodeConstant: node.eval = EvalConstant; break;
    case kNodeCall:
      node.eval = node.exec = RunCall;
      if (node.index >= 0 && node.index < kScriptFunctionIdBase) {
        const RBuiltinFunction* function = GetBuiltinFunction(node.index);
        if (function != nullptr) node.function = function->handler;
      }
      break;
    case kNodeVariable:
      if (!node.children.empty() && node.children[0].kind == kNodeConstant && node.children[0].value.kind == 0) {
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

}  // namespace

void LinkCodeTree(RToken& root, std::vector<int32_t>& local_ids) {
  local_ids.clear();
  LinkNode(root, local_ids);
}

namespace {

bool ExecuteCodeInside(CInstance* self, CInstance* other, const CCode* code, RValue& result) {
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
  if (!code->local_ids().empty()) ctx.locals.Reserve(code->local_ids());
  if (StackExhausted()) return Fail(ctx, 0, "Recursion too deep.") == kDone;
  int status = code->kind() == kCodeExpression ? Eval(ctx, code->root(), result)
                                               : ExecuteProgram(ctx, code->root(), result);
  return status != kError;
}

}  // namespace

bool ExecuteCode(CInstance* self, CInstance* other, const CCode* code, RValue& result) {
  // Entered from and returning to code outside the interpreter.
  ++ScriptArgumentsEpoch;
  const bool ok = ExecuteCodeInside(self, other, code, result);
  ++ScriptArgumentsEpoch;
  return ok;
}

bool TryExecuteScriptBody(CInstance* self, CInstance* other, const CCode* code, RValue& result) {
  if (ExecuteCodeInside(self, other, code, result)) return true;
  result.SetString("ERROR");
  return false;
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
