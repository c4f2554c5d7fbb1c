// The variable routes of the interpreter: reads of variables and elements
// (user, built-in, script arguments), assignments (the general route and
// the lean ones that store a real into a real in place) and their choosers.
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "script/error_report.h"
#include "script/interpreter_shared.h"
#include "script/variable_names.h"

namespace interp {
namespace {

int EvaluateIndex(RExecContext& ctx, const RToken& node, int32_t& index) {
  RValue v;
  if (Eval(ctx, node, v) != kDone) return kError;
  if (!v.IsReal()) return Fail(ctx, node.position, "Wrong type of array index");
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
    if (!t.IsReal()) return Fail(ctx, target_node.position, "Wrong type of variable index");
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

bool StoreByTarget(RExecContext& ctx, const RToken& node, int32_t target, int32_t index, const RValue& value) {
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

bool StoreVariable(RExecContext& ctx, const RToken& node, int32_t target, int32_t index, const RValue& value) {
  if (node.index >= kBuiltinVariableIdLimit) return StoreByTarget(ctx, node, target, index, value);
  // A built-in variable's setter is outside code (it may write the script
  // arguments), and what it reports (room_speed = 0) happened here.
  ++g_script.arguments_epoch;
  const CBuiltinCallScope call(ctx.code, node.position);
  return StoreByTarget(ctx, node, target, index, value);
}

// A store refused: the variable named, at the assignment.
[[gnu::cold, gnu::noinline]] int FailAssignment(RExecContext& ctx, const RToken& node, const RToken& variable) {
  return Fail(ctx, node.position, "Cannot assign to the variable " + GetVariableName(variable.index));
}

// A variable that was not found: the real 0 when uninitialised variables
// count as 0, else the error at the position.
int Missing(RExecContext& ctx, const RToken& node, int32_t index, RValue& value, int32_t position) {
  if (UninitialisedVariablesAreZero()) {
    value.SetReal(0.0);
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

// A built-in variable of self or other read as a real; false, with nothing
// changed, when it holds none (the general read then reports or converts).
template <bool OfOther>
bool RealBuiltinVariable(RExecContext& ctx, const RToken& node, double& out) {
  RValue value;
  if (!node.builtin->getter(OfOther ? ctx.other : ctx.self, 0, value) || !value.IsReal()) return false;
  out = value.real;
  return true;
}

// The value assigned becomes the result slot.
[[gnu::always_inline]] inline void TakeAssignedValue(RValue& result, RValue& value) {
  if (value.IsReal()) SetRealValue(result, value.real);
  else result = std::move(value);
}
[[gnu::always_inline]] inline void TakeAssignedValue(RValue& result, const RValue& value) { CopyValue(result, value); }

// Stores the result slot; a refused store is an error at the assignment.
int StoreAssigned(RExecContext& ctx, const RToken& node, const RToken& variable, int32_t target, int32_t index,
                  const RValue& result) {
  if (!StoreVariable(ctx, variable, target, index, result)) return FailAssignment(ctx, node, variable);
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

// `s += t` on a stored string: appended where it is, so a loop of appends
// is linear. The result slot lets go of the text first (it holds it after
// the last append), so the stored value is its only holder and grows in
// place; then it shares the new text.
int AppendInPlace(RExecContext& ctx, const RToken& node, RValue& current, const RValue& value, RValue& result) {
  if (!FitsStringLength(current.Str().size(), value.Str().size()))
    return Fail(ctx, node.position, "String too long.");
  if (&value != &result) result.SetReal(0.0);
  current.Append(value.Str());
  result = current;
  return kDone;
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
  if (current != nullptr && current->IsReal() && value.IsReal() &&
      ApplyCompoundReal(node.index, current->real, value.real, out)) {
    SetRealValue(*current, out);
    SetRealValue(result, out);
    return kDone;
  }
  if (current != nullptr && node.index == 102 && current->IsString() && value.IsString())
    return AppendInPlace(ctx, node, *current, value, result);
  return FinishCompound(ctx, node, variable, variable.target, index, value, result);
}

// The most pieces `v = v + e1 + e2 ...` appends in place.
constexpr int kMaxAppendedPieces = 8;
using TAppendedPieces = std::array<const RToken*, kMaxAppendedPieces>;

// The pieces of `v = v + e1 + e2 ...` (the sums nest to the left, v
// innermost) for a user variable v with a fixed target and no index, first
// to last; 0 when the assignment has another shape.
int PiecesAppendedToItself(const RToken& node, TAppendedPieces& pieces) {
  const RToken& variable = node.children[0];
  if (node.index != kAssignPlain) return 0;
  const RToken* at = &node.children[1];
  int count = 0;
  while (at->kind == kNodeBinary && at->index == kOpPlus) {
    if (count == kMaxAppendedPieces) return 0;
    pieces[size_t(count++)] = &at->children[1];
    at = &at->children[0];
  }
  if (count == 0 || at->kind != kNodeFixedVariable || at->index != variable.index || at->target != variable.target)
    return 0;
  std::reverse(pieces.begin(), pieces.begin() + count);
  return count;
}

// The sum of `v = v + e1 + e2 ...` from piece `from` on, as the operators
// compute it: `sum` holds v and the pieces before it, whose values are
// given, as is the value of piece `from`; the later pieces are evaluated
// in turn. Then the sum is stored.
template <int W>
int FinishSumWithItself(RExecContext& ctx, const RToken& node, const TAppendedPieces& pieces, int count, int from,
                        RValue& sum, std::array<RValue, kMaxAppendedPieces>& values, RValue& result) {
  for (int i = 0; i < from; ++i) sum.Append(values[size_t(i)].Str());
  for (int i = from; i < count; ++i) {
    if (i > from && Eval(ctx, *pieces[size_t(i)], values[size_t(i)]) != kDone) return kError;
    if (!ApplyBinaryOperatorFast(ctx.code, pieces[size_t(i)]->position, kOpPlus, sum, values[size_t(i)]))
      return kError;
  }
  return AssignInList<W>(ctx, node, node.children[0], 0, 0, sum, result);
}

// `v = v + e1 + e2 ...` with v a string: the operands evaluated as the
// operators do (v read first, then each piece in turn, each sum checked
// before the next piece runs). When every piece is a string and v still
// holds the text that was read, the pieces are appended to v where it
// stands, as `v += e` does: the copy read and the result slot let go of the
// text first, so a text held by v alone grows in place and a loop of such
// appends is linear. A text anything else holds is copied first, as any
// change of a shared text is. Anything else (v not a string, a piece that
// is not one or would make the text too long) takes the operators' own
// route.
template <int W>
int AppendToItself(RExecContext& ctx, const RToken& node, const TAppendedPieces& pieces, int count,
                   RValue& result) {
  const RToken& variable = node.children[0];
  const RValue* stored = ValueIn<W>(ctx, variable);
  if (stored == nullptr || !stored->IsString()) {
    RValue value;
    if (Eval(ctx, node.children[1], value) != kDone) return kError;
    return AssignInList<W>(ctx, node, variable, 0, 0, value, result);
  }
  RValue left = *stored;
  std::array<RValue, kMaxAppendedPieces> values;
  size_t length = left.Str().size();
  for (int i = 0; i < count; ++i) {
    RValue& value = values[size_t(i)];
    if (Eval(ctx, *pieces[size_t(i)], value) != kDone) return kError;
    if (!value.IsString() || !FitsStringLength(length, value.Str().size()))
      return FinishSumWithItself<W>(ctx, node, pieces, count, i, left, values, result);
    length += value.Str().size();
  }
  RValue* current = ValueIn<W>(ctx, variable);
  if (current == nullptr || !current->IsString() || !current->SharesTextWith(left))
    return FinishSumWithItself<W>(ctx, node, pieces, count, count, left, values, result);
  const double real = left.real;
  left.SetReal(0.0);
  if (&result != current && result.SharesTextWith(*current)) result.SetReal(0.0);
  std::string& text = current->MutableStr();
  for (int i = 0; i < count; ++i) text.append(values[size_t(i)].Str());
  current->real = real;
  CopyValue(result, *current);
  return kDone;
}

// An assignment to a user variable with a fixed target and no index. Such a
// target has nothing to evaluate, so the right side comes first; the variable
// is located after it, since the right side may add variables to the list.
template <int W, int R>
int ExecAssignUserVariable(RExecContext& ctx, const RToken& node, RValue& result) {
  const RToken& variable = node.children[0];
  const RToken& right = node.children[1];
  if constexpr (R == kOperandAny || R == kOperandReal) {
    TAppendedPieces pieces;
    if (const int count = PiecesAppendedToItself(node, pieces))
      return AppendToItself<W>(ctx, node, pieces, count, result);
  }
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
      if (right.real(ctx, right, d)) {
        RValue value(d);
        return AssignInList<W>(ctx, node, variable, 0, 0, value, result);
      }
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
      if (right.real(ctx, right, d)) {
        RValue value(d);
        return AssignInList<W>(ctx, node, variable, row, column, value, result);
      }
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
  if (p == nullptr || !p->IsReal()) return false;
  d = p->real;
  return true;
}

// Stores d by the assignment code A into an existing real value; false,
// with nothing changed, when the value is missing or not a real or the
// operator would fail.
template <int32_t A>
[[gnu::always_inline]] inline bool StoreRealInPlace(RValue* current, double d, RValue& result) {
  if (current == nullptr || !current->IsReal()) return false;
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

// A real into a built-in variable of self or other that can be set: its
// current value read through the getter for a compound operator, then the
// setter, as the general route does (the right side first, a refused store
// an error at the assignment). Anything else takes the general route.
template <bool OfOther, int32_t A, int R>
int ExecAssignRealToBuiltin(RExecContext& ctx, const RToken& node, RValue& result) {
  const RBuiltinVariable& builtin = *node.children[0].builtin;
  CInstance* instance = OfOther ? ctx.other : ctx.self;
  double out;
  if (RightReal<R>(ctx, node.children[1], out)) [[likely]] {
    bool ready = true;
    if constexpr (A != kAssignPlain) {
      RValue current;
      ready = builtin.getter(instance, 0, current) && current.IsReal() &&
              ApplyRealBinary<CompoundOperatorOf(A)>(current.real, out, out);
    }
    if (ready) [[likely]] {
      ++g_script.arguments_epoch;
      SetRealValue(result, out);
      bool stored;
      {
        const CBuiltinCallScope call(ctx.code, node.children[0].position);
        stored = builtin.setter(instance, 0, result);
      }
      if (stored) return kDone;
      return FailAssignment(ctx, node, node.children[0]);
    }
  }
  return ExecAssignment(ctx, node, result);
}

template <bool OfOther, int32_t A>
TNodeHandler LeanBuiltinAssignmentFor(int shape) {
  switch (shape) {
    case kOperandConstant: return ExecAssignRealToBuiltin<OfOther, A, kOperandConstant>;
    case kOperandVariable: return ExecAssignRealToBuiltin<OfOther, A, kOperandVariable>;
    default: return ExecAssignRealToBuiltin<OfOther, A, kOperandReal>;
  }
}

template <bool OfOther>
TNodeHandler LeanBuiltinAssignmentByCode(int32_t code, int shape) {
  switch (code) {
    case kAssignPlain: return LeanBuiltinAssignmentFor<OfOther, kAssignPlain>(shape);
    case 102: return LeanBuiltinAssignmentFor<OfOther, 102>(shape);
    case 103: return LeanBuiltinAssignmentFor<OfOther, 103>(shape);
    case 104: return LeanBuiltinAssignmentFor<OfOther, 104>(shape);
    case 105: return LeanBuiltinAssignmentFor<OfOther, 105>(shape);
    default: return nullptr;
  }
}

// The lean route of an assignment of a right side that may be a real (a
// real constant, a variable read in place or a real-only subtree) to a
// settable built-in variable of self or other; null for any other.
TNodeHandler ChooseLeanBuiltinAssignment(const RToken& node, int shape) {
  const RToken& variable = node.children[0];
  const RBuiltinVariable* builtin = variable.builtin;
  if (variable.kind != kNodeFixedVariable || builtin == nullptr || variable.argument >= 0 ||
      builtin->getter == nullptr || builtin->setter == nullptr || !builtin->settable)
    return nullptr;
  const RToken& right = node.children[1];
  if (shape == kOperandConstant && !right.value.IsReal()) return nullptr;
  if (shape != kOperandConstant && shape != kOperandVariable && right.real == nullptr) return nullptr;
  if (shape != kOperandConstant && shape != kOperandVariable) shape = kOperandReal;
  return variable.target == kTargetOther ? LeanBuiltinAssignmentByCode<true>(node.index, shape)
                                         : LeanBuiltinAssignmentByCode<false>(node.index, shape);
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

// Reads of argument0..15 go straight to the argument array, as their
// getters do.
template <int N>
int EvalArgument(RExecContext&, const RToken&, RValue& value) {
  CopyValue(value, g_script.arguments[N]);
  return kDone;
}

template <int... N>
constexpr std::array<TNodeHandler, sizeof...(N)> ArgumentReads(std::integer_sequence<int, N...>) {
  return {EvalArgument<N>...};
}
constexpr auto kArgumentReads = ArgumentReads(std::make_integer_sequence<int, kScriptArgumentCount>{});

template <int W> struct HRead { static constexpr TNodeHandler handler = EvalUserVariable<W>; };
template <int W> struct HReadElement1 { static constexpr TNodeHandler handler = EvalUserElement<W, 1>; };
template <int W> struct HReadElement2 { static constexpr TNodeHandler handler = EvalUserElement<W, 2>; };
template <int R>
struct HAssign {
  template <int W> struct Fixed { static constexpr TNodeHandler handler = ExecAssignUserVariable<W, R>; };
  template <int W> struct Element1 { static constexpr TNodeHandler handler = ExecAssignUserElement<W, 1, R>; };
  template <int W> struct Element2 { static constexpr TNodeHandler handler = ExecAssignUserElement<W, 2, R>; };
};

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
    case kOperandConstant: return right.value.IsReal() ? LeanAssignmentByCode<kOperandConstant>(node) : nullptr;
    case kOperandVariable: return LeanAssignmentByCode<kOperandVariable>(node);
    case kOperandReal: return LeanAssignmentByCode<kOperandReal>(node);
    // An element read through its own real handler, which knows where the
    // array lives.
    case kOperandLocalElement1:
    case kOperandLocalElement2: return right.real != nullptr ? LeanAssignmentByCode<kOperandReal>(node) : nullptr;
    default: return nullptr;
  }
}

}  // namespace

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

TNodeHandler ChooseFixedRead(RToken& node) {
  if (TNodeHandler h = ByWhere<HRead>(WhereOf(node))) return h;
  // A built-in variable of self or other: its entry is fixed once registered.
  const bool of_self = node.target == kTargetPlain || node.target == kTargetSelf;
  if ((of_self || node.target == kTargetOther) && node.index >= 0 && node.index < kBuiltinVariableIdLimit) {
    node.builtin = GetBuiltinVariable(node.index);
    const int32_t slot = ArgumentSlotOf(node.builtin);
    if (slot >= 0) {
      node.argument = slot;
      return kArgumentReads[static_cast<size_t>(slot)];
    }
    if (node.builtin != nullptr && node.builtin->getter != nullptr)
      return of_self ? EvalBuiltinVariable<false> : EvalBuiltinVariable<true>;
    node.builtin = nullptr;
  }
  return EvalVariable;
}

TRealHandler ChooseBuiltinReal(const RToken& node) {
  if (node.kind != kNodeFixedVariable || node.builtin == nullptr || node.builtin->getter == nullptr ||
      node.argument >= 0)
    return nullptr;
  return node.target == kTargetOther ? RealBuiltinVariable<true> : RealBuiltinVariable<false>;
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

TNodeHandler ChooseAssignment(const RToken& node) {
  const RToken& variable = node.children[0];
  TNodeHandler h = nullptr;
  const RToken& right = node.children[1];
  int shape = OperandShape(right);
  if (right.peekable && HasLocalIndex(right))
    shape = right.child_count() == 2 ? kOperandLocalElement1 : kOperandLocalElement2;
  if (TNodeHandler lean = ChooseLeanAssignment(node, shape)) return lean;
  if (TNodeHandler lean = ChooseLeanBuiltinAssignment(node, shape)) return lean;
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

}  // namespace interp
