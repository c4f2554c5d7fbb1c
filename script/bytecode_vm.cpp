// The loop that runs the compiled form: one indirect jump per instruction
// through a table of label addresses where the compiler supports it (a
// switch elsewhere). Registers are a frame of reals on the stack; locals are
// read and written in their slots of the execution's locals list, whose
// address is fetched again after anything the tree runs (which may grow the
// list).
#include <algorithm>
#include <cmath>
#include <memory>

#include "script/bytecode.h"
#include "script/bytecode_program.h"
#include "script/interpreter_shared.h"

using namespace interp;

namespace {

// The row of an array that an element instruction found last, kept for the
// rest of the run while only compiled instructions run: they write reals
// into values that exist and make nothing, so no list, variable or row
// moves or grows until the tree runs something, which starts a new epoch.
struct RRowCache {
  uint64_t epoch;
  int32_t row;
  uint32_t count;
  RValue* cells;
  std::vector<RValue>* line;
};

// The element at row and column found through the lists (the plain value
// for 0, 0), keeping its row in the cache; null when it does not exist.
[[gnu::noinline]] RValue* FindElement(RExecContext& ctx, const RToken& variable, int32_t row, int32_t column,
                                      RRowCache& cache, uint64_t epoch) {
  CVariableList& list = ListFor(ctx, variable);
  if ((row | column) == 0) return list.ElementHinted(variable.index, 0, 0, variable.slot_hint);
  std::vector<RValue>* const line = list.RowHinted(variable.index, row, variable.slot_hint);
  if (line == nullptr) return nullptr;
  cache = {epoch, row, static_cast<uint32_t>(line->size()), line->data(), line};
  return static_cast<size_t>(column) < line->size() ? line->data() + column : nullptr;
}

// A real that keeps no text: the only value a copy may store as its real
// alone (a real keeps text only when it has a string part, never an empty
// one).
[[gnu::always_inline]] inline bool IsPlainReal(const RValue& v) { return v.IsReal() && v.Str().empty(); }

// The row and column an element's one index i (row 0) or two indices i
// and j name, when they are whole numbers in range; else not ok (the tree
// rounds or reports them). Returned by value: no local's address is taken,
// which keeps the loop's frame small under the address sanitizer.
struct RCell {
  int32_t row, column;
  bool ok;
};
[[gnu::always_inline]] inline RCell WholeIndices(double i, double j, bool two) {
  if (!(i >= 0 && i < kArrayRowSize && i == static_cast<double>(static_cast<int32_t>(i)))) return {0, 0, false};
  if (!two) return {0, static_cast<int32_t>(i), true};
  if (!(j >= 0 && j < kArrayRowSize && j == static_cast<double>(static_cast<int32_t>(j)))) return {0, 0, false};
  return {static_cast<int32_t>(i), static_cast<int32_t>(j), true};
}

// The existing real element at a row and column in range of a
// constant-target user variable; else null (the tree then decides).
[[gnu::always_inline]] inline RValue* RealElementAt(RExecContext& ctx, const RToken& variable, int32_t row,
                                                    int32_t column, RRowCache& cache, uint64_t epoch) {
  RValue* p;
  if (cache.epoch == epoch && cache.row == row && (row | column) != 0) [[likely]] {
    // The kept row is the whole row: a column past its end does not exist.
    p = static_cast<uint32_t>(column) < cache.count ? cache.cells + column : nullptr;
  } else {
    p = FindElement(ctx, variable, row, column, cache, epoch);
  }
  return p != nullptr && p->IsReal() ? p : nullptr;
}

// The same for indices i (and j) that must be whole numbers in range.
[[gnu::always_inline]] inline RValue* RealElement(RExecContext& ctx, const RToken& variable, double i, double j,
                                                  bool two, RRowCache& cache, uint64_t epoch) {
  const auto [row, column, ok] = WholeIndices(i, j, two);
  return ok ? RealElementAt(ctx, variable, row, column, cache, epoch) : nullptr;
}

// The arithmetic of the loop's instructions. Under the address sanitizer
// every inlined copy of it keeps its locals in a frame slot of their own,
// which made the loop's frame several kilobytes (deep recursion through
// scripts then ran out of stack before the call limit): there, each is a
// call instead. A result and whether the operator succeeded (false where it
// would fail: the tree then reports it).
#if defined(__SANITIZE_ADDRESS__)
#define RUNNER_VM_ARITHMETIC [[gnu::noinline]]
#else
#define RUNNER_VM_ARITHMETIC [[gnu::always_inline]] inline
#endif
struct RResult {
  double value;
  bool ok;
};
template <int32_t Op>
RUNNER_VM_ARITHMETIC RResult Binary(double l, double r) {
  RResult o{0, false};
  o.ok = ApplyRealBinary<Op>(l, r, o.value);
  return o;
}
RUNNER_VM_ARITHMETIC RResult BinaryDynamic(int32_t op, double l, double r) {
  RResult o{0, false};
  o.ok = ApplyRealBinaryDynamic(op, l, r, o.value);
  return o;
}
RUNNER_VM_ARITHMETIC RResult Compound(int32_t assignment, double l, double r) {
  RResult o{0, false};
  o.ok = ApplyCompoundReal(assignment, l, r, o.value);
  return o;
}
RUNNER_VM_ARITHMETIC double Sum(double l, double r) { return ExtendedSum(l, r); }
RUNNER_VM_ARITHMETIC double SumOfFractions(double l, double r) { return ExtendedSumOfFractions(l, r); }
RUNNER_VM_ARITHMETIC double ProductOfFractions(double l, double r) { return ExtendedProductOfFractions(l, r); }
template <int32_t Op>
RUNNER_VM_ARITHMETIC bool Compare(double l, double r) {
  return CompareReals<Op>(l, r);
}
// l mod the constant whole divisor of the instruction (register c): for a
// whole l in the int32 range, the remainder of |l| by multiplying with the
// instruction's multiplier, signed as l (as ModuloByWhole's 32-bit remainder
// is); otherwise RealModulo.
[[gnu::always_inline]] inline int32_t RemainderByConstant(int32_t a, uint32_t size, uint64_t magic) {
  const uint32_t u = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
  __extension__ using RWide = unsigned __int128;
  const auto m = static_cast<int32_t>((static_cast<RWide>(magic * u) * size) >> 64);
  return a < 0 ? -m : m;
}
RUNNER_VM_ARITHMETIC double ModuloByConstant(double l, double divisor, uint32_t size, uint64_t magic) {
  if (IsSmallInteger(l)) [[likely]] return static_cast<double>(RemainderByConstant(static_cast<int32_t>(l), size, magic));
  return RealModulo(l, divisor);
}
// The cell an element's one index, l mod that divisor, names (as
// WholeIndices of ModuloByConstant's result, without the trip through a
// real for a whole l).
RUNNER_VM_ARITHMETIC RCell ModuloCell(double l, double divisor, uint32_t size, uint64_t magic) {
  if (IsSmallInteger(l)) [[likely]] {
    const int32_t m = RemainderByConstant(static_cast<int32_t>(l), size, magic);
    return {0, m, m >= 0 && m < kArrayRowSize};
  }
  return WholeIndices(RealModulo(l, divisor), 0, false);
}
// A built-in's real form on the registers of a call's arguments: false
// where the built-in would report an error (the tree then makes the call).
RUNNER_VM_ARITHMETIC bool CallRealForm(const RRealCall& call, const double* r, double& out) {
  double args[kMaxCallArguments];
  for (int32_t k = 0; k < call.argc; ++k) args[k] = r[call.args[k]];
  return call.form(args, call.argc, out);
}
#undef RUNNER_VM_ARITHMETIC

[[gnu::noinline]] int StepBudgetExhausted(RExecContext& ctx, const RToken& node) {
  return Fail(ctx, node.position, "Step budget exhausted.");
}

// A plain assignment of the real d to an element that does not exist, its
// indices whole numbers in range: stored as the tree stores it, making the
// variable, row and element (within the element budget). The caller then
// begins a new epoch (lists and rows may have moved). An element just past
// the end of the row the cache keeps is appended to it, and the cache keeps
// the row for that next epoch. False, with nothing done, when the indices are not such numbers or
// the element exists (the tree then decides).
[[gnu::noinline]] bool StoreNewElement(RExecContext& ctx, const RToken& variable, double i, double j, bool two,
                                       double d, RRowCache& cache, uint64_t epoch) {
  const auto [row, column, ok] = WholeIndices(i, j, two);
  if (!ok) return false;
  if (cache.epoch == epoch && cache.row == row && (row | column) != 0 &&
      static_cast<uint32_t>(column) == cache.count && g_script.element_budget < 0) {
    cache.line->push_back(RValue(d));
    cache = {epoch + 1, row, static_cast<uint32_t>(cache.line->size()), cache.line->data(), cache.line};
    return true;
  }
  CVariableList& list = ListFor(ctx, variable);
  if (list.ElementHinted(variable.index, row, column, variable.slot_hint) != nullptr) return false;
  list.SetValueHinted(variable.index, row * kArrayRowSize + column, RValue(d), variable.slot_hint);
  return true;
}

// A local's value when it exists and is a real; else null.
[[gnu::always_inline]] inline RValue* RealLocal(RVariable* slots, int32_t slot, int32_t id) {
  RVariable& v = slots[slot];
  return v.id == id && v.value.IsReal() ? &v.value : nullptr;
}

// Loads pinned locals into their registers: false when one is missing or is
// not a plain real (its register is then not to be used).
[[gnu::noinline]] bool LoadPinned(const std::vector<RPinnedLocal>& set, const RVariable* slots, double* r) {
  for (const RPinnedLocal& p : set) {
    const RVariable& v = slots[p.slot];
    if (v.id != p.id || !IsPlainReal(v.value)) return false;
    r[p.reg] = v.value.real;
  }
  return true;
}

// Writes the pinned locals that compiled code may have changed back to
// their slots, where they all still hold plain reals.
[[gnu::noinline]] void StorePinned(const std::vector<RPinnedLocal>& set, RVariable* slots, const double* r) {
  for (const RPinnedLocal& p : set) {
    if (p.written) SetRealValue(slots[p.slot].value, r[p.reg]);
  }
}

// The same for the locals of set that are not in skipped.
[[gnu::noinline]] void StorePinnedExcept(const std::vector<RPinnedLocal>& set, const std::vector<RPinnedLocal>& skipped,
                                         RVariable* slots, const double* r) {
  for (const RPinnedLocal& p : set) {
    const bool skip = std::any_of(skipped.begin(), skipped.end(), [&](const RPinnedLocal& q) { return q.id == p.id; });
    if (p.written && !skip) SetRealValue(slots[p.slot].value, r[p.reg]);
  }
}

}  // namespace

const RBytecode* BytecodeFor(const CCode* code, bool stepped) {
  RBytecodeCache*& cache = code->bytecode_cache();
  if (cache == nullptr) cache = new RBytecodeCache;
  const int form = stepped ? 1 : 0;
  if (!cache->tried[form]) {
    cache->tried[form] = true;
    cache->forms[form] = CompileBytecode(code->root(), stepped);
  }
  return cache->forms[form].get();
}

void FreeBytecodeCache(RBytecodeCache* cache) { delete cache; }

namespace {

int RunInstructions(RExecContext& ctx, const RBytecode& program, RValue& result) {
  const std::vector<RPinnedLocal>* const pin_sets = program.pin_sets.data();
  const RRealCall* const calls = program.calls.data();
  // At least one register: an instruction may read register 0 unused.
  const size_t registers = static_cast<size_t>(std::max(program.registers(), 1));
  double* const r = static_cast<double*>(__builtin_alloca(sizeof(double) * registers));
  r[0] = 0;
  std::copy(program.constants.begin(), program.constants.end(), r + program.temps);
  const RInstruction* const code = program.code.data();
  const RInstruction* ip = code;
  RVariable* slots = ctx.locals.slots();
  // Row caches start empty; anything the tree runs moves to a new epoch.
  const size_t caches_count = static_cast<size_t>(program.element_caches);
  RRowCache* const caches = static_cast<RRowCache*>(__builtin_alloca(sizeof(RRowCache) * (caches_count + 1)));
  for (size_t k = 0; k < caches_count; ++k) caches[k].epoch = 0;
  uint64_t epoch = 1;
  // Tries left to enter each loop's pinned form from its guarded form.
  const size_t repins_count = static_cast<size_t>(program.repins);
  uint8_t* const repins = static_cast<uint8_t*>(__builtin_alloca(repins_count + 1));
  std::fill(repins, repins + repins_count, uint8_t{16});
  // The with statements' runs, each set when its statement starts.
  RWithRun* const with_runs =
      static_cast<RWithRun*>(__builtin_alloca(sizeof(RWithRun) * (static_cast<size_t>(program.with_runs) + 1)));
  RValue scratch;
  RValue call_value;  // the value of the last script call made here
  bool call_failed = false;
  int status = kDone;
  // The value of the last compiled assignment, held here until something
  // could see the result slot (the tree, or the end of the run): the slot
  // then gets it, as if every assignment had written it. A for loop's start
  // and step write a scratch value no one reads, so theirs is dropped.
  double assigned = 0;
  bool assigned_pending = false;

#if defined(__GNUC__)
#define RUNNER_LABEL_ADDRESS(name) &&L_##name,
  static void* const kLabels[] = {RUNNER_BYTECODE_OPS(RUNNER_LABEL_ADDRESS)};
#undef RUNNER_LABEL_ADDRESS
#define CASE(name) L_##name:
#define NEXT() goto* kLabels[ip->op]
#else
#define CASE(name) case kIns##name:
#define NEXT() goto dispatch
#endif
#define ASSIGNED(d)      \
  do {                   \
    if (!ip->sense) {    \
      assigned = (d);    \
      assigned_pending = true; \
    }                    \
  } while (0)
#define FLUSH_RESULT()                     \
  do {                                     \
    if (assigned_pending) {                \
      SetRealValue(result, assigned);      \
      assigned_pending = false;            \
    }                                      \
  } while (0)
// Before the tree runs a statement inside a pinned loop: the registers of
// the locals it names go back to their slots (it can see no others).
#define STORE_PINNED()                                                \
  do {                                                                \
    if (ip->named >= 0) StorePinned(pin_sets[ip->named], slots, r);   \
  } while (0)
// After it: those locals are read back, and when one is no longer a plain
// real, the loop's other registers go back too and the statement's
// instruction in the guarded form of the loop carries on.
#define RELOAD_NAMED()                                                              \
  do {                                                                              \
    if (ip->named >= 0) {                                                           \
      slots = ctx.locals.slots();                                                   \
      if (!LoadPinned(pin_sets[ip->named], slots, r)) [[unlikely]] {                \
        StorePinnedExcept(pin_sets[ip->pins], pin_sets[ip->named], slots, r);       \
        ip = code + ip->deopt;                                                      \
      }                                                                             \
    }                                                                               \
  } while (0)
#define JUMP(to) \
  do {           \
    ip = code + (to); \
    NEXT();      \
  } while (0)
#define ADVANCE() \
  do {            \
    ++ip;         \
    NEXT();       \
  } while (0)
// A statement code from something the tree ran: on, to a loop's exit or
// next round, or out of the program.
#define FOLLOW(code_value)                                     \
  do {                                                         \
    const int c_ = (code_value);                               \
    slots = ctx.locals.slots();                                \
    ++epoch;                                                   \
    if (c_ == kDone) ADVANCE();                                \
    if (c_ == kBreakCode && ip->brk >= 0) JUMP(ip->brk);       \
    if (c_ == kContinueCode && ip->cont >= 0) JUMP(ip->cont);  \
    return c_;                                                 \
  } while (0)
// A local read as an operand: its real, or the guard fails.
#define LOCAL_OPERAND(out, slot_of, id_of)                                         \
  do {                                                                            \
    const RVariable& v_ = slots[slot_of];                                         \
    if (v_.id != (id_of) || !v_.value.IsReal()) [[unlikely]] JUMP(ip->fail);      \
    out = v_.value.real;                                                          \
  } while (0)
// The four operand forms of an instruction: body(l, r) with the operands read
// from registers or locals.
#define FUSED(name, body)                                                          \
  CASE(name) {                                                                     \
    [[maybe_unused]] const double l = r[ip->b], rr = r[ip->c];                     \
    body;                                                                          \
  }                                                                                \
  CASE(name##L) {                                                                  \
    double l;                                                                      \
    LOCAL_OPERAND(l, ip->left_slot, ip->left_id);                                  \
    [[maybe_unused]] const double rr = r[ip->c];                                   \
    body;                                                                          \
  }                                                                                \
  CASE(name##R) {                                                                  \
    [[maybe_unused]] double rr;                                                    \
    LOCAL_OPERAND(rr, ip->right_slot, ip->right_id);                               \
    const double l = r[ip->b];                                                     \
    body;                                                                          \
  }                                                                                \
  CASE(name##LL) {                                                                 \
    double l;                                                                      \
    [[maybe_unused]] double rr;                                                    \
    LOCAL_OPERAND(l, ip->left_slot, ip->left_id);                                  \
    LOCAL_OPERAND(rr, ip->right_slot, ip->right_id);                               \
    body;                                                                          \
  }
#define BINARY(name, OP)                                                \
  FUSED(name, {                                                         \
    const RResult o_ = Binary<OP>(l, rr);                               \
    if (!o_.ok) [[unlikely]] JUMP(ip->fail);                            \
    r[ip->a] = o_.value;                                                \
    ADVANCE();                                                          \
  })
#define COMPARE_JUMP(name, OP)                                 \
  FUSED(name, {                                                \
    if (Compare<OP>(l, rr) == ip->sense) JUMP(ip->jump);       \
    ADVANCE();                                                 \
  })

#if defined(__GNUC__)
  NEXT();
#else
dispatch:
  switch (ip->op) {
#endif
  CASE(Step) {
    if (g_script.step_budget >= 0) {
      if (g_script.step_budget == 0) {
        FLUSH_RESULT();
        return StepBudgetExhausted(ctx, *ip->node);
      }
      --g_script.step_budget;
    }
    ADVANCE();
  }
  CASE(Jump) JUMP(ip->jump);
  CASE(Leave) {
    FLUSH_RESULT();
    return ip->x;
  }
  CASE(ExecTree) {
    // Exec counts the statement's step itself.
    FLUSH_RESULT();
    STORE_PINNED();
    RValue& out = ip->sense ? scratch : result;
    status = Exec(ctx, *ip->node, out);
    if (status == kError) return kError;
    RELOAD_NAMED();
    FOLLOW(status);
  }
  CASE(ExecRaw) {
    // The tree's route for a statement whose step is already counted.
    FLUSH_RESULT();
    STORE_PINNED();
    RValue& out = ip->sense ? scratch : result;
    status = ip->node->exec(ctx, *ip->node, out);
    if (status == kError) [[unlikely]] {
      // A replay that failed before it reached its call leaves no value
      // waiting for a later run of the call node.
      DropInjectedCall();
      return kError;
    }
    RELOAD_NAMED();
    FOLLOW(status);
  }
  CASE(CondTree) {
    FLUSH_RESULT();
    STORE_PINNED();
    bool holds = false;
    status = EvaluateCondition(ctx, *ip->node, ip->message, holds);
    if (status != kDone) return kError;
    RELOAD_NAMED();
    slots = ctx.locals.slots();
    ++epoch;
    if (holds == ip->sense) JUMP(ip->jump);
    ADVANCE();
  }
  CASE(ReturnTree) {
    FLUSH_RESULT();
    STORE_PINNED();
    if (Eval(ctx, ip->node->children[0], ip->sense ? scratch : result) != kDone) [[unlikely]] {
      DropInjectedCall();
      return kError;
    }
    return kExitCode;
  }
  CASE(ReturnReal) {
    FLUSH_RESULT();
    SetRealValue(ip->sense ? scratch : result, r[ip->b]);
    return kExitCode;
  }
  // Pinned locals: checked and loaded at a loop's entry (the loop's guarded
  // form when one is missing or not a plain real), written back at its end.
  CASE(Pin) {
    if (!LoadPinned(pin_sets[ip->x], slots, r)) JUMP(ip->fail);
    ADVANCE();
  }
  CASE(Repin) {
    uint8_t& tries = repins[ip->cache];
    if (tries != 0) [[unlikely]] {
      --tries;
      if (LoadPinned(pin_sets[ip->x], slots, r)) JUMP(ip->jump);
    }
    ADVANCE();
  }
  CASE(ModWhole) {
    r[ip->a] = ModuloByConstant(r[ip->b], r[ip->c], ip->divisor, ip->magic);
    ADVANCE();
  }
  CASE(ModWholeSetReg) {
    const double d = ModuloByConstant(r[ip->b], r[ip->c], ip->divisor, ip->magic);
    r[ip->a] = d;
    ASSIGNED(d);
    ADVANCE();
  }
  CASE(Unpin) {
    StorePinned(pin_sets[ip->x], slots, r);
    ADVANCE();
  }
  // Assignments to pinned locals: the target is register a.
  CASE(SetReg) {
    const double d = r[ip->b];
    r[ip->a] = d;
    ASSIGNED(d);
    ADVANCE();
  }
  CASE(AddReg) {
    const double d = Sum(r[ip->a], r[ip->b]);
    r[ip->a] = d;
    ASSIGNED(d);
    ADVANCE();
  }
  CASE(AssignReg) {
    const RResult o = Compound(ip->x, r[ip->a], r[ip->b]);
    if (!o.ok) [[unlikely]] JUMP(ip->fail);
    const double d = o.value;
    r[ip->a] = d;
    ASSIGNED(d);
    ADVANCE();
  }
#define BINARY_SET_REG(name, OP)                                                  \
  CASE(name) {                                                                    \
    const RResult o = Binary<OP>(r[ip->b], r[ip->c]);                             \
    if (!o.ok) [[unlikely]] JUMP(ip->fail);                                       \
    const double d = o.value;                                                     \
    r[ip->a] = d;                                                                 \
    ASSIGNED(d);                                                                  \
    ADVANCE();                                                                    \
  }
  BINARY_SET_REG(AddSetReg, kOpPlus)
  BINARY_SET_REG(SubSetReg, kOpMinus)
  BINARY_SET_REG(MulSetReg, kOpTimes)
  BINARY_SET_REG(DivSetReg, kOpDivide)
  BINARY_SET_REG(ModSetReg, kOpMod)
#undef BINARY_SET_REG
  // A for loop's step and test on a pinned counter (register a): b added,
  // then compared with c; true jumps back to the body.
#define STEP_AND_TEST_REG(name, OP)                  \
  CASE(name) {                                       \
    const double d = Sum(r[ip->a], r[ip->b]);        \
    r[ip->a] = d;                                    \
    if (Compare<OP>(d, r[ip->c])) JUMP(ip->jump);    \
    ADVANCE();                                       \
  }
  STEP_AND_TEST_REG(StepLtReg, kOpLess)
  STEP_AND_TEST_REG(StepLeReg, kOpLessEqual)
  STEP_AND_TEST_REG(StepGeReg, kOpGreaterEqual)
  STEP_AND_TEST_REG(StepGtReg, kOpGreater)
#undef STEP_AND_TEST_REG
  CASE(LocalGet) {
    const RValue* v = RealLocal(slots, ip->x, ip->y);
    if (v == nullptr) [[unlikely]] JUMP(ip->fail);
    r[ip->a] = v->real;
    ADVANCE();
  }
  CASE(VarGet) {
    const RValue* v = PeekUserVariable(ctx, *ip->node);
    if (v == nullptr || !v->IsReal()) [[unlikely]] JUMP(ip->fail);
    r[ip->a] = v->real;
    ADVANCE();
  }
  CASE(ArgGet) {
    const RValue& v = g_script.arguments[ip->x];
    if (!v.IsReal()) [[unlikely]] JUMP(ip->fail);
    r[ip->a] = v.real;
    ADVANCE();
  }
  // The Copy reads are the right side of a plain assignment that copies
  // the value whole: they take a real only when it keeps no text, so
  // storing the real alone is that copy.
  CASE(LocalCopy) {
    const RValue* v = RealLocal(slots, ip->x, ip->y);
    if (v == nullptr || !IsPlainReal(*v)) [[unlikely]] JUMP(ip->fail);
    r[ip->a] = v->real;
    ADVANCE();
  }
  CASE(VarCopy) {
    const RValue* v = PeekUserVariable(ctx, *ip->node);
    if (v == nullptr || !IsPlainReal(*v)) [[unlikely]] JUMP(ip->fail);
    r[ip->a] = v->real;
    ADVANCE();
  }
  CASE(ArgCopy) {
    const RValue& v = g_script.arguments[ip->x];
    if (!IsPlainReal(v)) [[unlikely]] JUMP(ip->fail);
    r[ip->a] = v.real;
    ADVANCE();
  }
  // Elements: l the index (or the row), rr the column.
  FUSED(Elem1Get, {
    const RValue* v = RealElement(ctx, *ip->node, l, 0, false, caches[ip->cache], epoch);
    if (v == nullptr) [[unlikely]] JUMP(ip->fail);
    r[ip->a] = v->real;
    ADVANCE();
  })
  FUSED(Elem2Get, {
    const RValue* v = RealElement(ctx, *ip->node, l, rr, true, caches[ip->cache], epoch);
    if (v == nullptr) [[unlikely]] JUMP(ip->fail);
    r[ip->a] = v->real;
    ADVANCE();
  })
  FUSED(Elem1Copy, {
    const RValue* v = RealElement(ctx, *ip->node, l, 0, false, caches[ip->cache], epoch);
    if (v == nullptr || !IsPlainReal(*v)) [[unlikely]] JUMP(ip->fail);
    r[ip->a] = v->real;
    ADVANCE();
  })
  FUSED(Elem2Copy, {
    const RValue* v = RealElement(ctx, *ip->node, l, rr, true, caches[ip->cache], epoch);
    if (v == nullptr || !IsPlainReal(*v)) [[unlikely]] JUMP(ip->fail);
    r[ip->a] = v->real;
    ADVANCE();
  })
  BINARY(Add, kOpPlus)
  BINARY(Sub, kOpMinus)
  BINARY(Mul, kOpTimes)
  BINARY(Div, kOpDivide)
  BINARY(Mod, kOpMod)
  CASE(IDiv) {
    const RResult o = Binary<kOpDiv>(r[ip->b], r[ip->c]);
    if (!o.ok) [[unlikely]] JUMP(ip->fail);
    r[ip->a] = o.value;
    ADVANCE();
  }
  BINARY(Lt, kOpLess)
  BINARY(Le, kOpLessEqual)
  BINARY(Eq, kOpEqual)
  BINARY(Ne, kOpNotEqual)
  BINARY(Ge, kOpGreaterEqual)
  BINARY(Gt, kOpGreater)
  BINARY(And, kOpAnd)
  BINARY(Or, kOpOr)
  CASE(BinDyn) {
    const RResult o = BinaryDynamic(ip->x, r[ip->b], r[ip->c]);
    if (!o.ok) [[unlikely]] JUMP(ip->fail);
    r[ip->a] = o.value;
    ADVANCE();
  }
  CASE(Neg) {
    r[ip->a] = -r[ip->b];
    ADVANCE();
  }
  CASE(Not) {
    r[ip->a] = r[ip->b] < 0.5 ? 1.0 : 0.0;
    ADVANCE();
  }
  COMPARE_JUMP(JumpLt, kOpLess)
  COMPARE_JUMP(JumpLe, kOpLessEqual)
  COMPARE_JUMP(JumpEq, kOpEqual)
  COMPARE_JUMP(JumpNe, kOpNotEqual)
  COMPARE_JUMP(JumpGe, kOpGreaterEqual)
  COMPARE_JUMP(JumpGt, kOpGreater)
  // A for loop's step and test: l added to the local named by x and y,
  // then the local compared with rr; true jumps back to the body.
#define STEP_AND_TEST(name, OP)                                \
  FUSED(name, {                                                \
    RValue* v = RealLocal(slots, ip->x, ip->y);                \
    if (v == nullptr) [[unlikely]] JUMP(ip->fail);             \
    const double d = Sum(v->real, l);                          \
    SetRealValue(*v, d);                                       \
    if (Compare<OP>(d, rr)) JUMP(ip->jump);                    \
    ADVANCE();                                                 \
  })
  STEP_AND_TEST(StepLt, kOpLess)
  STEP_AND_TEST(StepLe, kOpLessEqual)
  STEP_AND_TEST(StepGe, kOpGreaterEqual)
  STEP_AND_TEST(StepGt, kOpGreater)
#undef STEP_AND_TEST
  // An operator whose value a plain assignment stores in a local (x and
  // y): the local is checked after the operands, as the separate
  // instructions would, and nothing is written when a guard fails.
#define BINARY_SET(name, OP)                                             \
  FUSED(name, {                                                          \
    const RResult o = Binary<OP>(l, rr);                                 \
    if (!o.ok) [[unlikely]] JUMP(ip->fail);                              \
    const double d = o.value;                                            \
    RValue* v = RealLocal(slots, ip->x, ip->y);                          \
    if (v == nullptr) [[unlikely]] JUMP(ip->fail);                       \
    SetRealValue(*v, d);                                                 \
    ASSIGNED(d);                                                         \
    ADVANCE();                                                           \
  })
  BINARY_SET(AddSet, kOpPlus)
  BINARY_SET(SubSet, kOpMinus)
  BINARY_SET(MulSet, kOpTimes)
  BINARY_SET(DivSet, kOpDivide)
  BINARY_SET(ModSet, kOpMod)
#undef BINARY_SET
  CASE(JumpTruth) {
    if ((r[ip->b] >= 0.5) == ip->sense) JUMP(ip->jump);
    ADVANCE();
  }
  CASE(LocalSet) {
    // Into a real only, as the tree's own in-place route: the general one
    // may keep a text that the right side's value carries.
    RValue* v = RealLocal(slots, ip->x, ip->y);
    if (v == nullptr) [[unlikely]] JUMP(ip->fail);
    const double d = r[ip->b];
    SetRealValue(*v, d);
    ASSIGNED(d);
    ADVANCE();
  }
  // The value is l; the local added to is named by x and y.
  FUSED(LocalAdd, {
    RValue* v = RealLocal(slots, ip->x, ip->y);
    if (v == nullptr) [[unlikely]] JUMP(ip->fail);
    const double d = Sum(v->real, l);
    SetRealValue(*v, d);
    ASSIGNED(d);
    ADVANCE();
  })
  CASE(LocalAssign) {
    RValue* v = RealLocal(slots, ip->x, ip->y);
    if (v == nullptr) [[unlikely]] JUMP(ip->fail);
    const RResult o = Compound(ip->c, v->real, r[ip->b]);
    if (!o.ok) [[unlikely]] JUMP(ip->fail);
    const double d = o.value;
    SetRealValue(*v, d);
    ASSIGNED(d);
    ADVANCE();
  }
  CASE(VarAssign) {
    RValue* v = PeekUserVariable(ctx, ip->node->children[0]);
    double d = r[ip->b];
    if (v == nullptr || !v->IsReal()) [[unlikely]] JUMP(ip->fail);
    if (ip->x != kAssignPlain) {
      const RResult o = Compound(ip->x, v->real, d);
      if (!o.ok) [[unlikely]] JUMP(ip->fail);
      d = o.value;
    }
    SetRealValue(*v, d);
    ASSIGNED(d);
    ADVANCE();
  }
  // The value is register a; l the index (or the row), rr the column.
#define ELEMENT_ASSIGN(column, two)                                                                          \
  {                                                                                                          \
    RValue* v = RealElement(ctx, ip->node->children[0], l, column, two, caches[ip->cache], epoch);           \
    double d = r[ip->a];                                                                                     \
    if (v == nullptr) [[unlikely]] {                                                                         \
      /* An element made by a plain assignment; lists may grow or move. */                                  \
      if (ip->x != kAssignPlain ||                                                                           \
          !StoreNewElement(ctx, ip->node->children[0], l, column, two, d, caches[ip->cache], epoch))         \
        JUMP(ip->fail);                                                                                      \
      slots = ctx.locals.slots();                                                                            \
      ++epoch;                                                                                               \
      ASSIGNED(d);                                                                                           \
      ADVANCE();                                                                                             \
    }                                                                                                        \
    if (ip->x != kAssignPlain) {                                                                             \
      const RResult o = Compound(ip->x, v->real, d);                                                         \
      if (!o.ok) [[unlikely]] JUMP(ip->fail);                                                                \
      d = o.value;                                                                                           \
    }                                                                                                        \
    SetRealValue(*v, d);                                                                                     \
    ASSIGNED(d);                                                                                             \
    ADVANCE();                                                                                               \
  }
  FUSED(Elem1Assign, ELEMENT_ASSIGN(0, false))
  FUSED(Elem2Assign, ELEMENT_ASSIGN(rr, true))
#undef ELEMENT_ASSIGN
  // An element whose one index is register b modulo a constant whole
  // divisor (see ModWhole): the index computed and used in one step.
  CASE(Elem1GetMod) {
    const auto [row, column, ok] = ModuloCell(r[ip->b], r[ip->c], ip->divisor, ip->magic);
    const RValue* v = ok ? RealElementAt(ctx, *ip->node, row, column, caches[ip->cache], epoch) : nullptr;
    if (v == nullptr) [[unlikely]] JUMP(ip->fail);
    r[ip->a] = v->real;
    ADVANCE();
  }
  CASE(Elem1CopyMod) {
    const auto [row, column, ok] = ModuloCell(r[ip->b], r[ip->c], ip->divisor, ip->magic);
    const RValue* v = ok ? RealElementAt(ctx, *ip->node, row, column, caches[ip->cache], epoch) : nullptr;
    if (v == nullptr || !IsPlainReal(*v)) [[unlikely]] JUMP(ip->fail);
    r[ip->a] = v->real;
    ADVANCE();
  }
  CASE(CallReal) {
    double d;
    if (!CallRealForm(calls[ip->x], r, d)) [[unlikely]] JUMP(ip->fail);
    r[ip->a] = d;
    ADVANCE();
  }
  // Sums and products the compiler expects to see reals with fractional
  // parts (their quick tests in that order), and products by a constant
  // that makes every product exact in extended precision: on registers,
  // and none of them can fail.
  CASE(AddFrac) {
    r[ip->a] = SumOfFractions(r[ip->b], r[ip->c]);
    ADVANCE();
  }
  CASE(SubFrac) {
    r[ip->a] = SumOfFractions(r[ip->b], -r[ip->c]);
    ADVANCE();
  }
  CASE(MulFrac) {
    r[ip->a] = ProductOfFractions(r[ip->b], r[ip->c]);
    ADVANCE();
  }
  CASE(MulExact) {
    r[ip->a] = r[ip->b] * r[ip->c];
    ADVANCE();
  }
#define FRACTIONS_SET_REG(name, value)  \
  CASE(name) {                          \
    const double d = (value);           \
    r[ip->a] = d;                       \
    ASSIGNED(d);                        \
    ADVANCE();                          \
  }
  FRACTIONS_SET_REG(AddSetRegFrac, SumOfFractions(r[ip->b], r[ip->c]))
  FRACTIONS_SET_REG(SubSetRegFrac, SumOfFractions(r[ip->b], -r[ip->c]))
  FRACTIONS_SET_REG(MulSetRegFrac, ProductOfFractions(r[ip->b], r[ip->c]))
#undef FRACTIONS_SET_REG
  // A repeat: its count, rounded, in register a (the rounds left), then
  // a round each while one is left.
  CASE(RepeatTree) {
    FLUSH_RESULT();
    STORE_PINNED();
    double count = 0;
    if (EvaluateRepeatCount(ctx, *ip->node, count) != kDone) return kError;
    RELOAD_NAMED();
    slots = ctx.locals.slots();
    ++epoch;
    r[ip->a] = count;
    ADVANCE();
  }
  CASE(RepeatSet) {
    r[ip->a] = std::nearbyint(r[ip->b]);
    ADVANCE();
  }
  CASE(RepeatNext) {
    double& left = r[ip->a];
    if (left > 0) {
      left -= 1;
      JUMP(ip->jump);
    }
    ADVANCE();
  }
  // A switch: the tree picks the case; the x instructions after this one
  // are its table (child index, label); no match jumps past the switch.
  CASE(SwitchTree) {
    FLUSH_RESULT();
    STORE_PINNED();
    int32_t start = -1;
    if (SelectSwitchStart(ctx, *ip->node, start) != kDone) return kError;
    RELOAD_NAMED();
    slots = ctx.locals.slots();
    ++epoch;
    for (int32_t k = 1; start >= 0 && k <= ip->x; ++k) {
      if (ip[k].x == start) JUMP(ip[k].jump);
    }
    JUMP(ip->jump);
  }
  CASE(SwitchCase) JUMP(ip->jump);  // only read as a table
  // A with statement (run x): its first instance, or past its end (jump)
  // when it has none; each round's end restores self and other and goes
  // on to the next one; a break restores them and leaves the with when it
  // runs over several instances, else goes on to the enclosing loop's
  // break. Rows found are another instance's once self changes.
  CASE(WithStart) {
    FLUSH_RESULT();
    STORE_PINNED();
    RWithRun& run = with_runs[ip->x];
    if (BeginWith(ctx, *ip->node, run) != kDone) return kError;
    RELOAD_NAMED();
    slots = ctx.locals.slots();
    ++epoch;
    CInstance* const instance = NextWithInstance(run);
    if (instance == nullptr) JUMP(ip->jump);
    ctx.other = run.self;
    ctx.self = instance;
    ADVANCE();
  }
  CASE(WithNext) {
    RWithRun& run = with_runs[ip->x];
    ctx.self = run.self;
    ctx.other = run.other;
    ++epoch;
    if (run.many) {
      if (CInstance* const instance = NextWithInstance(run)) {
        ctx.other = run.self;
        ctx.self = instance;
        JUMP(ip->jump);
      }
    }
    ADVANCE();
  }
  CASE(WithBreak) {
    const RWithRun& run = with_runs[ip->x];
    ctx.self = run.self;
    ctx.other = run.other;
    ++epoch;
    if (run.many) JUMP(ip->jump);
    ADVANCE();
  }
  // A script call on the argument registers, its value into register a when
  // it is a real (keeping no text, for a copy: sense); any other value, or
  // a failure, goes to the statement's replay (jump), which hands it to the
  // tree. A script cannot reach its caller's locals, so pinned registers
  // stay as they are; it may grow or move any other list or row.
  CASE(CallScript) {
    status = RunScriptCallOnReals(ctx, *ip->node, r, calls[ip->x].args, call_value);
    call_failed = status == kError;
    // A failed call goes to the replay too: the tree may have evaluated
    // parts of the statement into the result slot before it.
    if (call_failed) [[unlikely]] JUMP(ip->jump);
    slots = ctx.locals.slots();
    ++epoch;
    if (!call_value.IsReal() || (ip->sense && !IsPlainReal(call_value))) [[unlikely]] JUMP(ip->jump);
    r[ip->a] = call_value.real;
    ADVANCE();
  }
  // A script called as a statement: it writes the result slot as it runs.
  CASE(CallScriptExec) {
    FLUSH_RESULT();
    status = RunScriptCallOnReals(ctx, *ip->node, r, calls[ip->x].args, ip->sense ? scratch : result);
    if (status == kError) [[unlikely]] return kError;
    slots = ctx.locals.slots();
    ++epoch;
    ADVANCE();
  }
  // An element index (register b) that must be a whole number in range.
  CASE(IndexGuard) {
    if (!WholeIndices(r[ip->b], 0, false).ok) [[unlikely]] JUMP(ip->fail);
    ADVANCE();
  }
  // The replay of a statement whose script call compiled code made: the
  // tree's next evaluation of the call node (node) takes its value.
  CASE(Inject) {
    InjectCallValue(*ip->node, call_value, call_failed);
    ADVANCE();
  }
#if !defined(__GNUC__)
  default: break;
  }
#endif
  return kError;
}

}  // namespace

// A run that ends inside a with statement (an exit, a return, an error)
// leaves self and other as they were when it started, as the tree does.
int RunBytecode(RExecContext& ctx, const RBytecode& program, RValue& result) {
  CInstance* const self = ctx.self;
  CInstance* const other = ctx.other;
  const int code = RunInstructions(ctx, program, result);
  ctx.self = self;
  ctx.other = other;
  return code;
}
