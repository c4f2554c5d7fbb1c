// The parts of the interpreter that its files share: the context of one
// execution, statement result codes, the shapes handlers are chosen by, the
// in-place reads of variables and elements, and the choosers each file
// offers to LinkCodeTree.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

#include "base/rounding.h"
#include "script/interpreter.h"
#include "script/script_instance.h"
#include "script/value.h"
#include "script/operators.h"
#include "script/variable_list.h"
#include "script/variables.h"

// One execution of a code: self, other, the code for error texts and the
// locals (a slot set aside for each local the code names, see
// LinkCodeTree). The locals list belongs to the execution's nesting level
// and is reused by every execution at that level.
struct RExecContext {
  CInstance* self;
  CInstance* other;
  const CCode* code;
  CVariableList& locals;
};

namespace interp {

// Statement result codes.
constexpr int kDone = 0;
constexpr int kError = -1;
constexpr int kExitCode = -2;
constexpr int kBreakCode = -3;
constexpr int kContinueCode = -4;

constexpr int32_t kAssignPlain = 101;

// Shapes of an operand: anything (evaluated into a value), a peekable user
// variable or element (read in place) or a constant (used where it stands).
// A subtree with a real-only form (see TRealHandler) is a fourth shape.
// A peekable element whose one or two indices are local variables (a[i]
// in a loop over a local counter) is a fifth or sixth: its indices are read
// straight from the locals.
enum EOperand { kOperandAny, kOperandVariable, kOperandConstant, kOperandReal, kOperandLocalElement1, kOperandLocalElement2 };

// Records the error text at the position; gives kError.
int Fail(const RExecContext& ctx, int32_t position, const std::string& message);

inline bool IsTrue(const RValue& v) { return v.real >= 0.5; }

// Makes a value the real r (the unused string emptied, as a fresh value has).
[[gnu::always_inline]] inline void SetRealValue(RValue& v, double r) { v.SetReal(r); }

// A real rounded to an int32 target (halves to even); out of range names nothing.
inline int32_t RoundTarget(double r) { return RoundToInt32OrMin(r); }

[[gnu::always_inline]] inline int Eval(RExecContext& ctx, const RToken& node, RValue& value) { return node.eval(ctx, node, value); }

// Runs a statement: the step budget (the fuzzer's bound) first.
[[gnu::always_inline]] inline int Exec(RExecContext& ctx, const RToken& node, RValue& result) {
  if (g_script.step_budget >= 0) [[unlikely]] {
    if (g_script.step_budget == 0) return Fail(ctx, node.position, "Step budget exhausted.");
    --g_script.step_budget;
  }
  return node.exec(ctx, node, result);
}

// ---- variables ----

// Where a user variable with a fixed target and no index lives.
enum EWhere { kWhereLocal, kWherePlain, kWhereSelf, kWhereOther, kWhereGlobal };

template <int W>
[[gnu::always_inline]] inline CVariableList& ListOf(RExecContext& ctx, int32_t id) {
  if constexpr (W == kWhereLocal) return ctx.locals;
  else if constexpr (W == kWherePlain) return IsGlobalVariable(id) ? GlobalVariables() : VariablesOf(ctx.self);
  else if constexpr (W == kWhereSelf) return VariablesOf(ctx.self);
  else if constexpr (W == kWhereOther) return VariablesOf(ctx.other);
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
    case kWherePlain: return IsGlobalVariable(node.index) ? GlobalVariables() : VariablesOf(ctx.self);
    case kWhereSelf: return VariablesOf(ctx.self);
    case kWhereOther: return VariablesOf(ctx.other);
    default: return GlobalVariables();
  }
}

// A whole number in range is its own rounding.
[[gnu::always_inline]] inline bool IsPlainIndex(const RValue* v) {
  return v != nullptr && v->IsReal() && v->real >= 0 && v->real < kArrayRowSize &&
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
inline bool IsLocalIndexNode(const RToken& index) { return index.kind == kNodeFixedVariable && index.where == kWhereLocal; }
inline bool HasLocalIndex(const RToken& node) {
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

// An index computed by a real-only subtree, rounded as an index is (halves
// to even); false when it is out of range (the general route reports it).
[[gnu::always_inline]] inline bool RealIndex(RExecContext& ctx, const RToken& node, int32_t& index) {
  double d = 0;
  if (!node.real(ctx, node, d)) return false;
  if (d >= 0 && d < kArrayRowSize && d == static_cast<double>(static_cast<int32_t>(d))) {
    index = static_cast<int32_t>(d);
    return true;
  }
  const long double rounded = nearbyintl(static_cast<long double>(d));
  if (!(rounded >= 0) || rounded >= kArrayRowSize) return false;
  index = static_cast<int32_t>(rounded);
  return true;
}

// A constant whole divisor other than 0 and -1 (see ModuloByWhole).
inline bool IsWholeDivisor(const RToken& node) {
  if (node.kind != kNodeConstant || !node.value.IsReal()) return false;
  const double r = node.value.real;
  return IsSmallInteger(r) && r != 0 && r != -1;
}

// l mod r for such a divisor r: RealModulo with the divisor's test settled
// in advance and the remainder of a whole l taken in 32 bits, which cannot
// overflow for such an r; a zero remainder comes out as +0 either way.
[[gnu::always_inline]] inline double ModuloByWhole(double l, double r) {
  if (IsSmallInteger(l)) [[likely]] return static_cast<double>(static_cast<int32_t>(l) % static_cast<int32_t>(r));
  return RealModulo(l, r);
}

inline int32_t CompoundOperator(int32_t assignment) {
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

// Where a fixed-target user variable lives, or -1 when the generic route
// (built-in variables, instance ids, objects, all, noone) applies.
inline int WhereOf(const RToken& variable) {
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

// The handler H<W>::handler for the list a variable lives in (see WhereOf);
// null for -1.
template <template <int> class H>
auto ByWhere(int where) -> std::remove_const_t<decltype(H<kWhereLocal>::handler)> {
  switch (where) {
    case kWhereLocal: return H<kWhereLocal>::handler;
    case kWherePlain: return H<kWherePlain>::handler;
    case kWhereSelf: return H<kWhereSelf>::handler;
    case kWhereOther: return H<kWhereOther>::handler;
    case kWhereGlobal: return H<kWhereGlobal>::handler;
    default: return nullptr;
  }
}

inline int OperandShape(const RToken& node) {
  if (node.kind == kNodeConstant) return kOperandConstant;
  if (node.peekable) return kOperandVariable;
  return node.real != nullptr ? kOperandReal : kOperandAny;
}

// A condition: a real, true at 0.5 or more; a string is an error with the
// message.
int EvaluateCondition(RExecContext& ctx, const RToken& node, const char* message, bool& holds);

// A repeat statement's count, rounded to a whole number (halves to even);
// kError after reporting one that is no number.
int EvaluateRepeatCount(RExecContext& ctx, const RToken& node, double& count);
// Where a switch statement's run starts: the child index of the first case
// whose value matches or the first default, whichever comes first (the
// case values evaluated in order up to it); -1 for none.
int SelectSwitchStart(RExecContext& ctx, const RToken& node, int32_t& start);

// A with statement's run over its instances: whom it runs for (many: all
// or an object's instances, counted when it starts; else at most one), the
// next place to look and the self and other to restore after each round.
struct RWithRun {
  CInstance* self = nullptr;
  CInstance* other = nullptr;
  int32_t target = 0, next = 0, count = 0;
  bool many = false;
};
// Evaluates a with statement's target; kError after reporting a bad one.
int BeginWith(RExecContext& ctx, const RToken& node, RWithRun& run);
// The next instance its body runs for (instances destroyed meanwhile
// skipped); null when none is left.
CInstance* NextWithInstance(RWithRun& run);

// A script call (node) from compiled code, its arguments the reals in the
// registers r[args[k]]: run as the tree's call runs, its value in result;
// kDone or kError.
int RunScriptCallOnReals(RExecContext& ctx, const RToken& node, const double* r, const uint16_t* args,
                         RValue& result);
// Gives the script call node the value in place of making the call the next
// time the tree evaluates it (value is moved from), and its failure when it
// failed (the error already recorded): compiled code made the call and hands
// the rest of the statement to the tree.
void InjectCallValue(const RToken& node, RValue& value, bool failed);
// Forgets a value InjectCallValue gave that no evaluation took.
void DropInjectedCall();

// The handler of a for loop (interpreter_loops.cpp).
TNodeHandler ChooseFor(const RToken& node);

// The choosers of the variable routes (interpreter_variables.cpp).
TNodeHandler ChooseFixedRead(RToken& node);
TNodeHandler ChooseElementRead(const RToken& node);
TNodeHandler ChooseAssignment(const RToken& node);
// The script argument slot a built-in variable named argument0..argument15
// reads (the same for self and other); -1 for any other variable.
int32_t ArgumentSlotOf(const RBuiltinVariable* builtin);
// The real-only read of a built-in variable of self or other (its getter is
// a plain read); null for any other node.
TRealHandler ChooseBuiltinReal(const RToken& node);

// The operators (interpreter_operators.cpp).
int EvalConstant(RExecContext& ctx, const RToken& node, RValue& value);
int EvalUnary(RExecContext& ctx, const RToken& node, RValue& value);
TNodeHandler ChooseBinary(const RToken& node);

// The real-only path (interpreter_real.cpp). Children are linked first, so
// their real handlers are known when a parent's is chosen.
TRealHandler ChooseReal(const RToken& node);
// Evaluates a node through its real handler, else its general one.
int EvalThroughReal(RExecContext& ctx, const RToken& node, RValue& value);

}  // namespace interp
