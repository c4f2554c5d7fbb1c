// The instructions of the compiled form, shared by its compiler and its
// loop. Temporaries and constants live in an array of reals (the
// registers): temporaries first, then the program's constants, copied in
// when a run starts, so every operator reads two registers. Locals stay in
// the execution's locals list, read and written in place.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "script/value.h"

// Every instruction the loop knows, in the order of its dispatch table.
#define RUNNER_BYTECODE_OPS(X)                                                                                 \
  X(Step) X(Jump) X(Leave) X(ExecTree) X(ExecRaw) X(CondTree) X(ReturnTree) X(ReturnReal) X(LocalGet)        \
  X(VarGet) X(ArgGet) X(Elem1Get) X(Elem2Get) X(Add) X(Sub) X(Mul) X(Div) X(IDiv) X(Mod) X(Lt) X(Le) X(Eq)   \
  X(Ne) X(Ge) X(Gt) X(And) X(Or) X(BinDyn) X(Neg) X(Not) X(JumpLt) X(JumpLe) X(JumpEq) X(JumpNe) X(JumpGe)   \
  X(JumpGt) X(JumpTruth) X(LocalSet) X(LocalAdd) X(LocalAssign) X(VarAssign) X(Elem1Assign) X(Elem2Assign)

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
  bool sense = false;            // branches: the outcome that jumps; assignments: write to scratch
  const char* message = nullptr; // a condition's error text
  const RToken* node = nullptr;  // the node run by the tree or giving positions and variables
};

struct RBytecode {
  std::vector<RInstruction> code;
  std::vector<double> constants;  // copied to registers temps .. temps + constants - 1
  int32_t temps = 0;
  int32_t registers() const { return temps + static_cast<int32_t>(constants.size()); }
};

struct RBytecodeCache {
  std::unique_ptr<RBytecode> forms[2];  // without and with a step budget
  bool tried[2] = {false, false};
};

// Translates a program's root block; null when it cannot (too many
// registers).
std::unique_ptr<RBytecode> CompileBytecode(const RToken& root, bool stepped);
