// The operators of the interpreter: constants, unary and binary operators,
// each binary one specialised by the shapes of its operands.
#include "script/interpreter_shared.h"

namespace interp {
namespace {

template <int32_t Op>
[[gnu::always_inline]] inline int ApplyBinary(RExecContext& ctx, int32_t position, RValue& left, const RValue& right) {
  if (left.IsReal() && right.IsReal() && ApplyRealBinary<Op>(left.real, right.real, left.real)) return kDone;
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
    if (l != nullptr && r != nullptr && l->IsReal() && r->IsReal() && ApplyRealBinary<Op>(l->real, r->real, out)) {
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

template <int32_t Op>
TNodeHandler BinaryFor(const RToken& node) {
  const int l = OperandShape(node.children[0]), r = OperandShape(node.children[1]);
  if (l == kOperandVariable && r == kOperandConstant) return EvalBinary<Op, kOperandVariable, kOperandConstant>;
  if (l == kOperandVariable && r == kOperandVariable) return EvalBinary<Op, kOperandVariable, kOperandVariable>;
  if (r == kOperandConstant) return EvalBinary<Op, kOperandAny, kOperandConstant>;
  if (r == kOperandVariable) return EvalBinary<Op, kOperandAny, kOperandVariable>;
  return EvalBinary<Op, kOperandAny, kOperandAny>;
}

struct RBinaryFor {
  template <int32_t Op>
  static TNodeHandler For(const RToken& node) { return BinaryFor<Op>(node); }
  // Any other operator code: the operator routine reports it.
  static TNodeHandler Other(const RToken&) { return EvalBinaryOther; }
};

}  // namespace

int EvalConstant(RExecContext&, const RToken& node, RValue& value) {
  CopyValue(value, node.value);
  return kDone;
}

int EvalUnary(RExecContext& ctx, const RToken& node, RValue& value) {
  const RToken& operand = node.children[0];
  if (Eval(ctx, operand, value) != kDone) return kError;
  if (value.IsReal()) {
    switch (node.index) {
      case kOpNot: value.real = value.real < 0.5 ? 1.0 : 0.0; return kDone;
      case kOpPlus: return kDone;
      case kOpMinus: value.real = -value.real; return kDone;
      default: break;
    }
  }
  return ApplyUnaryOperator(ctx.code, operand.position, node.index, value) ? kDone : kError;
}

TNodeHandler ChooseBinary(const RToken& node) { return ByBinaryOperator<RBinaryFor>(node.index, node); }

}  // namespace interp
