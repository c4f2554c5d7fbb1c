// The compiler of the compiled form: walks a linked tree and emits
// instructions. Subtrees the tree marks as real-only (node.real) become
// register arithmetic guarded at every read; each guard leads to code placed
// after the hot path that runs the whole statement or condition through the
// tree instead, which is sound because a real-only subtree runs no code and
// changes nothing. Statements it does not translate run through the tree
// from one instruction. A loop is translated twice: a form that keeps the
// locals it computes with in registers, entered when they all hold plain
// reals, and the guarded form beside it for every other case.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <tuple>
#include <map>
#include <unordered_map>
#include <memory>
#include <utility>
#include <vector>

#include "script/bytecode_program.h"
#include "script/interpreter_shared.h"

namespace {

using interp::kAssignPlain;

constexpr uint16_t kConstantFlag = 0x8000;  // a register operand naming a constant until finalised
constexpr uint16_t kPinnedFlag = 0x4000;    // and one naming a pinned local's register
constexpr int32_t kMaxTemps = 200;
constexpr int32_t kMaxPinned = 1000;
constexpr size_t kMaxConstants = 1000;
constexpr size_t kKeepRoomFrom = 4096;  // instructions
// The most instructions or labels reserved ahead: past that, a huge
// program's lists grow as they are filled.
constexpr size_t kMostReserved = size_t{1} << 18;

struct RLoop {
  int32_t brk = -1, cont = -1;  // labels; -1: no enclosing loop (the statement code leaves)
};

class CBytecodeCompiler {
 public:
  explicit CBytecodeCompiler(bool stepped) : stepped_(stepped) {}

  std::unique_ptr<RBytecode> Compile(const RToken& root) {
    InferLocalKinds(root);
    // The hot path's stream becomes the program's code, with the cold
    // streams appended: it has room for all of them (about two instructions
    // a node at most), the others for about one a node each.
    streams_[0].reserve(std::min(2 * tree_nodes_ + 16, kMostReserved));
    labels_.reserve(std::min(tree_nodes_ + tree_nodes_ / 2 + 16, kMostReserved));
    for (const RToken& statement : root.children) ExecStatement(statement, false, RLoop{});
    Emit(kInsLeave).x = interp::kDone;
    if (OverLimits()) return nullptr;
    return Finish();
  }

 private:
  // Whether the program needs more than the compiled form has: it is then
  // left to the tree. Every count only grows while compiling.
  bool OverLimits() const {
    return broken_ || max_temps_ > kMaxTemps || constants_.size() > kMaxConstants || pinned_registers_ > kMaxPinned;
  }

  // ---- emitting ----

  // Room for a cold stream's instructions from the size of the tree (each
  // level holds about one instruction per node or fewer), so that a large
  // program does not copy its instructions over and over while they grow.
  void Reserve(std::vector<RInstruction>& stream) const {
    stream.reserve(std::min(tree_nodes_ + tree_nodes_ / 4 + 16, kMostReserved));
  }

  std::vector<RInstruction>& Stream() { return streams_[static_cast<size_t>(level_)]; }
  RInstruction& Emit(uint16_t op, const RToken* node = nullptr) {
    RInstruction& i = Stream().emplace_back();
    i.op = op;
    i.node = node;
    return i;
  }
  int32_t NewLabel() {
    labels_.push_back({0, -1});
    return static_cast<int32_t>(labels_.size()) - 1;
  }
  void Bind(int32_t label) { labels_[static_cast<size_t>(label)] = {level_, static_cast<int32_t>(Stream().size())}; }
  uint16_t Temp() {
    const uint16_t r = static_cast<uint16_t>(next_temp_++);
    if (next_temp_ > max_temps_) max_temps_ = next_temp_;
    return r;
  }
  uint16_t Constant(double d) {
    const auto [found, added] = constant_index_.emplace(std::bit_cast<uint64_t>(d), constants_.size());
    if (added) constants_.push_back(d);
    return static_cast<uint16_t>(kConstantFlag | found->second);
  }

  // Emits code at the end of the program (the cold path) through f.
  template <class F>
  void Cold(F f) {
    // Each level of cold code goes after the one that branches to it, so a
    // block emitted while emitting cold code is not placed inside it.
    if (static_cast<size_t>(++level_) == streams_.size()) Reserve(streams_.emplace_back());
    f();
    --level_;
  }

  std::unique_ptr<RBytecode> Finish() {
    auto program = std::make_unique<RBytecode>();
    std::vector<int32_t> starts;
    int32_t size = 0;
    for (const std::vector<RInstruction>& stream : streams_) {
      starts.push_back(size);
      size += static_cast<int32_t>(stream.size());
    }
    auto resolve = [&](int32_t& label) {
      if (label < 0) return;
      const auto [level, at] = labels_[static_cast<size_t>(label)];
      label = starts[static_cast<size_t>(level)] + at;
    };
    const int32_t constants = static_cast<int32_t>(constants_.size());
    auto operand = [&](uint16_t& r) {
      if (r & kConstantFlag) r = static_cast<uint16_t>(max_temps_ + (r & ~kConstantFlag));
      else if (r & kPinnedFlag) r = static_cast<uint16_t>(max_temps_ + constants + (r & ~kPinnedFlag));
    };
    program->code = std::move(streams_[0]);
    program->code.reserve(static_cast<size_t>(size));
    for (size_t level = 1; level < streams_.size(); ++level) {
      program->code.insert(program->code.end(), streams_[level].begin(), streams_[level].end());
    }
    // A small program's unused room goes back; a large one's was never
    // touched and costs no memory.
    if (program->code.size() < kKeepRoomFrom) program->code.shrink_to_fit();
    for (RInstruction& i : program->code) {
      resolve(i.jump);
      resolve(i.fail);
      resolve(i.brk);
      resolve(i.cont);
      resolve(i.deopt);
      operand(i.a);  // an element assignment's row may be a constant
      operand(i.b);
      operand(i.c);
    }
    for (std::vector<RPinnedLocal>& set : pin_sets_) {
      for (RPinnedLocal& p : set) operand(p.reg);
    }
    for (RRealCall& call : calls_) {
      for (int32_t k = 0; k < call.argc; ++k) operand(call.args[k]);
    }
    program->calls = std::move(calls_);
    program->with_runs = static_cast<int32_t>(with_runs_.size());
    program->constants = std::move(constants_);
    program->temps = max_temps_;
    program->element_caches = element_caches_;
    program->pinned = pinned_registers_;
    program->repins = repins_;
    program->pin_sets = std::move(pin_sets_);
    return program;
  }

  // ---- what kind of reals operands hold ----

  // The order of a sum's or product's quick tests is chosen from what its
  // operands are expected to hold: whole numbers (loop counters, whole
  // constants and what whole arithmetic makes of them) pass the exactness
  // tests first, reals with fractional parts the others. Every order gives
  // the same bits, so a wrong guess only costs time. Ordered so that the
  // kind of a mix is the larger one: a fraction anywhere makes a fraction.
  enum EKind : uint8_t { kKindNone, kKindWhole, kKindUnknown, kKindFraction };

  EKind KindOf(const RToken& n) const {
    switch (n.kind) {
      case kNodeConstant:
        if (!n.value.IsReal()) return kKindUnknown;
        return n.value.real == std::trunc(n.value.real) ? kKindWhole : kKindFraction;
      case kNodeFixedVariable: {
        if (n.where != interp::kWhereLocal) return kKindUnknown;
        const auto found = local_kinds_.find(n.index);
        return found == local_kinds_.end() ? kKindNone : found->second;
      }
      case kNodeUnary: return n.index == kOpNot ? kKindWhole : KindOf(n.children[0]);
      case kNodeBinary:
        switch (n.index) {
          case kOpPlus:
          case kOpMinus:
          case kOpTimes:
          case kOpMod: return std::max(KindOf(n.children[0]), KindOf(n.children[1]));
          case kOpDivide: return kKindFraction;
          default: return kKindWhole;  // comparisons, logic, div and bits give whole numbers
        }
      default: return kKindUnknown;
    }
  }

  // The kind of every local, from all the assignments to it anywhere in
  // the program (the order of statements aside), until nothing changes.
  // One walk finds the assignments to locals, in the tree's order, and
  // counts the nodes; the passes then go over those assignments alone.
  void InferLocalKinds(const RToken& root) {
    std::vector<const RToken*> assignments;
    auto visit = [&](auto& self, const RToken& n) -> void {
      ++tree_nodes_;
      if (n.kind == kNodeAssign && n.children[0].kind == kNodeFixedVariable &&
          n.children[0].where == interp::kWhereLocal)
        assignments.push_back(&n);
      for (const RToken& child : n.children) self(self, child);
    };
    visit(visit, root);
    bool changed = true;
    for (int pass = 0; changed && pass < 8; ++pass) {
      changed = false;
      for (const RToken* assignment : assignments) {
        const RToken& n = *assignment;
        const EKind value = KindOf(n.children[1]);
        EKind kind = kKindWhole;  // the bit operators' compound assignments
        if (n.index == kAssignPlain) kind = value;
        else if (n.index >= 102 && n.index <= 104) kind = std::max(KindOf(n.children[0]), value);
        else if (n.index == 105) kind = kKindFraction;
        EKind& known = local_kinds_[n.children[0].index];
        if (kind > known) {
          known = kind;
          changed = true;
        }
      }
    }
  }

  // Whether a sum, difference or product takes the tests that suit
  // fractional parts: a sum with one such operand is mostly inexact, but a
  // product needs two (a whole factor's short mantissa passes the width
  // test at once, and the rounding test often misreads its product).
  bool OfFractions(const RToken& n) const {
    if (n.index != kOpTimes) return KindOf(n) == kKindFraction;
    return KindOf(n.children[0]) == kKindFraction && KindOf(n.children[1]) == kKindFraction;
  }

  // The register form of a sum, difference or product chosen for its
  // operands (see EKind), or 0 for the general one: a product by a
  // constant whose mantissa is short enough needs no test at all.
  uint16_t RegisterForm(const RToken& n) const {
    auto exact_factor = [](const RToken& c) {
      return c.kind == kNodeConstant && c.value.IsReal() && ProductByIsExact(c.value.real);
    };
    if (n.index == kOpTimes && (exact_factor(n.children[0]) || exact_factor(n.children[1]))) return kInsMulExact;
    if (!OfFractions(n)) return 0;
    switch (n.index) {
      case kOpPlus: return kInsAddFrac;
      case kOpMinus: return kInsSubFrac;
      case kOpTimes: return kInsMulFrac;
      default: return 0;
    }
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

  // The real form of a call's built-in, when it has one (see TRealFunction)
  // and the call's arguments are all real-only: such a call runs no code.
  static TRealFunction RealCallForm(const RToken& n) {
    if (n.index < 0 || n.index >= kScriptFunctionIdBase || n.child_count() > kMaxCallArguments) return nullptr;
    const RBuiltinFunction* function = GetBuiltinFunction(n.index);
    if (function == nullptr || function->real == nullptr) return nullptr;
    for (const RToken& argument : n.children) {
      if (!CanCompileReal(argument)) return nullptr;
    }
    return function->real;
  }

  // A call of a script whose arguments are all real-only: compiled as an
  // instruction that passes the argument registers and runs the script as
  // the tree's call does. Its value is a real only when the script gives
  // one, so the statement holding it has a route for the other values (see
  // CallOrder).
  static bool IsScriptCall(const RToken& n) {
    if (n.kind != kNodeCall || n.index < kScriptFunctionIdBase || n.index >= kExtensionFunctionIdBase ||
        n.child_count() > kMaxCallArguments)
      return false;
    for (const RToken& argument : n.children) {
      if (!CanCompileReal(argument)) return false;
    }
    return true;
  }

  static bool HasScriptCall(const RToken& n) {
    if (IsScriptCall(n)) return true;
    for (const RToken& child : n.children) {
      if (HasScriptCall(child)) return true;
    }
    return false;
  }

  // Whether a statement's script calls can run from compiled code: at most
  // one, and nothing read before it (in the tree's order) that a script
  // could change. When the call gives no real, or a guard after it fails,
  // the tree runs the statement again with the call's value given (see
  // kInsInject): what it reads again before the call must read the same,
  // and a script cannot reach its caller's locals or arguments.
  struct RCallOrder {
    int32_t calls = 0;
    bool changeable_read = false;  // before any call
    bool ok = true;
  };
  static void CallOrder(const RToken& n, RCallOrder& order) {
    if (IsScriptCall(n)) {
      // Its arguments are not evaluated again: the tree takes the value.
      for (const RToken& argument : n.children) order.ok = order.ok && !HasScriptCall(argument);
      order.ok = order.ok && ++order.calls == 1 && !order.changeable_read;
      return;
    }
    if (order.calls == 0 && (n.kind == kNodeFixedVariable || n.kind == kNodeVariable) &&
        n.where != interp::kWhereLocal && n.argument < 0)
      order.changeable_read = true;
    // A variable's first child is its constant target.
    for (size_t k = n.kind == kNodeVariable ? 1 : 0; k < n.children.size(); ++k) CallOrder(n.children[k], order);
  }
  // The same for an assignment: an element's indices come first, then the
  // right side; the variable or element is found after it.
  static bool CallsInOrder(const RToken& assignment) {
    RCallOrder order;
    const RToken& target = assignment.children[0];
    if (target.kind == kNodeVariable) {
      for (size_t k = 1; k < target.children.size(); ++k) CallOrder(target.children[k], order);
    }
    CallOrder(assignment.children[1], order);
    return order.ok;
  }
  static bool CallsInOrderOf(const RToken& expression) {
    RCallOrder order;
    CallOrder(expression, order);
    return order.ok;
  }
  // A condition compiles without script calls: its jumps and cold paths
  // evaluate parts of it more than once.
  static bool CanCompileCondition(const RToken& n) { return CanCompileReal(n) && !HasScriptCall(n); }

  struct RHasRealOperator {
    template <int32_t Op>
    static bool For() { return true; }
    static bool Other() { return false; }
  };

  // Whether a subtree is real-only and of a shape the registers compute.
  // The tree marks such subtrees (node.real) but for calls of built-ins
  // with a real form, which the registers compute too: an operator over
  // them is real-only when its operator has a real form.
  static bool CanCompileReal(const RToken& n) {
    switch (n.kind) {
      case kNodeCall: return RealCallForm(n) != nullptr || IsScriptCall(n);
      case kNodeUnary:
        return (n.index == kOpNot || n.index == kOpMinus || n.index == kOpPlus) && CanCompileReal(n.children[0]);
      case kNodeBinary:
        return ByBinaryOperator<RHasRealOperator>(n.index) && CanCompileReal(n.children[0]) &&
               CanCompileReal(n.children[1]);
      default: break;
    }
    if (n.real == nullptr) return false;
    switch (n.kind) {
      case kNodeConstant: return n.value.IsReal();
      case kNodeFixedVariable: return n.where >= 0 || n.argument >= 0;
      case kNodeVariable: return IsRealElement(n);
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

  // A modulo by a constant whole divisor (see interp::IsWholeDivisor): the
  // divisor in register c and as the multiplier of a remainder taken by
  // multiplying (exact for every 32-bit dividend and divisor).
  RInstruction& ModWhole(RInstruction& i, double divisor) {
    i.c = Constant(divisor);
    const int64_t d = static_cast<int64_t>(divisor);
    i.divisor = static_cast<uint32_t>(d < 0 ? -d : d);
    i.magic = UINT64_MAX / i.divisor + 1;
    return i;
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
    if (const RPinnedLocal* p = PinOf(n)) {
      o.reg = p->reg;
    } else if (n.kind == kNodeFixedVariable && n.where == interp::kWhereLocal && !reads_in_order_) {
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
  static bool IsFused(uint16_t op) { return op >= kInsElem1Get && op < kInsPin; }

  // Emits the computation of a real-only subtree (CanCompileReal) and gives
  // the register holding it; any guard that fails goes to fail. A copy
  // reads a variable or element that is copied whole: only a real keeping
  // no text passes its guard.
  uint16_t Real(const RToken& n, int32_t fail, bool copy = false) {
    switch (n.kind) {
      case kNodeConstant: return Constant(n.value.real);
      case kNodeFixedVariable: {
        // A pinned local holds a plain real, which a copy stores as is.
        if (const RPinnedLocal* p = PinOf(n)) return p->reg;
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
        const RToken& index = n.children[1];
        if (n.child_count() == 2 && index.kind == kNodeBinary && index.index == kOpMod &&
            interp::IsWholeDivisor(index.children[1])) {
          const uint16_t dividend = Real(index.children[0], fail);
          const uint16_t r = Temp();
          RInstruction& i = ModWhole(Emit(copy ? kInsElem1CopyMod : kInsElem1GetMod, &n), index.children[1].value.real);
          i.a = r;
          i.b = dividend;
          i.fail = fail;
          i.cache = element_caches_++;
          return r;
        }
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
      case kNodeCall: {
        if (IsScriptCall(n)) return ScriptCall(n, fail, copy);
        // The arguments read as copies: a built-in may give one back whole,
        // and its form sees reals alone.
        RRealCall call;
        call.form = RealCallForm(n);
        call.argc = n.child_count();
        for (int32_t k = 0; k < call.argc; ++k) call.args[k] = Real(n.children[static_cast<size_t>(k)], fail, true);
        const uint16_t r = Temp();
        RInstruction& i = Emit(kInsCallReal, &n);
        i.a = r;
        i.x = static_cast<int32_t>(calls_.size());
        i.fail = fail;
        calls_.push_back(call);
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
        if (op == kInsMod && interp::IsWholeDivisor(n.children[1])) {
          const uint16_t l = Real(n.children[0], fail);
          const uint16_t r = Temp();
          ModWhole(Emit(kInsModWhole, &n), n.children[1].value.real).a = r;
          Stream().back().b = l;
          return r;
        }
        if (IsFused(op)) {
          const ROperand l = Operand(n.children[0], fail);
          const ROperand rr = Operand(n.children[1], fail);
          const uint16_t r = Temp();
          if (const uint16_t form = RegisterForm(n); form != 0 && !l.local && !rr.local) {
            RInstruction& i = Emit(form, &n);
            i.a = r;
            i.b = l.reg;
            i.c = rr.reg;
            return r;
          }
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

  // The arguments of a script call into registers, in order, read as
  // copies (the tree passes a variable's value whole); gives the call's
  // entry in calls_.
  int32_t ScriptCallArguments(const RToken& n, int32_t fail) {
    RRealCall call;
    call.argc = n.child_count();
    for (int32_t k = 0; k < call.argc; ++k) call.args[k] = Real(n.children[static_cast<size_t>(k)], fail, true);
    calls_.push_back(call);
    return static_cast<int32_t>(calls_.size()) - 1;
  }

  // A script call whose value goes on in registers: it goes there when it
  // is a real (one keeping no text, for a copy); else the instruction goes
  // to the statement's replay (see Replayed), as does every guard emitted
  // after it.
  uint16_t ScriptCall(const RToken& n, int32_t fail, bool copy) {
    const int32_t entry = ScriptCallArguments(n, fail);
    const uint16_t r = Temp();
    RInstruction& i = Emit(kInsCallScript, &n);
    i.a = r;
    i.x = entry;
    i.sense = copy;
    call_at_ = static_cast<int32_t>(Stream().size()) - 1;
    return r;
  }

  // After a statement's hot path is emitted: when it made a script call,
  // the call's other values and the guards that fail after it go to a
  // replay, which gives the tree the call's value and runs the statement
  // (its slow route, emitted by the caller right after) without calling
  // again. Nothing was stored yet, and what it reads before the call reads
  // the same (see CallOrder). Gives whether there was a call; must be
  // followed in cold code by the statement's slow route.
  bool Replayed(int32_t slow) {
    if (call_at_ < 0) return false;
    std::vector<RInstruction>& stream = Stream();
    const int32_t replay = NewLabel();
    RInstruction& call = stream[static_cast<size_t>(call_at_)];
    call.jump = replay;
    const RToken* node = call.node;
    for (size_t k = static_cast<size_t>(call_at_) + 1; k < stream.size(); ++k) {
      if (stream[k].fail == slow) stream[k].fail = replay;
    }
    call_at_ = -1;
    replay_ = {replay, node};
    return true;
  }
  // Emits the replay's injection at the start of a statement's slow route.
  void EmitReplay() {
    if (replay_.first < 0) return;
    Bind(replay_.first);
    Emit(kInsInject, replay_.second);
    replay_ = {-1, nullptr};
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
      RInstruction& i = EmitTreeRun(kInsCondTree, n);
      i.message = message;
      i.sense = sense;
      i.jump = target;
    };
    if (!CanCompileCondition(n)) {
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
    RInstruction& i = EmitTreeRun(kInsExecTree, n);
    i.sense = scratch;
    i.brk = loop.brk;
    i.cont = loop.cont;
  }

  void Step(const RToken& n) {
    if (stepped_) Emit(kInsStep, &n);
  }

  // A statement run as the tree's Exec runs it: its step, then it.
  void ExecStatement(const RToken& n, bool scratch, const RLoop& loop) {
    // Past a limit nothing is made: the rest need not be translated.
    if (OverLimits()) return;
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
      case kNodeWhile:
        Step(n);
        PinnedLoop(n, loop, [&](const RLoop&) {
          // The test sits below the body: one jump a round.
          const RReentry reentry = std::exchange(reentry_, RReentry{});
          const int32_t top = NewLabel(), again = NewLabel(), test = NewLabel(), end = NewLabel();
          Emit(kInsJump).jump = test;
          Bind(top);
          ExecStatement(n.children[1], scratch, RLoop{end, again});
          Bind(again);
          Reentry(reentry);
          Bind(test);
          Condition(n.children[0], "Boolean expression expected", true, top);
          Bind(end);
        });
        return;
      case kNodeDo:
        Step(n);
        PinnedLoop(n, loop, [&](const RLoop&) {
          const RReentry reentry = std::exchange(reentry_, RReentry{});
          const int32_t top = NewLabel(), test = NewLabel(), end = NewLabel();
          Bind(top);
          ExecStatement(n.children[0], scratch, RLoop{end, test});
          Bind(test);
          Reentry(reentry);
          Condition(n.children[1], "Boolean expression expected", false, top);
          Bind(end);
        });
        return;
      case kNodeFor:
        // The start and the step write the loop's scratch value, not the
        // result; their break or continue belongs to the enclosing loop.
        Step(n);
        ExecStatement(n.children[0], true, loop);
        PinnedLoop(n, loop, [&](const RLoop& outer) {
          const RReentry reentry = std::exchange(reentry_, RReentry{});
          const int32_t top = NewLabel(), next = NewLabel(), test = NewLabel(), end = NewLabel();
          Emit(kInsJump).jump = test;
          Bind(top);
          ExecStatement(n.children[3], scratch, RLoop{end, next});
          Bind(next);
          Reentry(reentry);
          if (!StepAndTest(n, outer, top, test, end)) ExecStatement(n.children[2], true, outer);
          Bind(test);
          Condition(n.children[1], "Expression expected", true, top);
          Bind(end);
        });
        return;
      case kNodeBreak:
      case kNodeContinue: {
        Step(n);
        const bool is_break = n.kind == kNodeBreak;
        const int32_t target = is_break ? loop.brk : loop.cont;
        if (target >= 0) {
          Emit(kInsJump).jump = target;
        } else {
          Leave(is_break ? interp::kBreakCode : interp::kContinueCode);
        }
        return;
      }
      case kNodeExit:
        Step(n);
        Leave(interp::kExitCode);
        return;
      case kNodeRepeat:
        Step(n);
        Repeat(n, scratch);
        return;
      case kNodeSwitch:
        Step(n);
        Switch(n, scratch, loop);
        return;
      case kNodeWith:
        Step(n);
        With(n, scratch, loop);
        return;
      case kNodeVar:
      case kNodeEmpty: Step(n); return;
      case kNodeReturn: Step(n); Return(n, scratch); return;
      case kNodeAssign:
        if (!CanAssign(n)) break;
        Step(n);
        Assign(n, scratch, loop);
        return;
      case kNodeCall:
        if (!IsScriptCall(n) || HasScriptCallArgument(n)) break;
        Step(n);
        CallStatement(n, scratch);
        return;
      default: break;
    }
    TreeStatement(n, scratch, loop);
  }

  // A register of a statement's own (a repeat's count), the same in both
  // forms of a loop around it, so that a round that leaves the pinned form
  // for the guarded one carries on with it.
  uint16_t StatementRegister(const RToken& n) {
    const auto [found, added] = statement_registers_.emplace(&n, 0);
    if (added) found->second = static_cast<uint16_t>(kPinnedFlag | pinned_registers_++);
    if (pinned_registers_ > kMaxPinned) broken_ = true;
    return found->second;
  }

  // A repeat: its count rounded into its register (by the tree when the
  // count is not real-only, calls a script, as a condition may not, or a
  // read fails), then the body while rounds
  // are left; break leaves it and continue goes to the next round.
  void Repeat(const RToken& n, bool scratch) {
    const uint16_t left = StatementRegister(n);
    const RToken& count = n.children[0];
    const int32_t counted = NewLabel();
    auto tree = [&] { EmitTreeRun(kInsRepeatTree, n).a = left; };
    if (CanCompileCondition(count)) {
      next_temp_ = 0;
      const int32_t slow = NewLabel();
      const uint16_t value = Real(count, slow);
      RInstruction& i = Emit(kInsRepeatSet, &n);
      i.a = left;
      i.b = value;
      Cold([&] {
        Bind(slow);
        tree();
        Emit(kInsJump).jump = counted;
      });
    } else {
      tree();
    }
    Bind(counted);
    const int32_t top = NewLabel(), next = NewLabel(), end = NewLabel();
    Emit(kInsJump).jump = next;
    Bind(top);
    ExecStatement(n.children[1], scratch, RLoop{end, next});
    Bind(next);
    RInstruction& i = Emit(kInsRepeatNext, &n);
    i.a = left;
    i.jump = top;
    Bind(end);
  }

  // A switch: the tree evaluates the value and the cases up to the one
  // that matches, and the instruction jumps through the table of case
  // labels after it; the statements follow in order, so a case without a
  // break falls through to the next. Break leaves the switch, continue
  // belongs to the enclosing loop.
  void Switch(const RToken& n, bool scratch, const RLoop& loop) {
    const int32_t end = NewLabel();
    std::vector<std::pair<int32_t, int32_t>> entries;  // child index, label
    for (int32_t k = 1; k < n.child_count(); ++k) {
      const RToken& child = n.children[static_cast<size_t>(k)];
      if (child.kind == kNodeCase || child.kind == kNodeDefault) entries.emplace_back(k, NewLabel());
    }
    RInstruction& select = EmitTreeRun(kInsSwitchTree, n);
    select.x = static_cast<int32_t>(entries.size());
    select.jump = end;
    for (const auto& [index, label] : entries) {
      RInstruction& entry = Emit(kInsSwitchCase, &n);
      entry.x = index;
      entry.jump = label;
    }
    size_t next_entry = 0;
    for (int32_t k = 1; k < n.child_count(); ++k) {
      if (next_entry < entries.size() && entries[next_entry].first == k) {
        Bind(entries[next_entry++].second);
        continue;
      }
      ExecStatement(n.children[static_cast<size_t>(k)], scratch, RLoop{end, loop.cont});
    }
    Bind(end);
  }

  // A with: the tree evaluates the target, then the body runs once for
  // each instance found (as that instance, the previous self as other),
  // self and other restored after each round. Over several instances,
  // break leaves the with and continue goes to the next instance; over
  // one, break leaves the enclosing loop too and continue only the with.
  void With(const RToken& n, bool scratch, const RLoop& loop) {
    const auto [found, added] = with_runs_.emplace(&n, static_cast<int32_t>(with_runs_.size()));
    const int32_t run = found->second;
    const int32_t top = NewLabel(), next = NewLabel(), broken = NewLabel(), end = NewLabel();
    RInstruction& start = EmitTreeRun(kInsWithStart, n);
    start.x = run;
    start.jump = end;
    Bind(top);
    ExecStatement(n.children[1], scratch, RLoop{broken, next});
    Bind(next);
    RInstruction& round = Emit(kInsWithNext, &n);
    round.x = run;
    round.jump = top;
    Bind(end);
    Cold([&] {
      Bind(broken);
      RInstruction& leave = Emit(kInsWithBreak, &n);
      leave.x = run;
      leave.jump = end;
      if (loop.brk >= 0) Emit(kInsJump).jump = loop.brk;
      else Leave(interp::kBreakCode);
    });
  }

  static bool HasScriptCallArgument(const RToken& n) {
    for (const RToken& argument : n.children) {
      if (HasScriptCall(argument)) return true;
    }
    return false;
  }

  // A script called as a statement: its value is the statement's result
  // (the script writes it as it runs). A failed guard among the arguments
  // leaves the call to the tree.
  void CallStatement(const RToken& n, bool scratch) {
    next_temp_ = 0;
    const int32_t slow = NewLabel(), after = NewLabel();
    const int32_t entry = ScriptCallArguments(n, slow);
    RInstruction& i = Emit(kInsCallScriptExec, &n);
    i.x = entry;
    i.sense = scratch;
    Bind(after);
    Cold([&] {
      Bind(slow);
      EmitTreeRun(kInsExecRaw, n).sense = scratch;
      Emit(kInsJump).jump = after;
    });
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
    if (const RPinnedLocal* p = PinOf(counter)) {
      const uint16_t amount = Real(step.children[1], slow);
      const uint16_t limit = Real(bound, slow);
      RInstruction& i = Emit(static_cast<uint16_t>(kInsStepLtReg + (base - kInsStepLt) / 4), &step);
      i.a = p->reg;
      i.b = amount;
      i.c = limit;
      i.jump = top;
    } else {
      const ROperand amount = Operand(step.children[1], slow);
      const ROperand limit = Operand(bound, slow);
      RInstruction& i = EmitFused(base, step, amount, limit, slow);
      i.x = counter.slot_hint;
      i.y = counter.index;
      i.jump = top;
    }
    Emit(kInsJump).jump = end;
    Cold([&] {
      Bind(slow);
      RInstruction& tree = EmitTreeRun(kInsExecRaw, step);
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
    // text a real keeps); an operator's or call's value or a constant is a
    // plain real.
    const bool computed = value.kind == kNodeBinary || value.kind == kNodeUnary || value.kind == kNodeConstant ||
                          value.kind == kNodeCall;
    auto tree = [&] { EmitTreeRun(kInsReturnTree, n).sense = scratch; };
    if (!computed || !CanCompileReal(value) || !CallsInOrderOf(value)) {
      tree();
      return;
    }
    next_temp_ = 0;
    const int32_t slow = NewLabel();
    reads_in_order_ = HasScriptCall(value);
    // A script's value returned is its whole value.
    const uint16_t r = Real(value, slow, value.kind == kNodeCall);
    RInstruction& i = Emit(kInsReturnReal, &n);
    i.b = r;
    i.sense = scratch;
    Replayed(slow);
    reads_in_order_ = false;
    Cold([&] {
      EmitReplay();
      Bind(slow);
      tree();
    });
  }

  // An assignment of a real-only right side to a user variable, or to an
  // element with real-only indices, of a constant target.
  static bool CanAssign(const RToken& n) {
    const RToken& variable = n.children[0];
    if (!CanCompileReal(n.children[1]) || !CallsInOrder(n)) return false;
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
    reads_in_order_ = HasScriptCall(n);
    const int32_t slow = NewLabel(), after = NewLabel();
    const bool element = variable.kind == kNodeVariable;
    if (element) {
      // Indices first, as operands of the store; the value in register a.
      // With a script call in the statement, each index is computed and
      // checked where the tree resolves it, before anything after it: the
      // tree reports a bad index before it makes a later call.
      const bool calls = reads_in_order_;
      const ROperand row = calls ? CheckedIndex(variable.children[1], slow) : Operand(variable.children[1], slow);
      const ROperand column = variable.child_count() < 3 ? ROperand{}
                              : calls                    ? CheckedIndex(variable.children[2], slow)
                                                         : Operand(variable.children[2], slow);
      const uint16_t value = Real(n.children[1], slow, CopiesWhole(n));
      RInstruction& i = EmitFused(variable.child_count() == 3 ? kInsElem2Assign : kInsElem1Assign, n, row, column, slow);
      i.a = value;
      i.x = n.index;
      i.sense = scratch;
      i.cache = element_caches_++;
    } else if (const RPinnedLocal* p = PinOf(variable)) {
      AssignPinned(n, p->reg, slow);
      Stream().back().sense = scratch;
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
    Replayed(slow);
    reads_in_order_ = false;
    Cold([&] {
      EmitReplay();
      Bind(slow);
      RInstruction& tree = EmitTreeRun(kInsExecRaw, n);
      tree.sense = scratch;
      tree.brk = loop.brk;
      tree.cont = loop.cont;
      Emit(kInsJump).jump = after;
    });
  }

  // An element index in a register, checked to be a whole number in range
  // (else the guard fails: the tree rounds or reports it).
  ROperand CheckedIndex(const RToken& n, int32_t fail) {
    ROperand o;
    o.reg = Real(n, fail);
    RInstruction& i = Emit(kInsIndexGuard, &n);
    i.b = o.reg;
    i.fail = fail;
    return o;
  }

  // An assignment to a pinned local, in its register: the value computed
  // into it directly when it is an operator with a storing form.
  void AssignPinned(const RToken& n, uint16_t target, int32_t slow) {
    const RToken& value = n.children[1];
    if (const uint16_t set = StoringForm(n); set != 0) {
      const uint16_t l = Real(value.children[0], slow);
      if (set == kInsModSet && interp::IsWholeDivisor(value.children[1])) {
        RInstruction& i = ModWhole(Emit(kInsModWholeSetReg, &value), value.children[1].value.real);
        i.a = target;
        i.b = l;
        return;
      }
      const uint16_t r = Real(value.children[1], slow);
      const bool fractions = set != kInsDivSet && set != kInsModSet && OfFractions(value);
      RInstruction& i = Emit(static_cast<uint16_t>(fractions ? kInsAddSetRegFrac + (set - kInsAddSet) / 4
                                                             : kInsAddSetReg + (set - kInsAddSet) / 4), &value);
      i.a = target;
      i.b = l;
      i.c = r;
      i.fail = slow;
      return;
    }
    const uint16_t v = Real(value, slow);
    if (n.index >= 103 && n.index <= 105) {
      // -=, *= and /= as the operator's storing form on the local itself.
      RInstruction& i = Emit(static_cast<uint16_t>(kInsSubSetReg + (n.index - 103)), &n);
      i.a = target;
      i.b = target;
      i.c = v;
      i.fail = slow;
      return;
    }
    const uint16_t op = n.index == kAssignPlain ? kInsSetReg : n.index == 102 ? kInsAddReg : kInsAssignReg;
    RInstruction& i = Emit(op, &n);
    i.a = target;
    i.b = v;
    i.x = n.index;
    i.fail = slow;
  }

  // Where a loop's rounds meet before its next test: in its guarded form an
  // instruction that enters the pinned form at the same place once the
  // locals allow (a local first made in the loop's body), in the pinned
  // form that place.
  struct RReentry {
    int32_t set = -1, label = -1;
  };
  void Reentry(const RReentry& reentry) {
    if (reentry.set < 0) return;
    if (pinned_set_ >= 0) {
      Bind(reentry.label);
      return;
    }
    RInstruction& i = Emit(kInsRepin);
    i.x = reentry.set;
    i.jump = reentry.label;
    i.cache = repins_++;
  }

  // The run ends: the locals end with it, so registers need not go back.
  void Leave(int code) { Emit(kInsLeave).x = code; }

  // ---- pinned locals ----

  // The pinned local a node reads, when the loop being compiled keeps it
  // in a register.
  const RPinnedLocal* PinOf(const RToken& n) const {
    if (pinned_set_ < 0 || n.kind != kNodeFixedVariable || n.where != interp::kWhereLocal) return nullptr;
    for (const RPinnedLocal& p : pin_sets_[static_cast<size_t>(pinned_set_)]) {
      if (p.id == n.index) return &p;
    }
    return nullptr;
  }

  // An instruction that runs n through the tree. Outside pinned loops it is
  // where a pinned loop's own instruction for n carries on when the tree
  // turned one of its locals into something else; inside, it writes the
  // registers of the locals n names back first and reads them back after
  // (the tree can see no others, and the run's locals end with it).
  RInstruction& EmitTreeRun(uint16_t op, const RToken& n) {
    if (pinned_set_ < 0) {
      const int32_t twin = NewLabel();
      Bind(twin);
      if (!twins_.emplace(std::pair{&n, op}, twin).second) twins_[{&n, op}] = -1;
      return Emit(op, &n);
    }
    const int32_t named = NamedSet(n);
    int32_t twin = -1;
    if (named >= 0) {
      const auto found = twins_.find({&n, op});
      twin = found == twins_.end() ? -1 : found->second;
      if (twin < 0) broken_ = true;
    }
    RInstruction& i = Emit(op, &n);
    i.pins = pinned_set_;
    i.named = named;
    i.deopt = twin;
    return i;
  }

  // The pinned locals a subtree names (any variable node with their id:
  // only those can the tree read or change there), as a new set; -1 when
  // there are none.
  int32_t NamedSet(const RToken& n) {
    std::vector<RPinnedLocal> named;
    const std::vector<RPinnedLocal>& pinned = pin_sets_[static_cast<size_t>(pinned_set_)];
    auto visit = [&](auto& self, const RToken& t) -> void {
      if (t.kind == kNodeFixedVariable || t.kind == kNodeVariable) {
        for (const RPinnedLocal& p : pinned) {
          if (p.id != t.index) continue;
          bool seen = false;
          for (const RPinnedLocal& q : named) seen = seen || q.id == p.id;
          if (!seen) named.push_back(p);
        }
      }
      for (const RToken& child : t.children) self(self, child);
    };
    visit(visit, n);
    if (named.empty()) return -1;
    pin_sets_.push_back(std::move(named));
    return static_cast<int32_t>(pin_sets_.size()) - 1;
  }

  // The locals a loop's compiled code reads or writes (following the
  // compiler's choices of what it translates), less any named as an array
  // or through a computed target anywhere in the loop: an element of a
  // local at 0, 0 is its plain value, which must stay in its slot.
  struct RLocalUse {
    std::vector<RPinnedLocal> used;
    std::vector<int32_t> excluded;
    void Add(const RToken& n, bool written) {
      for (RPinnedLocal& p : used) {
        if (p.id == n.index) {
          p.written = p.written || written;
          return;
        }
      }
      used.push_back({n.slot_hint, n.index, 0, written});
    }
  };
  static void ExpressionLocals(const RToken& n, RLocalUse& use) {
    if (n.kind == kNodeFixedVariable && n.where == interp::kWhereLocal) use.Add(n, false);
    for (const RToken& child : n.children) ExpressionLocals(child, use);
  }
  static void ConditionLocals(const RToken& n, RLocalUse& use) {
    if (CanCompileCondition(n)) ExpressionLocals(n, use);
  }
  static void StatementLocals(const RToken& n, RLocalUse& use) {
    switch (n.kind) {
      case kNodeBlock:
        for (const RToken& child : n.children) StatementLocals(child, use);
        return;
      case kNodeIf:
        ConditionLocals(n.children[0], use);
        for (size_t k = 1; k < n.children.size(); ++k) StatementLocals(n.children[k], use);
        return;
      case kNodeFor:
        StatementLocals(n.children[0], use);
        LoopLocals(n, use);
        return;
      case kNodeWhile:
      case kNodeDo: LoopLocals(n, use); return;
      case kNodeRepeat:
        ConditionLocals(n.children[0], use);
        StatementLocals(n.children[1], use);
        return;
      case kNodeSwitch:
        for (size_t k = 1; k < n.children.size(); ++k) StatementLocals(n.children[k], use);
        return;
      case kNodeWith: StatementLocals(n.children[1], use); return;
      case kNodeReturn: ConditionLocals(n.children[0], use); return;
      case kNodeCall:
        if (IsScriptCall(n) && !HasScriptCallArgument(n)) ExpressionLocals(n, use);
        return;
      case kNodeAssign:
        if (!CanAssign(n)) return;
        ExpressionLocals(n.children[1], use);
        if (n.children[0].kind == kNodeFixedVariable) {
          if (n.children[0].where == interp::kWhereLocal) use.Add(n.children[0], true);
        } else {
          ExpressionLocals(n.children[0], use);
        }
        return;
      default: return;
    }
  }
  static void LoopLocals(const RToken& n, RLocalUse& use) {
    switch (n.kind) {
      case kNodeWhile:
        ConditionLocals(n.children[0], use);
        StatementLocals(n.children[1], use);
        return;
      case kNodeDo:
        StatementLocals(n.children[0], use);
        ConditionLocals(n.children[1], use);
        return;
      default:
        ConditionLocals(n.children[1], use);
        StatementLocals(n.children[2], use);
        StatementLocals(n.children[3], use);
        return;
    }
  }
  static void ExcludedLocals(const RToken& n, RLocalUse& use) {
    if (n.kind == kNodeVariable) use.excluded.push_back(n.index);
    for (const RToken& child : n.children) ExcludedLocals(child, use);
  }

  // Emits a loop through emit twice when its compiled code uses locals:
  // first (on the cold path) its guarded form, then the form that keeps
  // those locals in registers, entered through an instruction that checks
  // them all and goes to the guarded form when one is missing or not a
  // plain real, and left through one that writes them back. Loops inside a
  // pinned loop are part of it. emit gets the labels that leave to the
  // enclosing loop (a for loop's step may break or continue it): in the
  // pinned form they write the locals back first.
  template <class F>
  void PinnedLoop(const RToken& n, const RLoop& outer, F emit) {
    RLocalUse use;
    if (pinned_set_ < 0) {
      LoopLocals(n, use);
      ExcludedLocals(n, use);
    }
    std::vector<RPinnedLocal> pins;
    for (const RPinnedLocal& p : use.used) {
      if (std::find(use.excluded.begin(), use.excluded.end(), p.id) == use.excluded.end()) pins.push_back(p);
    }
    if (pins.empty()) {
      emit(outer);
      return;
    }
    for (RPinnedLocal& p : pins) p.reg = static_cast<uint16_t>(kPinnedFlag | pinned_registers_++);
    if (pinned_registers_ > kMaxPinned) {
      broken_ = true;
      return;
    }
    const int32_t set = static_cast<int32_t>(pin_sets_.size());
    pin_sets_.push_back(std::move(pins));
    const RReentry reentry{set, NewLabel()};
    const int32_t guarded = NewLabel(), after = NewLabel();
    Cold([&] {
      Bind(guarded);
      reentry_ = reentry;
      emit(outer);
      Emit(kInsJump).jump = after;
    });
    RInstruction& pin = Emit(kInsPin);
    pin.x = set;
    pin.fail = guarded;
    RLoop leaving;
    leaving.brk = NewLabel();
    leaving.cont = NewLabel();
    Cold([&] {
      for (const auto& [label, target, code] : {std::tuple{leaving.brk, outer.brk, interp::kBreakCode},
                                               std::tuple{leaving.cont, outer.cont, interp::kContinueCode}}) {
        Bind(label);
        Emit(kInsUnpin).x = set;
        if (target >= 0) Emit(kInsJump).jump = target;
        else Emit(kInsLeave).x = code;
      }
    });
    pinned_set_ = set;
    reentry_ = reentry;
    emit(leaving);
    pinned_set_ = -1;
    Emit(kInsUnpin).x = set;
    Bind(after);
  }

  bool stepped_;
  int32_t level_ = 0;  // 0: the hot path; 1 and up: cold code, by depth
  bool broken_ = false;
  int32_t pinned_set_ = -1;  // the set of the pinned loop being compiled
  RReentry reentry_;         // for the loop PinnedLoop is about to emit
  int32_t repins_ = 0;
  int32_t pinned_registers_ = 0;
  std::vector<std::vector<RPinnedLocal>> pin_sets_;
  // Instructions that run a node through the tree outside pinned loops, by
  // node and kind (-1 when not one of a kind).
  struct RTwinHash {
    size_t operator()(const std::pair<const RToken*, uint16_t>& k) const {
      return std::hash<const void*>()(k.first) ^ (static_cast<size_t>(k.second) << 48);
    }
  };
  std::unordered_map<std::pair<const RToken*, uint16_t>, int32_t, RTwinHash> twins_;
  std::vector<std::vector<RInstruction>> streams_ = std::vector<std::vector<RInstruction>>(1);
  std::vector<std::pair<int32_t, int32_t>> labels_;
  std::vector<double> constants_;
  std::unordered_map<uint64_t, size_t> constant_index_;  // by the bits of the constant
  size_t tree_nodes_ = 0;
  std::vector<RRealCall> calls_;
  std::unordered_map<int32_t, EKind> local_kinds_;  // by variable id
  std::map<const RToken*, uint16_t> statement_registers_;
  std::map<const RToken*, int32_t> with_runs_;  // the same run in both forms of a loop
  // The script call of the statement being emitted (its instruction's
  // place in the stream; -1: none), then its replay label and node.
  int32_t call_at_ = -1;
  // In a statement with a script call, every local is read where the tree
  // reads it, not by the operator using it: one missing before the call
  // must stop the statement before the call is made.
  bool reads_in_order_ = false;
  std::pair<int32_t, const RToken*> replay_{-1, nullptr};
  int32_t next_temp_ = 0, max_temps_ = 0;
  int32_t element_caches_ = 0;
};

}  // namespace

// The while, do and for loops are the ones the compiled form runs itself.
bool HasCompiledLoop(const RToken& n) {
  if (n.kind == kNodeWhile || n.kind == kNodeDo || n.kind == kNodeFor) return true;
  for (const RToken& child : n.children) {
    if (HasCompiledLoop(child)) return true;
  }
  return false;
}

std::unique_ptr<RBytecode> CompileBytecode(const RToken& root, bool stepped) {
  // A program without such a loop runs each statement at most once, so
  // there is nothing to spread the compiled form's entry over: measured on
  // script calls, the tree runs it faster.
  if (root.kind != kNodeBlock || !HasCompiledLoop(root)) return nullptr;
  return CBytecodeCompiler(stepped).Compile(root);
}
