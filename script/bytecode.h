// The compiled form of a program: the tree of a code translated once into a
// flat array of register instructions and run by a threaded loop (see
// script/bytecode_program.h for the instructions and ARCHITECTURE.md for why).
// Statements and expressions the compiler does not translate run through the
// tree's own handlers from inside the loop, so both forms give the same
// results, errors and variables.
#pragma once

#include "script/value.h"

struct RExecContext;
struct RBytecodeCache;

// The compiled form of the code's program, made on first use and kept with
// the code; one form runs with a step budget set, one without. Null when the
// program cannot be compiled (the tree then runs it).
const struct RBytecode* BytecodeFor(const CCode* code, bool stepped);
// Runs a compiled program: a statement result code as the tree's block
// gives (kError after recording the error).
int RunBytecode(RExecContext& ctx, const RBytecode& program, RValue& result);
// Whether a program holds a loop the compiled form runs itself; a program
// without one runs each statement at most once, and the tree runs it faster.
bool HasCompiledLoop(const RToken& root);
// Frees what BytecodeFor kept for a code.
void FreeBytecodeCache(RBytecodeCache* cache);
