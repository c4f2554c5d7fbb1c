// The instructions of the compiled form, shared by its compiler and its
// loop. Temporaries and constants live in an array of reals (the
// registers): temporaries first, then the program's constants, copied in
// when a run starts, so every operator reads two registers, then the locals
// a loop keeps in registers (see RPinnedLocal). Other locals stay in the
// execution's locals list, read and written in place.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "script/function_registry.h"
#include "script/value.h"

// An operator reading two registers (name), or its left (nameL), right
// (nameR) or both (nameLL) operands straight from locals.
#define RUNNER_BYTECODE_FUSED(X, name) X(name) X(name##L) X(name##R) X(name##LL)

// Every instruction the loop knows, in the order of its dispatch table.
#define RUNNER_BYTECODE_OPS(X)                                                                                 \
  X(Step) X(Jump) X(Leave) X(ExecTree) X(ExecRaw) X(CondTree) X(ReturnTree) X(ReturnReal) X(LocalGet)        \
  X(VarGet) X(ArgGet) X(LocalCopy) X(VarCopy) X(ArgCopy) X(IDiv) X(BinDyn) X(Neg) X(Not) X(JumpTruth) X(LocalSet) X(LocalAssign) X(VarAssign)  \
  RUNNER_BYTECODE_FUSED(X, Elem1Get) RUNNER_BYTECODE_FUSED(X, Elem2Get) RUNNER_BYTECODE_FUSED(X, Elem1Copy)    \
  RUNNER_BYTECODE_FUSED(X, Elem2Copy) RUNNER_BYTECODE_FUSED(X, Elem1Assign) \
  RUNNER_BYTECODE_FUSED(X, Elem2Assign) RUNNER_BYTECODE_FUSED(X, LocalAdd) RUNNER_BYTECODE_FUSED(X, Add)     \
  RUNNER_BYTECODE_FUSED(X, Sub) RUNNER_BYTECODE_FUSED(X, Mul)                  \
  RUNNER_BYTECODE_FUSED(X, Div) RUNNER_BYTECODE_FUSED(X, Mod) RUNNER_BYTECODE_FUSED(X, Lt)                   \
  RUNNER_BYTECODE_FUSED(X, Le) RUNNER_BYTECODE_FUSED(X, Eq) RUNNER_BYTECODE_FUSED(X, Ne)                     \
  RUNNER_BYTECODE_FUSED(X, Ge) RUNNER_BYTECODE_FUSED(X, Gt) RUNNER_BYTECODE_FUSED(X, And)                    \
  RUNNER_BYTECODE_FUSED(X, Or) RUNNER_BYTECODE_FUSED(X, JumpLt) RUNNER_BYTECODE_FUSED(X, JumpLe)             \
  RUNNER_BYTECODE_FUSED(X, JumpEq) RUNNER_BYTECODE_FUSED(X, JumpNe) RUNNER_BYTECODE_FUSED(X, JumpGe)         \
  RUNNER_BYTECODE_FUSED(X, JumpGt) RUNNER_BYTECODE_FUSED(X, StepLt) RUNNER_BYTECODE_FUSED(X, StepLe)            \
  RUNNER_BYTECODE_FUSED(X, StepGe) RUNNER_BYTECODE_FUSED(X, StepGt) RUNNER_BYTECODE_FUSED(X, AddSet)          \
  RUNNER_BYTECODE_FUSED(X, SubSet) RUNNER_BYTECODE_FUSED(X, MulSet) RUNNER_BYTECODE_FUSED(X, DivSet)         \
  RUNNER_BYTECODE_FUSED(X, ModSet)                                                                            \
  X(Pin) X(Unpin) X(SetReg) X(AddReg) X(AssignReg) X(AddSetReg) X(SubSetReg) X(MulSetReg) X(DivSetReg)        \
  X(ModSetReg) X(StepLtReg) X(StepLeReg) X(StepGeReg) X(StepGtReg) X(Repin) X(ModWhole)  \
  X(ModWholeSetReg) X(Elem1GetMod) X(Elem1CopyMod) X(CallReal)                                               \
  X(AddFrac) X(SubFrac) X(MulFrac) X(MulExact) X(AddSetRegFrac) X(SubSetRegFrac) X(MulSetRegFrac)            \
  X(RepeatTree) X(RepeatSet) X(RepeatNext) X(SwitchTree) X(SwitchCase) X(WithStart) X(WithNext) X(WithBreak) \
  X(CallScript) X(CallScriptExec) X(Inject) X(IndexGuard)

enum EBytecodeOp : uint16_t {
#define RUNNER_BYTECODE_ENUM(name) kIns##name,
  RUNNER_BYTECODE_OPS(RUNNER_BYTECODE_ENUM)
#undef RUNNER_BYTECODE_ENUM
  kInsCount
};

// One instruction. Which fields an instruction reads is listed with its
// case in the loop (script/bytecode_vm.cpp).
struct RInstruction {
  uint16_t op = 0;
  uint16_t a = 0, b = 0, c = 0;  // registers: a receives, b and c are read
  int32_t x = 0;                 // local slot, operator or assignment code, argument slot or status code
  int32_t y = 0;                 // variable id
  int32_t jump = -1;             // where a branch goes
  int32_t fail = -1;             // where a failed guard goes (the tree's route for the whole statement)
  int32_t brk = -1, cont = -1;   // a statement run by the tree: where its break and continue go (-1: leave)
  int32_t left_slot = 0, left_id = 0;    // a local read as the left operand: its slot and variable id
  int32_t right_slot = 0, right_id = 0;  // and as the right one
  bool sense = false;            // branches: the outcome that jumps; assignments: write to scratch
  int32_t cache = 0;             // elements: the run's row cache for this instruction
  const char* message = nullptr; // a condition's error text
  const RToken* node = nullptr;  // the node run by the tree or giving positions and variables
  // A statement the tree runs inside a loop that keeps locals in registers:
  // the loop's set, the set the statement names (written back before it
  // and read back after it), and the same statement's instruction in the
  // loop's guarded form, which carries on (the rest of the set written
  // back) when one of those is no longer a plain real.
  int32_t pins = -1, named = -1, deopt = -1;
  // A modulo by a constant whole number: its size and the multiplier that
  // takes a remainder by it without a division.
  uint32_t divisor = 0;
  uint64_t magic = 0;
};

// A local that a loop keeps in a register while it runs: checked once at
// the loop's entry to exist and be a real keeping no text, then read and
// written in its register with no guard. A statement the tree runs can only
// change the locals it names, so only those are read back after it.
struct RPinnedLocal {
  int32_t slot = 0, id = 0;
  uint16_t reg = 0;
  bool written = false;  // compiled code may write it: it goes back to its slot
};

// A call of a built-in's real form (see TRealFunction), or of a script
// (no form): the registers its arguments are in, in order.
struct RRealCall {
  TRealFunction form = nullptr;
  int32_t argc = 0;
  uint16_t args[kMaxCallArguments] = {};
};

struct RBytecode {
  std::vector<RInstruction> code;
  std::vector<double> constants;  // copied to registers temps .. temps + constants - 1
  int32_t temps = 0;
  int32_t element_caches = 0;  // row caches a run keeps, one per element instruction
  int32_t pinned = 0;          // registers of pinned locals, after the constants
  int32_t repins = 0;          // re-entry counters a run keeps, one per guarded loop form
  std::vector<std::vector<RPinnedLocal>> pin_sets;
  std::vector<RRealCall> calls;  // one per CallReal or CallScript instruction (its x)
  int32_t with_runs = 0;         // with statements, each with its run (see RWithRun)
  int32_t registers() const { return temps + static_cast<int32_t>(constants.size()) + pinned; }
};

struct RBytecodeCache {
  std::unique_ptr<RBytecode> forms[2];  // without and with a step budget
  bool tried[2] = {false, false};
};

// Translates a program's root block; null when it cannot (too many
// registers).
std::unique_ptr<RBytecode> CompileBytecode(const RToken& root, bool stepped);
