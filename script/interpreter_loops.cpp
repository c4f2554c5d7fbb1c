// The for loop of the tree walker: its start, then the condition, the body
// and the step in turn. A program with a loop mostly runs in its compiled
// form (script/bytecode.h); the tree runs the loops that form leaves to it
// (inside a with, switch or repeat, or in a program it declines), so there
// is one way to run a for loop here, whatever its shape.
#include "script/interpreter_shared.h"

namespace interp {
namespace {

int ExecFor(RExecContext& ctx, const RToken& node, RValue& result) {
  const RToken& condition = node.children[1];
  const RToken& step = node.children[2];
  const RToken& body = node.children[3];
  // The start and the step write a value no one reads.
  RValue scratch;
  int code = Exec(ctx, node.children[0], scratch);
  if (code != kDone) return code;
  for (;;) {
    bool holds = false;
    if (EvaluateCondition(ctx, condition, "Expression expected", holds) != kDone) return kError;
    if (!holds) return kDone;
    code = Exec(ctx, body, result);
    if (code == kBreakCode) return kDone;
    if (code != kDone && code != kContinueCode) return code;
    code = Exec(ctx, step, scratch);
    if (code != kDone) return code;
  }
}

}  // namespace

TNodeHandler ChooseFor(const RToken&) { return ExecFor; }

}  // namespace interp
