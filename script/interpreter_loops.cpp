// The for loops of the interpreter: the general loop, the counting loop
// (`for (i = a; i < b; i += c)` on a fixed-target variable) and, for a local
// counter whose body is one assignment of a real, the counting loop with the
// body run inline, its variables and array rows found once and kept while
// nothing but that body runs.
#include <cstdint>
#include <vector>

#include "script/interpreter_shared.h"

namespace interp {
namespace {

// A loop condition comparing a fixed-target user variable with a constant
// or another such variable, tested in place; false when the general route
// must evaluate it (a missing variable, a string).
[[gnu::always_inline]] inline bool TestComparisonInPlace(RExecContext& ctx, const RToken& node, bool& holds) {
  const RToken& right = node.children[1];
  const RValue* l = PeekOperand(ctx, node.children[0]);
  const RValue* r = right.kind == kNodeConstant ? &right.value : PeekOperand(ctx, right);
  double out = 0;
  if (l == nullptr || r == nullptr || !l->IsReal() || !r->IsReal() ||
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
  if (g_script.step_budget >= 0) return false;
  const RValue& c = node.children[1].value;
  RValue* v = PeekOperand(ctx, node.children[0]);
  double out = 0;
  if (v == nullptr || !v->IsReal() || !c.IsReal() || !ApplyCompoundReal(node.index, v->real, c.real, out)) return false;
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

// ---- fast bodies ----
//
// A fast body runs one assignment of a real (`=` or `+=`) whose right side
// is pure (constants, variables and elements read in place, real-only
// operators) into an existing real variable or element, and declines with
// nothing changed whenever it cannot (a missing variable or element, a
// string, an index that needs rounding, an operator that would fail); the
// body's own handler then runs the round. A fast body that writes a real
// into a value that exists grows or moves no list or row, so where it found
// its variables and rows stays valid until the loop runs anything else;
// Forget is called before that, and after a fast body that made a variable
// or a row. An element appended to a kept row moves that row alone, which
// is then kept again.

// What a fast body did: declined (nothing changed), ran in place, or ran
// and may have moved lists (the counter must be found again).
enum ERan { kRanNot, kRanInPlace, kRanMoving };

// The body run through its handler every round.
struct RAnyBody {
  RAnyBody(const RToken&, const RToken&) {}
  int Run(RExecContext&, const RToken&, const RValue&, double&) { return kRanNot; }
  void Forget() {}
};

// Where a fixed-target user variable lives, found on first use.
class CKeptVariable {
 public:
  explicit CKeptVariable(const RToken& node) : node_(node) {}
  [[gnu::always_inline]] RValue* Find(RExecContext& ctx) {
    if (value_ == nullptr) value_ = PeekUserVariable(ctx, node_);
    return value_;
  }
  void Forget() { value_ = nullptr; }

 private:
  const RToken& node_;
  RValue* value_ = nullptr;
};

// Where an index of an element comes from: the loop's counter, another local
// variable, a local variable modulo a constant whole divisor (a[i mod n])
// or any other real-only subtree.
enum EIndexSource : uint8_t { kIndexCounter, kIndexLocal, kIndexLocalModulo, kIndexReal };

inline bool IsLocalVariable(const RToken& node) { return node.kind == kNodeFixedVariable && node.where == kWhereLocal; }

inline uint8_t IndexSourceOf(const RToken& index, const RToken& counter) {
  if (IsLocalVariable(index)) return index.index == counter.index ? kIndexCounter : kIndexLocal;
  if (index.kind == kNodeBinary && index.index == kOpMod && IsLocalVariable(index.children[0]) &&
      IsWholeDivisor(index.children[1]))
    return kIndexLocalModulo;
  return kIndexReal;
}

// l mod d as an index, for a whole l within the int32 range (the remainder
// as RealModuloByWhole takes it); false otherwise, or out of range.
[[gnu::always_inline]] inline bool ModuloIndex(const RValue* l, double d, int32_t& index) {
  if (l == nullptr || !l->IsReal() || !IsSmallInteger(l->real)) return false;
  const int32_t m = static_cast<int32_t>(l->real) % static_cast<int32_t>(d);
  if (m < 0 || m >= kArrayRowSize) return false;
  index = m;
  return true;
}

// Whether an element has a constant target, lives in a user list and has
// one or two real-only indices (local variables among them).
inline bool IsKeepableElement(const RToken& node, int32_t indices) {
  if (node.kind != kNodeVariable || !node.constant_target || node.where < 0 || node.child_count() != indices + 1)
    return false;
  for (int32_t i = 1; i <= indices; ++i) {
    if (node.children[static_cast<size_t>(i)].real == nullptr) return false;
  }
  return true;
}

// An element with N indices: its indices computed each round, its row
// found once and kept while the indices stay in it.
template <int N>
class CKeptElement {
 public:
  // written is the variable the loop's body assigns to (or whose element).
  CKeptElement(const RToken& node, const RToken& counter, const RToken& written) : node_(node) {
    for (int i = 0; i < N; ++i) sources_[i] = IndexSourceOf(node.children[static_cast<size_t>(i + 1)], counter);
    // A row held by a local the body never writes (b[i, j] in a loop over
    // j) stays the same while the row is kept.
    const RToken& first = node.children[1];
    steady_row_ = N == 2 && sources_[0] == kIndexLocal &&
                  !(written.where == kWhereLocal && written.index == first.index);
  }
  // Computes the indices: false when one is out of range (or the general
  // route must compute it).
  [[gnu::always_inline]] bool Locate(RExecContext& ctx, const RValue& counter, int32_t& row, int32_t& column) {
    row = 0;
    if constexpr (N == 2) {
      if (steady_row_ && row_ >= 0) row = row_;
      else if (!Index(ctx, 0, counter, row)) return false;
      return Index(ctx, 1, counter, column);
    } else {
      return Index(ctx, 0, counter, column);
    }
  }
  // The element at the indices when it exists; else null.
  [[gnu::always_inline]] RValue* Find(RExecContext& ctx, int32_t row, int32_t column) {
    if (row == row_ && static_cast<uint32_t>(column - first_) < count_) [[likely]] return cells_ + column;
    return FindRow(ctx, row, column);
  }
  // The element named by the indices when they are in range and it exists;
  // else null.
  [[gnu::always_inline]] RValue* Find(RExecContext& ctx, const RValue& counter) {
    int32_t row = 0, column = 0;
    return Locate(ctx, counter, row, column) ? Find(ctx, row, column) : nullptr;
  }
  // Stores a value at the indices as the general route does, making the
  // variable, row and element when they are missing. An element just past
  // the end of the kept row is appended to it (the row alone may move, and
  // is kept again); anything else may move lists: true then.
  bool Store(RExecContext& ctx, int32_t row, int32_t column, const RValue& value) {
    if (row == row_ && (row | column) != 0 && static_cast<size_t>(column) == line_->size() &&
        g_script.element_budget < 0) {
      line_->push_back(value);
      Keep(row, line_);
      return false;
    }
    Forget();
    ListFor(ctx, node_).SetValueHinted(node_.index, row * kArrayRowSize + column, value, node_.slot_hint);
    return true;
  }
  void Forget() {
    row_ = -1;
    count_ = 0;
  }

 private:
  [[gnu::always_inline]] bool Index(RExecContext& ctx, int i, const RValue& counter, int32_t& index) {
    const RToken& node = node_.children[static_cast<size_t>(i + 1)];
    if (sources_[i] == kIndexReal) return RealIndex(ctx, node, index);
    if (sources_[i] == kIndexLocalModulo)
      return ModuloIndex(ValueIn<kWhereLocal>(ctx, node.children[0]), node.children[1].value.real, index);
    const RValue* v = sources_[i] == kIndexCounter ? &counter : ValueIn<kWhereLocal>(ctx, node);
    if (!IsPlainIndex(v)) return false;
    index = static_cast<int32_t>(v->real);
    return true;
  }
  // Looks the row up and keeps it; index 0 (row 0, column 0) is the plain
  // value, which is never kept.
  [[gnu::noinline]] RValue* FindRow(RExecContext& ctx, int32_t row, int32_t column) {
    CVariableList& list = ListFor(ctx, node_);
    std::vector<RValue>* line = list.RowHinted(node_.index, row, node_.slot_hint);
    if (line == nullptr) return (row | column) == 0 ? list.ElementHinted(node_.index, 0, 0, node_.slot_hint) : nullptr;
    Keep(row, line);
    if ((row | column) == 0) return list.ElementHinted(node_.index, 0, 0, node_.slot_hint);
    return static_cast<uint32_t>(column - first_) < count_ ? cells_ + column : nullptr;
  }

  void Keep(int32_t row, std::vector<RValue>* line) {
    row_ = row;
    line_ = line;
    first_ = row == 0 ? 1 : 0;
    cells_ = line->data();
    count_ = line->size() > static_cast<size_t>(first_) ? static_cast<uint32_t>(line->size()) - first_ : 0;
  }

  const RToken& node_;
  uint8_t sources_[N];
  bool steady_row_ = false;
  std::vector<RValue>* line_ = nullptr;
  int32_t row_ = -1;
  int32_t first_ = 0;
  uint32_t count_ = 0;
  RValue* cells_ = nullptr;
};

// A real-only right side of up to two levels of + - * and `mod` by a
// constant whole divisor over constants and local variables ((i * 2) mod 7,
// i * j + k), computed inline by the loop; any other operand is computed
// through its real handler. The shape is read when the loop starts.
enum EInlineOp : uint8_t { kInlineNone, kInlinePlus, kInlineMinus, kInlineTimes, kInlineModulo };
enum ELeaf : uint8_t { kLeafConstant, kLeafLocal, kLeafCall };

struct RLeaf {
  uint8_t kind = kLeafCall;
  const RToken* node = nullptr;
};

inline uint8_t InlineOpOf(const RToken& node) {
  if (node.kind != kNodeBinary || node.real == nullptr) return kInlineNone;
  switch (node.index) {
    case kOpPlus: return kInlinePlus;
    case kOpMinus: return kInlineMinus;
    case kOpTimes: return kInlineTimes;
    case kOpMod: return IsWholeDivisor(node.children[1]) ? kInlineModulo : kInlineNone;
    default: return kInlineNone;
  }
}

inline RLeaf LeafOf(const RToken& node) {
  if (node.kind == kNodeConstant) return {kLeafConstant, &node};
  if (IsLocalVariable(node)) return {kLeafLocal, &node};
  return {kLeafCall, &node};
}

[[gnu::always_inline]] inline bool LeafValue(RExecContext& ctx, const RLeaf& leaf, double& out) {
  if (leaf.kind == kLeafConstant) {
    out = leaf.node->value.real;
    return true;
  }
  if (leaf.kind == kLeafLocal) {
    const RValue* p = ValueIn<kWhereLocal>(ctx, *leaf.node);
    if (p == nullptr || !p->IsReal()) return false;
    out = p->real;
    return true;
  }
  return leaf.node->real(ctx, *leaf.node, out);
}

// The operators as ApplyRealBinary computes them (none of them fails).
[[gnu::always_inline]] inline double ApplyInline(uint8_t op, double l, double r) {
  double out = 0;
  switch (op) {
    case kInlinePlus: ApplyRealBinary<kOpPlus>(l, r, out); break;
    case kInlineMinus: ApplyRealBinary<kOpMinus>(l, r, out); break;
    case kInlineTimes: ApplyRealBinary<kOpTimes>(l, r, out); break;
    default: out = ModuloByWhole(l, r); break;
  }
  return out;
}

// One level: an operator on two leaves, or one leaf alone.
struct ROneLevel {
  uint8_t op = kInlineNone;
  RLeaf left, right;

  explicit ROneLevel(const RToken& node) : op(InlineOpOf(node)) {
    if (op == kInlineNone) {
      left = LeafOf(node);
    } else {
      left = LeafOf(node.children[0]);
      right = LeafOf(node.children[1]);
    }
  }
  [[gnu::always_inline]] bool Value(RExecContext& ctx, double& out) const {
    if (op == kInlineNone) return LeafValue(ctx, left, out);
    double l, r;
    if (!LeafValue(ctx, left, l) || !LeafValue(ctx, right, r)) return false;
    out = ApplyInline(op, l, r);
    return true;
  }
};

class CInlineReal {
 public:
  explicit CInlineReal(const RToken& node)
      : op_(InlineOpOf(node)),
        left_(op_ == kInlineNone ? node : node.children[0]),
        right_(op_ == kInlineNone ? node : node.children[1]) {}
  // The value; false when an operand is missing or no real.
  [[gnu::always_inline]] bool Value(RExecContext& ctx, double& out) const {
    if (op_ == kInlineNone) return left_.Value(ctx, out);
    double l, r;
    if (!left_.Value(ctx, l) || !right_.Value(ctx, r)) return false;
    out = ApplyInline(op_, l, r);
    return true;
  }

 private:
  uint8_t op_;
  ROneLevel left_, right_;
};

// Stores d into an existing real value, or adds it there (an assignment
// `+=`), and gives the value assigned; false, with nothing changed, when
// the value is missing or no real.
[[gnu::always_inline]] inline bool StoreReal(RValue* target, bool sum, double d, double& assigned) {
  if (target == nullptr || !target->IsReal()) return false;
  if (sum) d = ExtendedSum(target->real, d);
  SetRealValue(*target, d);
  assigned = d;
  return true;
}

inline bool IsSum(const RToken& body) { return body.index == 102; }

// `x = e` or `x += e`: e real-only, x a fixed-target user variable.
class RAssignVariable {
 public:
  RAssignVariable(const RToken& body, const RToken&)
      : target_(body.children[0]), right_(body.children[1]), sum_(IsSum(body)) {}
  [[gnu::always_inline]] int Run(RExecContext& ctx, const RToken&, const RValue&, double& assigned) {
    double d;
    return right_.Value(ctx, d) && StoreReal(target_.Find(ctx), sum_, d, assigned) ? kRanInPlace : kRanNot;
  }
  void Forget() { target_.Forget(); }

 private:
  CKeptVariable target_;
  CInlineReal right_;
  bool sum_;
};

// `a[..] = e` or `a[..] += e`: e real-only. `a[..] = e` also makes the
// element when it is missing (filling an array), as the general route
// would.
template <int N>
class RAssignElement {
 public:
  RAssignElement(const RToken& body, const RToken& counter)
      : target_(body.children[0], counter, body.children[0]), right_(body.children[1]), sum_(IsSum(body)) {}
  [[gnu::always_inline]] int Run(RExecContext& ctx, const RToken&, const RValue& counter, double& assigned) {
    int32_t row = 0, column = 0;
    if (!target_.Locate(ctx, counter, row, column)) return kRanNot;
    RValue* target = target_.Find(ctx, row, column);
    double d;
    if (!right_.Value(ctx, d)) return kRanNot;
    if (target != nullptr) return StoreReal(target, sum_, d, assigned) ? kRanInPlace : kRanNot;
    if (sum_) return kRanNot;
    assigned = d;
    return target_.Store(ctx, row, column, RValue(d)) ? kRanMoving : kRanInPlace;
  }
  void Forget() { target_.Forget(); }

 private:
  CKeptElement<N> target_;
  CInlineReal right_;
  bool sum_;
};

// `x = a[..]` or `x += a[..]`, x a fixed-target user variable.
template <int N>
class RAssignFromElement {
 public:
  RAssignFromElement(const RToken& body, const RToken& counter)
      : target_(body.children[0]), source_(body.children[1], counter, body.children[0]), sum_(IsSum(body)) {}
  [[gnu::always_inline]] int Run(RExecContext& ctx, const RToken&, const RValue& counter, double& assigned) {
    const RValue* p = source_.Find(ctx, counter);
    return p != nullptr && p->IsReal() && StoreReal(target_.Find(ctx), sum_, p->real, assigned) ? kRanInPlace
                                                                                                  : kRanNot;
  }
  void Forget() {
    target_.Forget();
    source_.Forget();
  }

 private:
  CKeptVariable target_;
  CKeptElement<N> source_;
  bool sum_;
};

// The fast bodies by shape.
enum EFastBody { kBodyAny, kBodyVariable, kBodyElement1, kBodyElement2, kBodyFromElement1, kBodyFromElement2 };

// The fast body for a loop over a local counter: `=` or `+=` of a real-only
// right side into a fixed-target user variable or a keepable element.
EFastBody FastBodyOf(const RToken& body, const RToken& counter) {
  if (counter.where != kWhereLocal || body.kind != kNodeAssign || (body.index != kAssignPlain && body.index != 102))
    return kBodyAny;
  const RToken& left = body.children[0];
  const RToken& right = body.children[1];
  if (right.real == nullptr) return kBodyAny;
  if (left.kind == kNodeFixedVariable && left.where >= 0) {
    if (IsKeepableElement(right, 1)) return kBodyFromElement1;
    if (IsKeepableElement(right, 2)) return kBodyFromElement2;
    return kBodyVariable;
  }
  if (IsKeepableElement(left, 1)) return kBodyElement1;
  if (IsKeepableElement(left, 2)) return kBodyElement2;
  return kBodyAny;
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
//
// B runs the body: first through its fast route (see RAssignVariable and the
// others above), which mostly moves nothing, so the counter stays where it
// is; when that route declines, through the body's handler, after which B
// forgets what it found and the counter is found again. The value a fast
// round assigns reaches the result slot when the loop ends or the body's
// handler runs next, whichever comes first.
template <int W, int32_t Op, bool ConstantLimit, class B>
[[gnu::always_inline]] inline int CountRounds(RExecContext& ctx, const RToken& node, RValue& result, double& last,
                                              bool& pending) {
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
  B fast(body, counter);
  RValue* v = ValueIn<W>(ctx, counter);
  for (;;) {
    bool holds = false;
    const RValue* l = ConstantLimit ? &limit.value : PeekUserVariable(ctx, limit);
    const bool in_place = v != nullptr && v->IsReal() && (ConstantLimit || (l != nullptr && l->IsReal()));
    if (in_place) [[likely]] {
      holds = CompareReals<Op>(v->real, l->real);
    } else if (EvaluateCondition(ctx, condition, "Expression expected", holds) != kDone) {
      return kError;
    }
    if (!holds) return kDone;
    const int ran = in_place ? fast.Run(ctx, body, *v, last) : kRanNot;
    if (ran != kRanNot) pending = true;
    if (ran == kRanInPlace) [[likely]] {
      SetRealValue(*v, ExtendedSum(v->real, delta));
      continue;
    }
    fast.Forget();
    if (ran == kRanNot) {
      if (pending) SetRealValue(result, last);
      pending = false;
      code = body.exec(ctx, body, result);
      if (code != kDone) [[unlikely]] {
        if (code == kBreakCode) return kDone;
        if (code != kContinueCode) return code;
      }
    }
    v = ValueIn<W>(ctx, stepped);
    if (v != nullptr && v->IsReal()) [[likely]] {
      SetRealValue(*v, ExtendedSum(v->real, delta));
    } else {
      code = step.exec(ctx, step, scratch);
      if (code != kDone) return code;
      v = ValueIn<W>(ctx, counter);
    }
  }
}

template <int W, int32_t Op, bool ConstantLimit, class B>
int ExecCountingFor(RExecContext& ctx, const RToken& node, RValue& result) {
  if (g_script.step_budget >= 0) [[unlikely]] return ExecFor<false, false>(ctx, node, result);
  double last = 0;
  bool pending = false;
  const int code = CountRounds<W, Op, ConstantLimit, B>(ctx, node, result, last, pending);
  if (pending) SetRealValue(result, last);
  return code;
}

bool IsComparison(int32_t op) { return op == kOpEqualSign || (op >= kOpLess && op <= kOpGreater); }

// Children are linked before their parent, so their where fields are set.
template <int32_t Op, bool C>
struct HCountingFor {
  template <int W> struct Of { static constexpr TNodeHandler handler = ExecCountingFor<W, Op, C, RAnyBody>; };
};

template <int32_t Op, bool C>
TNodeHandler FastCountingFor(EFastBody body) {
  switch (body) {
    case kBodyVariable: return ExecCountingFor<kWhereLocal, Op, C, RAssignVariable>;
    case kBodyElement1: return ExecCountingFor<kWhereLocal, Op, C, RAssignElement<1>>;
    case kBodyElement2: return ExecCountingFor<kWhereLocal, Op, C, RAssignElement<2>>;
    case kBodyFromElement1: return ExecCountingFor<kWhereLocal, Op, C, RAssignFromElement<1>>;
    case kBodyFromElement2: return ExecCountingFor<kWhereLocal, Op, C, RAssignFromElement<2>>;
    default: return nullptr;
  }
}

// The loop for the comparison Op; bodies run inline for the four ordering
// comparisons, the usual loop conditions.
template <int32_t Op>
TNodeHandler CountingForOp(int where, bool constant_limit, EFastBody body) {
  if constexpr (Op == kOpLess || Op == kOpLessEqual || Op == kOpGreater || Op == kOpGreaterEqual) {
    if (TNodeHandler h = constant_limit ? FastCountingFor<Op, true>(body) : FastCountingFor<Op, false>(body)) return h;
  }
  return constant_limit ? ByWhere<HCountingFor<Op, true>::template Of>(where)
                        : ByWhere<HCountingFor<Op, false>::template Of>(where);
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
  const bool limit_ok = (limit.kind == kNodeConstant && limit.value.IsReal()) ||
                        (limit.kind == kNodeFixedVariable && limit.where >= 0);
  if (!limit_ok) return nullptr;
  if (step.kind != kNodeAssign || (step.index != 102 && step.index != 103)) return nullptr;
  const RToken& stepped = step.children[0];
  const RToken& amount = step.children[1];
  if (stepped.kind != kNodeFixedVariable || stepped.index != counter.index || stepped.target != counter.target ||
      stepped.where != counter.where || amount.kind != kNodeConstant || !amount.value.IsReal())
    return nullptr;
  const bool c = limit.kind == kNodeConstant;
  const EFastBody body = FastBodyOf(node.children[3], counter);
  switch (condition.index) {
    case kOpLess: return CountingForOp<kOpLess>(counter.where, c, body);
    case kOpLessEqual: return CountingForOp<kOpLessEqual>(counter.where, c, body);
    case kOpEqual: return CountingForOp<kOpEqual>(counter.where, c, body);
    case kOpEqualSign: return CountingForOp<kOpEqualSign>(counter.where, c, body);
    case kOpNotEqual: return CountingForOp<kOpNotEqual>(counter.where, c, body);
    case kOpGreaterEqual: return CountingForOp<kOpGreaterEqual>(counter.where, c, body);
    case kOpGreater: return CountingForOp<kOpGreater>(counter.where, c, body);
    default: return nullptr;
  }
}

}  // namespace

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


}  // namespace interp
