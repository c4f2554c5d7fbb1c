// The compiler of the compiled form: walks a linked tree and emits
// instructions. Subtrees the tree marks as real-only (node.real) become
// register arithmetic guarded at every read; each guard leads to code placed
// after the hot path that runs the whole statement or condition through the
// tree instead, which is sound because a real-only subtree runs no code and
// changes nothing. Statements it does not translate run through the tree
// from one instruction.
#include <bit>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "script/bytecode_program.h"
#include "script/interpreter_shared.h"

namespace {

using interp::kAssignPlain;

constexpr uint16_t kConstantFlag = 0x8000;  // a register operand naming a constant until finalised
constexpr int32_t kMaxTemps = 200;

struct RLoop {
  int32_t brk = -1, cont = -1;  // labels; -1: no enclosing loop (the statement code leaves)
};

class CBytecodeCompiler {
 public:
  explicit CBytecodeCompiler(bool stepped) : stepped_(stepped) {}

  std::unique_ptr<RBytecode> Compile(const RToken& root) {
    for (const RToken& statement : root.children) ExecStatement(statement, false, RLoop{});
    Emit(kInsLeave).x = interp::kDone;
    if (max_temps_ > kMaxTemps || constants_.size() > 1000) return nullptr;
    return Finish();
  }

 private:
  // ---- emitting ----

  std::vector<RInstruction>& Stream() { return cold_mode_ ? cold_ : hot_; }
  RInstruction& Emit(uint16_t op, const RToken* node = nullptr) {
    RInstruction& i = Stream().emplace_back();
    i.op = op;
    i.node = node;
    return i;
  }
  int32_t NewLabel() {
    labels_.push_back({false, -1});
    return static_cast<int32_t>(labels_.size()) - 1;
  }
  void Bind(int32_t label) { labels_[static_cast<size_t>(label)] = {cold_mode_, static_cast<int32_t>(Stream().size())}; }
  uint16_t Temp() {
    const uint16_t r = static_cast<uint16_t>(next_temp_++);
    if (next_temp_ > max_temps_) max_temps_ = next_temp_;
    return r;
  }
  uint16_t Constant(double d) {
    for (size_t i = 0; i < constants_.size(); ++i) {
      if (std::bit_cast<uint64_t>(constants_[i]) == std::bit_cast<uint64_t>(d)) return static_cast<uint16_t>(kConstantFlag | i);
    }
    constants_.push_back(d);
    return static_cast<uint16_t>(kConstantFlag | (constants_.size() - 1));
  }

  // Emits code at the end of the program (the cold path) through f.
  template <class F>
  void Cold(F f) {
    const bool saved = cold_mode_;
    cold_mode_ = true;
    f();
    cold_mode_ = saved;
  }

  std::unique_ptr<RBytecode> Finish() {
    auto program = std::make_unique<RBytecode>();
    const int32_t hot_size = static_cast<int32_t>(hot_.size());
    auto resolve = [&](int32_t& label) {
      if (label < 0) return;
      const auto [cold, at] = labels_[static_cast<size_t>(label)];
      label = cold ? hot_size + at : at;
    };
    auto operand = [&](uint16_t& r) {
      if (r & kConstantFlag) r = static_cast<uint16_t>(max_temps_ + (r & ~kConstantFlag));
    };
    program->code = std::move(hot_);
    program->code.insert(program->code.end(), cold_.begin(), cold_.end());
    for (RInstruction& i : program->code) {
      resolve(i.jump);
      resolve(i.fail);
      resolve(i.brk);
      resolve(i.cont);
      operand(i.a);  // an element assignment's row may be a constant
      operand(i.b);
      operand(i.c);
    }
    program->constants = std::move(constants_);
    program->temps = max_temps_;
    program->element_caches = element_caches_;
    return program;
  }

  // ---- real-only expressions ----

  static bool IsRealElement(const RToken& n) {
    if (n.kind != kNodeVariable || !n.constant_target || n.where < 0) return false;
    if (n.child_count() < 2 || n.child_count() > 3) return false;
    for (int32_t i = 1; i < n.child_count(); ++i) {
      if (!CanCompileReal(n.children[static_cast<size_t>(i)])) return false;
    }
    return true;
  }

  // Whether a subtree is real-only and of a shape the registers compute.
  static bool CanCompileReal(const RToken& n) {
    if (n.real == nullptr) return false;
    switch (n.kind) {
      case kNodeConstant: return n.value.IsReal();
      case kNodeFixedVariable: return n.where >= 0 || n.argument >= 0;
      case kNodeVariable: return IsRealElement(n);
      case kNodeUnary: return CanCompileReal(n.children[0]);
      case kNodeBinary: return CanCompileReal(n.children[0]) && CanCompileReal(n.children[1]);
      default: return false;
    }
  }

  static uint16_t BinaryOp(int32_t op) {
    switch (op) {
      case kOpPlus: return kInsAdd;
      case kOpMinus: return kInsSub;
      case kOpTimes: return kInsMul;
      case kOpDivide: return kInsDiv;
      case kOpDiv: return kInsIDiv;
      case kOpMod: return kInsMod;
      case kOpLess: return kInsLt;
      case kOpLessEqual: return kInsLe;
      case kOpEqual:
      case kOpEqualSign: return kInsEq;
      case kOpNotEqual: return kInsNe;
      case kOpGreaterEqual: return kInsGe;
      case kOpGreater: return kInsGt;
      case kOpAnd: return kInsAnd;
      case kOpOr: return kInsOr;
      default: return kInsBinDyn;
    }
  }

  static int32_t CompareJump(int32_t op) {
    switch (op) {
      case kOpLess: return kInsJumpLt;
      case kOpLessEqual: return kInsJumpLe;
      case kOpEqual:
      case kOpEqualSign: return kInsJumpEq;
      case kOpNotEqual: return kInsJumpNe;
      case kOpGreaterEqual: return kInsJumpGe;
      case kOpGreater: return kInsJumpGt;
      default: return -1;
    }
  }

  // An operand of an instruction with local forms: a register, or a local
  // the instruction reads itself.
  struct ROperand {
    uint16_t reg = 0;
    bool local = false;
    int32_t slot = 0, id = 0;
  };
  ROperand Operand(const RToken& n, int32_t fail) {
    ROperand o;
    if (n.kind == kNodeFixedVariable && n.where == interp::kWhereLocal) {
      o.local = true;
      o.slot = n.slot_hint;
      o.id = n.index;
    } else {
      o.reg = Real(n, fail);
    }
    return o;
  }
  // Emits base in the form for its operands' kinds (see
  // RUNNER_BYTECODE_FUSED: register forms first, then left local, right
  // local, both).
  RInstruction& EmitFused(uint16_t base, const RToken& n, const ROperand& l, const ROperand& r, int32_t fail) {
    RInstruction& i = Emit(static_cast<uint16_t>(base + (l.local ? 1 : 0) + (r.local ? 2 : 0)), &n);
    i.b = l.reg;
    i.c = r.reg;
    i.left_slot = l.slot;
    i.left_id = l.id;
    i.right_slot = r.slot;
    i.right_id = r.id;
    i.fail = fail;
    return i;
  }
  static bool IsFused(uint16_t op) { return op >= kInsElem1Get; }

  // Emits the computation of a real-only subtree (CanCompileReal) and gives
  // the register holding it; any guard that fails goes to fail. A copy
  // reads a variable or element that is copied whole: only a real keeping
  // no text passes its guard.
  uint16_t Real(const RToken& n, int32_t fail, bool copy = false) {
    switch (n.kind) {
      case kNodeConstant: return Constant(n.value.real);
      case kNodeFixedVariable: {
        const uint16_t r = Temp();
        RInstruction* i = nullptr;
        if (n.where == interp::kWhereLocal) {
          i = &Emit(copy ? kInsLocalCopy : kInsLocalGet, &n);
          i->x = n.slot_hint;
          i->y = n.index;
        } else if (n.where >= 0) {
          i = &Emit(copy ? kInsVarCopy : kInsVarGet, &n);
        } else {
          i = &Emit(copy ? kInsArgCopy : kInsArgGet, &n);
          i->x = n.argument;
        }
        i->a = r;
        i->fail = fail;
        return r;
      }
      case kNodeVariable: {
        const ROperand row = Operand(n.children[1], fail);
        const ROperand column = n.child_count() == 3 ? Operand(n.children[2], fail) : ROperand{};
        const uint16_t r = Temp();
        const uint16_t op = n.child_count() == 3 ? (copy ? kInsElem2Copy : kInsElem2Get)
                                                 : (copy ? kInsElem1Copy : kInsElem1Get);
        RInstruction& i = EmitFused(op, n, row, column, fail);
        i.a = r;
        i.cache = element_caches_++;
        return r;
      }
      case kNodeUnary: {
        const uint16_t v = Real(n.children[0], fail);
        if (n.index == kOpPlus) return v;
        const uint16_t r = Temp();
        RInstruction& i = Emit(n.index == kOpNot ? kInsNot : kInsNeg, &n);
        i.a = r;
        i.b = v;
        return r;
      }
      default: {
        const uint16_t op = BinaryOp(n.index);
        if (IsFused(op)) {
          const ROperand l = Operand(n.children[0], fail);
          const ROperand rr = Operand(n.children[1], fail);
          const uint16_t r = Temp();
          EmitFused(op, n, l, rr, fail).a = r;
          return r;
        }
        const uint16_t l = Real(n.children[0], fail);
        const uint16_t rr = Real(n.children[1], fail);
        const uint16_t r = Temp();
        RInstruction& i = Emit(op, &n);
        i.a = r;
        i.b = l;
        i.c = rr;
        i.x = n.index;
        i.fail = fail;
        return r;
      }
    }
  }

  // ---- conditions ----

  // Jumps to target when the real-only condition's truth equals sense; a
  // failed guard goes to slow. A comparison jumps directly; `&&` and `||`
  // become two jumps, the left side deciding alone when it can. Both sides
  // of those operators are always evaluated, so when the left side decides,
  // the right side is still computed (on the cold path) for its guards: a
  // read that fails there must still reach the tree, which reports it.
  void CondJump(const RToken& n, bool sense, int32_t target, int32_t slow) {
    if (n.kind == kNodeBinary) {
      const int32_t jump = CompareJump(n.index);
      if (jump >= 0) {
        const ROperand l = Operand(n.children[0], slow);
        const ROperand r = Operand(n.children[1], slow);
        RInstruction& i = EmitFused(static_cast<uint16_t>(jump), n, l, r, slow);
        i.sense = sense;
        i.jump = target;
        return;
      }
      if (n.index == kOpAnd || n.index == kOpOr) {
        const bool is_and = n.index == kOpAnd;
        const int32_t decided = NewLabel(), after = NewLabel();
        CondJump(n.children[0], !is_and, decided, slow);
        CondJump(n.children[1], sense, target, slow);
        Bind(after);
        Cold([&] {
          Bind(decided);
          Real(n.children[1], slow);
          // The whole is false for `&&` and true for `||` here.
          Emit(kInsJump).jump = (!is_and) == sense ? target : after;
        });
        return;
      }
    }
    const uint16_t v = Real(n, slow);
    RInstruction& i = Emit(kInsJumpTruth, &n);
    i.b = v;
    i.sense = sense;
    i.jump = target;
  }

  // Jumps to target when the condition's truth equals sense; a string (or
  // an error) is reported with the message, as the tree does.
  void Condition(const RToken& n, const char* message, bool sense, int32_t target) {
    auto tree = [&] {
      RInstruction& i = Emit(kInsCondTree, &n);
      i.message = message;
      i.sense = sense;
      i.jump = target;
    };
    if (!CanCompileReal(n)) {
      tree();
      return;
    }
    next_temp_ = 0;
    const int32_t slow = NewLabel(), after = NewLabel();
    CondJump(n, sense, target, slow);
    Bind(after);
    Cold([&] {
      Bind(slow);
      tree();
      Emit(kInsJump).jump = after;
    });
  }

  // ---- statements ----

  // A statement the tree runs from one instruction (its step included).
  void TreeStatement(const RToken& n, bool scratch, const RLoop& loop) {
    RInstruction& i = Emit(kInsExecTree, &n);
    i.sense = scratch;
    i.brk = loop.brk;
    i.cont = loop.cont;
  }

  void Step(const RToken& n) {
    if (stepped_) Emit(kInsStep, &n);
  }

  // A statement run as the tree's Exec runs it: its step, then it.
  void ExecStatement(const RToken& n, bool scratch, const RLoop& loop) {
    switch (n.kind) {
      case kNodeBlock:
        Step(n);
        for (const RToken& child : n.children) ExecStatement(child, scratch, loop);
        return;
      case kNodeIf: {
        Step(n);
        const int32_t other = NewLabel(), end = NewLabel();
        Condition(n.children[0], "Expression expected", false, other);
        ExecStatement(n.children[1], scratch, loop);
        if (n.child_count() > 2) {
          Emit(kInsJump).jump = end;
          Bind(other);
          ExecStatement(n.children[2], scratch, loop);
        } else {
          Bind(other);
        }
        Bind(end);
        return;
      }
      case kNodeWhile: {
        Step(n);
        // The test sits below the body: one jump a round.
        const int32_t top = NewLabel(), test = NewLabel(), end = NewLabel();
        Emit(kInsJump).jump = test;
        Bind(top);
        ExecStatement(n.children[1], scratch, RLoop{end, test});
        Bind(test);
        Condition(n.children[0], "Boolean expression expected", true, top);
        Bind(end);
        return;
      }
      case kNodeDo: {
        Step(n);
        const int32_t top = NewLabel(), test = NewLabel(), end = NewLabel();
        Bind(top);
        ExecStatement(n.children[0], scratch, RLoop{end, test});
        Bind(test);
        Condition(n.children[1], "Boolean expression expected", false, top);
        Bind(end);
        return;
      }
      case kNodeFor: {
        // The start and the step write the loop's scratch value, not the
        // result; their break or continue belongs to the enclosing loop.
        Step(n);
        const int32_t top = NewLabel(), next = NewLabel(), test = NewLabel(), end = NewLabel();
        ExecStatement(n.children[0], true, loop);
        Emit(kInsJump).jump = test;
        Bind(top);
        ExecStatement(n.children[3], scratch, RLoop{end, next});
        Bind(next);
        if (!StepAndTest(n, loop, top, test, end)) ExecStatement(n.children[2], true, loop);
        Bind(test);
        Condition(n.children[1], "Expression expected", true, top);
        Bind(end);
        return;
      }
      case kNodeBreak:
      case kNodeContinue: {
        Step(n);
        const bool is_break = n.kind == kNodeBreak;
        const int32_t target = is_break ? loop.brk : loop.cont;
        if (target >= 0) {
          Emit(kInsJump).jump = target;
        } else {
          Emit(kInsLeave).x = is_break ? interp::kBreakCode : interp::kContinueCode;
        }
        return;
      }
      case kNodeExit:
        Step(n);
        Emit(kInsLeave).x = interp::kExitCode;
        return;
      case kNodeVar:
      case kNodeEmpty: Step(n); return;
      case kNodeReturn: Step(n); Return(n, scratch); return;
      case kNodeAssign:
        if (!CanAssign(n)) break;
        Step(n);
        Assign(n, scratch, loop);
        return;
      default: break;
    }
    TreeStatement(n, scratch, loop);
  }

  // A for loop whose step adds a constant or a local to a local and whose
  // condition compares that local with a constant or another local: the
  // step, the test and the jump back as one instruction (then a jump past
  // the loop's own test, which only its first round runs). The operands are
  // read before the step, which writes only the counter and cannot fail; a
  // failed guard runs the step through the tree and goes on to the test.
  bool StepAndTest(const RToken& n, const RLoop& loop, int32_t top, int32_t test, int32_t end) {
    const RToken& step = n.children[2];
    const RToken& condition = n.children[1];
    if (stepped_ || step.kind != kNodeAssign || step.index != 102 || !CanAssign(step)) return false;
    const RToken& counter = step.children[0];
    if (counter.kind != kNodeFixedVariable || counter.where != interp::kWhereLocal) return false;
    if (condition.kind != kNodeBinary || !CanCompileReal(condition)) return false;
    uint16_t base = 0;
    switch (condition.index) {
      case kOpLess: base = kInsStepLt; break;
      case kOpLessEqual: base = kInsStepLe; break;
      case kOpGreaterEqual: base = kInsStepGe; break;
      case kOpGreater: base = kInsStepGt; break;
      default: return false;
    }
    const RToken& left = condition.children[0];
    const RToken& bound = condition.children[1];
    auto simple = [](const RToken& o) {
      return o.kind == kNodeConstant || (o.kind == kNodeFixedVariable && o.where == interp::kWhereLocal);
    };
    if (left.kind != kNodeFixedVariable || left.where != interp::kWhereLocal || left.index != counter.index) return false;
    if (!simple(step.children[1]) || !simple(bound)) return false;
    if (bound.kind == kNodeFixedVariable && bound.index == counter.index) return false;
    next_temp_ = 0;
    const int32_t slow = NewLabel();
    const ROperand amount = Operand(step.children[1], slow);
    const ROperand limit = Operand(bound, slow);
    RInstruction& i = EmitFused(base, step, amount, limit, slow);
    i.x = counter.slot_hint;
    i.y = counter.index;
    i.jump = top;
    Emit(kInsJump).jump = end;
    Cold([&] {
      Bind(slow);
      RInstruction& tree = Emit(kInsExecRaw, &step);
      tree.sense = true;
      tree.brk = loop.brk;
      tree.cont = loop.cont;
      Emit(kInsJump).jump = test;
    });
    return true;
  }

  // A return in a for loop's start or step writes the loop's scratch value.
  void Return(const RToken& n, bool scratch) {
    const RToken& value = n.children[0];
    // A variable or element is returned as the tree copies it (with any
    // text a real keeps); an operator's value or a constant is a plain real.
    const bool computed = value.kind == kNodeBinary || value.kind == kNodeUnary || value.kind == kNodeConstant;
    if (!computed || !CanCompileReal(value)) {
      Emit(kInsReturnTree, &n).sense = scratch;
      return;
    }
    next_temp_ = 0;
    const int32_t slow = NewLabel();
    const uint16_t r = Real(value, slow);
    RInstruction& i = Emit(kInsReturnReal, &n);
    i.b = r;
    i.sense = scratch;
    Cold([&] {
      Bind(slow);
      Emit(kInsReturnTree, &n).sense = scratch;
    });
  }

  // An assignment of a real-only right side to a user variable, or to an
  // element with real-only indices, of a constant target.
  static bool CanAssign(const RToken& n) {
    const RToken& variable = n.children[0];
    if (!CanCompileReal(n.children[1])) return false;
    if (variable.kind == kNodeFixedVariable) return variable.where >= 0;
    return IsRealElement(variable);
  }

  // Whether the tree's route for an assignment copies a variable or element
  // read into an element whole (with any text a real keeps): its general
  // route does; its in-place route, for indices that are locals, stores the
  // real alone.
  static bool CopiesWhole(const RToken& n) {
    const RToken& variable = n.children[0];
    const bool read = n.children[1].kind == kNodeFixedVariable || n.children[1].kind == kNodeVariable;
    return read && n.index == kAssignPlain && variable.kind == kNodeVariable && !interp::HasLocalIndex(variable);
  }

  // The instruction that computes a plain assignment's operator and stores
  // it in the local assigned to; 0 when the assignment has another shape.
  static uint16_t StoringForm(const RToken& n) {
    const RToken& variable = n.children[0];
    const RToken& value = n.children[1];
    if (n.index != kAssignPlain || variable.kind != kNodeFixedVariable || variable.where != interp::kWhereLocal) return 0;
    if (value.kind != kNodeBinary) return 0;
    switch (value.index) {
      case kOpPlus: return kInsAddSet;
      case kOpMinus: return kInsSubSet;
      case kOpTimes: return kInsMulSet;
      case kOpDivide: return kInsDivSet;
      case kOpMod: return kInsModSet;
      default: return 0;
    }
  }

  void Assign(const RToken& n, bool scratch, const RLoop& loop) {
    const RToken& variable = n.children[0];
    next_temp_ = 0;
    const int32_t slow = NewLabel(), after = NewLabel();
    const bool element = variable.kind == kNodeVariable;
    if (element) {
      // Indices first, as operands of the store; the value in register a.
      const ROperand row = Operand(variable.children[1], slow);
      const ROperand column = variable.child_count() == 3 ? Operand(variable.children[2], slow) : ROperand{};
      const uint16_t value = Real(n.children[1], slow, CopiesWhole(n));
      RInstruction& i = EmitFused(variable.child_count() == 3 ? kInsElem2Assign : kInsElem1Assign, n, row, column, slow);
      i.a = value;
      i.x = n.index;
      i.sense = scratch;
      i.cache = element_caches_++;
    } else if (variable.where == interp::kWhereLocal && n.index == 102) {
      // The local in the right-hand place of the operand forms.
      ROperand target;
      const ROperand value = Operand(n.children[1], slow);
      RInstruction& i = EmitFused(kInsLocalAdd, n, value, target, slow);
      i.x = variable.slot_hint;
      i.y = variable.index;
      i.sense = scratch;
    } else if (const uint16_t set = StoringForm(n); set != 0) {
      const RToken& value = n.children[1];
      const ROperand l = Operand(value.children[0], slow);
      const ROperand r = Operand(value.children[1], slow);
      RInstruction& i = EmitFused(set, value, l, r, slow);
      i.x = variable.slot_hint;
      i.y = variable.index;
      i.sense = scratch;
    } else {
      const uint16_t value = Real(n.children[1], slow);
      const bool local = variable.where == interp::kWhereLocal;
      RInstruction& i = Emit(!local ? kInsVarAssign : n.index == kAssignPlain ? kInsLocalSet : kInsLocalAssign, &n);
      i.b = value;
      i.x = local ? variable.slot_hint : n.index;
      i.y = variable.index;
      i.c = static_cast<uint16_t>(n.index);  // the assignment code
      i.sense = scratch;
      i.fail = slow;
    }
    Bind(after);
    Cold([&] {
      Bind(slow);
      RInstruction& tree = Emit(kInsExecRaw, &n);
      tree.sense = scratch;
      tree.brk = loop.brk;
      tree.cont = loop.cont;
      Emit(kInsJump).jump = after;
    });
  }

  bool stepped_;
  bool cold_mode_ = false;
  std::vector<RInstruction> hot_, cold_;
  std::vector<std::pair<bool, int32_t>> labels_;
  std::vector<double> constants_;
  int32_t next_temp_ = 0, max_temps_ = 0;
  int32_t element_caches_ = 0;
};

// Whether a while, do or for loop is among the statements (the loops the
// compiled form runs itself).
bool HasCompiledLoop(const RToken& n) {
  if (n.kind == kNodeWhile || n.kind == kNodeDo || n.kind == kNodeFor) return true;
  for (const RToken& child : n.children) {
    if (HasCompiledLoop(child)) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<RBytecode> CompileBytecode(const RToken& root, bool stepped) {
  // A program without such a loop runs each statement at most once, so
  // there is nothing to spread the compiled form's entry over: measured on
  // script calls, the tree runs it faster.
  if (root.kind != kNodeBlock || !HasCompiledLoop(root)) return nullptr;
  return CBytecodeCompiler(stepped).Compile(root);
}
