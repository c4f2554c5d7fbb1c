// The real-only path of the interpreter: subtrees that run no code and
// yield a real when their variables hold reals are computed straight into
// a double; anything else falls back to the general handlers.
#include <array>
#include <utility>

#include "script/interpreter_shared.h"

namespace interp {
namespace {

bool RealConstant(RExecContext&, const RToken& node, double& out) {
  out = node.value.real;
  return true;
}

template <int W>
bool RealUserVariable(RExecContext& ctx, const RToken& node, double& out) {
  const RValue* p = ValueIn<W>(ctx, node);
  if (p == nullptr || !p->IsReal()) return false;
  out = p->real;
  return true;
}

template <int N, int W>
bool RealLocalElement(RExecContext& ctx, const RToken& node, double& out) {
  const RValue* p = PeekLocalElement<N, W>(ctx, node);
  if (p == nullptr || !p->IsReal()) return false;
  out = p->real;
  return true;
}

bool RealUserElement(RExecContext& ctx, const RToken& node, double& out) {
  const RValue* p = PeekOperand(ctx, node);
  if (p == nullptr || !p->IsReal()) return false;
  out = p->real;
  return true;
}

// An element of a user variable with a constant target whose one or two
// indices are real-only subtrees (a[i mod n], b[i + 1, j]): the indices
// computed straight into integers, the element read in place.
template <int N, int W>
bool RealComputedElement(RExecContext& ctx, const RToken& node, double& out) {
  int32_t row = 0, column = 0;
  if (!RealIndex(ctx, node.children[1], column)) return false;
  if constexpr (N == 2) {
    row = column;
    if (!RealIndex(ctx, node.children[2], column)) return false;
  }
  const RValue* p = ElementIn<W>(ctx, node, row, column);
  if (p == nullptr || !p->IsReal()) return false;
  out = p->real;
  return true;
}

// Whether an element's indices all have real-only forms.
bool HasRealIndices(const RToken& node) {
  if (!node.constant_target || node.where < 0 || node.child_count() < 2 || node.child_count() > 3) return false;
  for (int32_t i = 1; i < node.child_count(); ++i) {
    if (node.children[static_cast<size_t>(i)].real == nullptr) return false;
  }
  return true;
}

// Operands of a real-only operator: a constant or a fixed-target variable
// read where they stand, anything else through its own real handler.
// A local variable, the usual loop counter, is a shape of its own.
// So is a script argument (argument0..15), read straight from the array.
enum ERealOperand { kRealCall, kRealConstant, kRealVariable, kRealLocal, kRealArgument };

template <int S>
[[gnu::always_inline]] inline bool RealOperand(RExecContext& ctx, const RToken& node, double& out) {
  if constexpr (S == kRealConstant) {
    out = node.value.real;
    return true;
  } else if constexpr (S == kRealArgument) {
    const RValue& a = g_script.arguments[node.argument];
    if (!a.IsReal()) return false;
    out = a.real;
    return true;
  } else if constexpr (S == kRealVariable || S == kRealLocal) {
    const RValue* p = S == kRealLocal ? ValueIn<kWhereLocal>(ctx, node)
                                      : PeekUserVariable(ctx, node);
    if (p == nullptr || !p->IsReal()) return false;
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
  if (node.kind == kNodeFixedVariable && node.argument >= 0) return kRealArgument;
  return kRealCall;
}

template <int32_t Op, int L>
TRealHandler RealBinaryRight(int r) {
  switch (r) {
    case kRealConstant: return RealBinary<Op, L, kRealConstant>;
    case kRealVariable: return RealBinary<Op, L, kRealVariable>;
    case kRealLocal: return RealBinary<Op, L, kRealLocal>;
    case kRealArgument: return RealBinary<Op, L, kRealArgument>;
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
    case kRealArgument: return RealBinaryRight<Op, kRealArgument>(r);
    default: return RealBinaryRight<Op, kRealCall>(r);
  }
}

// The real-only form of an operator whose operands have one; null when the
// operator has none (or its operands have none).
struct RRealBinaryFor {
  template <int32_t Op>
  static TRealHandler For(const RToken& node) { return RealBinaryFor<Op>(node); }
  static TRealHandler Other(const RToken&) { return nullptr; }
};

// l mod b for a constant whole divisor (a loop's `i mod n`).
template <int L>
bool RealModuloByWhole(RExecContext& ctx, const RToken& node, double& out) {
  double l = 0;
  if (!RealOperand<L>(ctx, node.children[0], l)) return false;
  out = ModuloByWhole(l, node.children[1].value.real);
  return true;
}

TRealHandler ChooseRealBinary(const RToken& node) {
  if (node.children[0].real == nullptr || node.children[1].real == nullptr) return nullptr;
  if (node.index == kOpMod && IsWholeDivisor(node.children[1])) {
    switch (RealOperandShape(node.children[0])) {
      case kRealVariable: return RealModuloByWhole<kRealVariable>;
      case kRealLocal: return RealModuloByWhole<kRealLocal>;
      case kRealArgument: return RealModuloByWhole<kRealArgument>;
      default: return RealModuloByWhole<kRealCall>;
    }
  }
  return ByBinaryOperator<RRealBinaryFor>(node.index, node);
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

template <int N>
bool RealArgument(RExecContext&, const RToken&, double& out) {
  const RValue& a = g_script.arguments[N];
  if (!a.IsReal()) return false;
  out = a.real;
  return true;
}

template <int... N>
constexpr std::array<TRealHandler, sizeof...(N)> ArgumentRealReads(std::integer_sequence<int, N...>) {
  return {RealArgument<N>...};
}
constexpr auto kArgumentRealReads = ArgumentRealReads(std::make_integer_sequence<int, kScriptArgumentCount>{});

template <int N>
struct RLocalElement {
  template <int W> struct Of { static constexpr TRealHandler handler = RealLocalElement<N, W>; };
};
template <int N>
struct RComputedElement {
  template <int W> struct Of { static constexpr TRealHandler handler = RealComputedElement<N, W>; };
};

}  // namespace

int EvalThroughReal(RExecContext& ctx, const RToken& node, RValue& value) {
  double d = 0;
  if (node.real(ctx, node, d)) {
    SetRealValue(value, d);
    return kDone;
  }
  return node.general_eval(ctx, node, value);
}

TRealHandler ChooseReal(const RToken& node) {
  switch (node.kind) {
    case kNodeConstant: return node.value.IsReal() ? RealConstant : nullptr;
    case kNodeFixedVariable:
      switch (node.where) {
        case kWhereLocal: return RealUserVariable<kWhereLocal>;
        case kWherePlain: return RealUserVariable<kWherePlain>;
        case kWhereSelf: return RealUserVariable<kWhereSelf>;
        case kWhereOther: return RealUserVariable<kWhereOther>;
        case kWhereGlobal: return RealUserVariable<kWhereGlobal>;
        default: {
          const int32_t slot = ArgumentSlotOf(node.builtin);
          return slot >= 0 ? kArgumentRealReads[static_cast<size_t>(slot)] : ChooseBuiltinReal(node);
        }
      }
    case kNodeVariable:
      if (!node.peekable) {
        if (!HasRealIndices(node)) return nullptr;
        return node.child_count() == 2 ? ByWhere<RComputedElement<1>::template Of>(node.where)
                                       : ByWhere<RComputedElement<2>::template Of>(node.where);
      }
      if (!HasLocalIndex(node)) return RealUserElement;
      return node.child_count() == 2 ? ByWhere<RLocalElement<1>::template Of>(node.where)
                                     : ByWhere<RLocalElement<2>::template Of>(node.where);
    case kNodeBinary: return ChooseRealBinary(node);
    case kNodeUnary: return ChooseRealUnary(node);
    default: return nullptr;
  }
}

}  // namespace interp
