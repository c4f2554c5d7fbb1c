// The interpreter: runs a compiled code by walking its tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/value.h"

// Runs the code with self and other; the result slot receives the value of an
// expression, or in a program the value of the last return, call statement or
// assignment. False when an error ended the run (the pending code error text
// says which).
bool ExecuteCode(CInstance* self, CInstance* other, const CCode* code, RValue& result);
// ExecuteCode; a failure is reported as a run-time error and the latch cleared.
bool ExecuteCodeReportingErrors(CInstance* self, CInstance* other, const CCode* code, RValue& result);
// ExecuteCode; a failure makes the result the string "ERROR" and leaves the
// pending text for the caller to extend or report.
bool TryExecuteCode(CInstance* self, CInstance* other, const CCode* code, RValue& result);

// Counts entries into and returns from code outside the interpreter (a
// built-in function, extension or variable setter, and every entry from or
// return to such code). While it stands still, only the interpreter and
// script calls ran, so no script argument was written but through a call.
extern uint64_t ScriptArgumentsEpoch;
// TryExecuteCode for the body of a script run by RunScript (no entry from or
// return to outside code happens).
bool TryExecuteScriptBody(CInstance* self, CInstance* other, const CCode* code, RValue& result);
// Runs a script for a call made by the interpreter itself (defined beside
// RunScript) with the call's argument array as its script arguments: slots
// from the argument count on hold the unset value, and the script may write
// any slot.
bool RunScriptFromCode(int32_t index, CInstance* self, CInstance* other, RValue* arguments, RValue& result);

// Chooses every node's handlers once the tree is final (after the optimiser);
// CCode::Compile calls it.
// Each local variable gets a slot: its id is appended to local_ids and
// every node naming it keeps the slot as its hint.
void LinkCodeTree(RToken& root, std::vector<int32_t>& local_ids);

// Statements that may still run before every further one fails with
// "Step budget exhausted." (negative: no limit). Only the fuzzer sets it.
extern int64_t ScriptStepBudget;
// Stack that nested executions may use before a run fails with "Recursion too
// deep." instead of overflowing the stack.
extern size_t ScriptStackBudget;
