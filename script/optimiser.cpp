/*
 * Walks the parse tree children first: it collects the ids declared by var statements, marks
 * variable nodes whose ids were declared as local, and turns variable nodes with a single constant
 * target into fixed variables. Unary and binary operators whose operands are already constants are
 * folded into constant nodes. The local-name list is one static list, cleared by OptimiseTree at
 * the start of each walk. Because the walk is post-order, a use is marked local only when its var
 * node was processed earlier in the walk. A latched error stops the walk at the next check.
 */
#include "script/optimiser.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/rounding.h"
#include "script/error_report.h"
#include "script/operators.h"

namespace {

// The ids declared by the var statements met so far in the walk of one code.
std::vector<int32_t>& LocalNames() {
  // One list for the whole process; OptimiseTree clears it so names do not leak from one code to
  // the next.
  static std::vector<int32_t> names;
  return names;
}

void ResetLocalNames() { LocalNames().clear(); }

void RegisterLocalNames(const RToken& node) {
  for (const RToken& child : node.children) LocalNames().push_back(child.index);
}

// Linear search, so a duplicate declaration does no harm.
bool IsLocalName(int32_t id) {
  const auto& names = LocalNames();
  return std::find(names.begin(), names.end(), id) != names.end();
}

void MarkLocalVariable(RToken& node) {
  if (node.children.empty()) return;
  RToken& target = node.children[0];
  // A target is rewritten to kTargetLocal only when it is a constant real equal to kTargetPlain
  // and the node's id is already registered.
  if (target.kind == kNodeConstant && target.value.IsReal() && target.value.real == static_cast<double>(kTargetPlain) &&
      IsLocalName(node.index)) {
    target.value.real = static_cast<double>(kTargetLocal);
  }
}

// A constant target rounded to an int32 (halves to even); reals outside the
// int32 range give a negative target that names nothing.
int32_t RoundTarget(double r) { return RoundToInt32OrMin(r); }

void FixVariableTarget(const CCode* code, RToken& node) {
  if (node.children.empty()) {
    // A plain name the parser gave no target node.
    node.target = IsLocalName(node.index) ? kTargetLocal : kTargetPlain;
    node.kind = kNodeFixedVariable;
    return;
  }
  // A target that is computed, or a node with several children, stays a general variable node.
  if (node.child_count() != 1 || node.children[0].kind != kNodeConstant) return;
  const RToken& target = node.children[0];
  if (!target.value.IsReal()) {
    BuildCompileErrorText(code, target.position, "Left hand side must be a real value.");
    return;
  }
  // The target is rounded: 2.5 gives 2, and a real outside the int32 range gives a negative
  // target.
  node.target = RoundTarget(target.value.real);
  node.kind = kNodeFixedVariable;
  node.children.clear();
}

void BecomeConstant(RToken& node, RValue value) {
  node.kind = kNodeConstant;
  node.value = std::move(value);
  node.children.clear();
  // The folded node is now a leaf, so its height drops to 1.
  node.height = 1;
}

void FoldUnary(const CCode* code, RToken& node) {
  RToken& operand = node.children[0];
  // Children were folded first, so nested expressions such as -(1+2) fold from the bottom up.
  if (operand.kind != kNodeConstant) return;
  RValue value = operand.value;
  // When the operator fails, for example a minus on a string, the error is reported at the operand
  // and the node is kept.
  if (ApplyUnaryOperator(code, operand.position, node.index, value)) BecomeConstant(node, std::move(value));
}

void FoldBinary(const CCode* code, RToken& node) {
  const RToken& left = node.children[0];
  const RToken& right = node.children[1];
  if (left.kind != kNodeConstant || right.kind != kNodeConstant) return;
  RValue value = left.value;
  // An error such as 1/0 is reported at the right operand's position, and the node is not folded.
  if (ApplyBinaryOperator(code, right.position, node.index, value, right.value))
    BecomeConstant(node, std::move(value));
}

void OptimiseNode(const CCode* code, RToken& node) {
  for (RToken& child : node.children) {
    OptimiseNode(code, child);
    // The walk stops after the first latched error, skipping the remaining siblings and this node.
    if (g_errors.code_error_latched) return;
  }
  switch (node.kind) {
    case kNodeVar: RegisterLocalNames(node); break;
    case kNodeVariable:
      MarkLocalVariable(node);
      FixVariableTarget(code, node);
      break;
    case kNodeUnary: FoldUnary(code, node); break;
    case kNodeBinary: FoldBinary(code, node); break;
    default: break;
  }
}

}  // namespace

bool OptimiseTree(const CCode* code, RToken& root) {
  ResetLocalNames();
  // The latch is cleared so that an error from an earlier code does not fail this one.
  g_errors.code_error_latched = false;
  OptimiseNode(code, root);
  return !g_errors.code_error_latched;
}
