// The interpreter: runs a compiled code by walking its tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/script_state.h"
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
// every node naming it keeps the slot as its hint. True when running the
// tree may touch the locals (a local is named, or a variable's target is
// computed and may turn out to be local).
bool LinkCodeTree(RToken& root, std::vector<int32_t>& local_ids);
