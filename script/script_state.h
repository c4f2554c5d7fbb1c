// The language's run-time state as one record: what a game changes while it
// runs (global variables, script arguments, the random seed, the instance-id
// cache) and the budgets that bound a run. ResetScriptState gives it back its
// start-up values by assigning a fresh record, so a field added here is reset
// without anyone remembering to. The error state has its own record
// (g_errors, script/error_report.h).
//
// Kept outside on purpose, since they are filled once at start-up or by
// loading a game and are not run-time state: the built-in function and
// variable registries, the built-in constants, the installed host, and the
// user variable ids (names only ever gain ids, and compiled code held
// anywhere keeps using the ids it was given).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "script/value.h"
#include "script/variable_list.h"

// Argument arrays for calls: one array of 16 values per nesting level,
// reused from call to call (see CArgumentArray in script/arguments.h).
// Between uses every slot of an array holds a real without text, and the
// slots from its dirty count on hold the unset value.
struct RArgumentPool {
  struct RValues {
    RValue values[kScriptArgumentCount];
    int32_t dirty = 0;
  };
  std::vector<std::unique_ptr<RValues>> arrays;
  size_t depth = 0;  // the level in use
  void Grow();
  // Gives a slot back the unset value.
  static void Reset(RValue& v) { v.SetReal(0.0); }
};

struct ScriptState;
extern ScriptState g_script;

// Plain fields of one global, so a read costs what a read of a loose global
// costs (the interpreter reads the step budget and the script arguments on
// its hottest paths).
struct ScriptState {
  // Statements that may still run before every further one fails with
  // "Step budget exhausted." (negative: no limit). Only the fuzzer sets it.
  int64_t step_budget = -1;
  // Programs run in their compiled form (script/bytecode.h) instead of by
  // walking their tree; both give the same results. Off only where the two
  // are compared.
  bool compiled_programs = true;
  // Stack that nested executions may use before a run fails with "Recursion
  // too deep." instead of overflowing the stack.
  size_t stack_budget = size_t{4} << 20;
  // The total number of array elements that variable lists may still make
  // (-1: no limit); beyond it, element writes are dropped. Fuzzer only.
  int64_t element_budget = -1;
  // Longest string the + and * operators make; a longer result is an error
  // ("String too long.") instead of an unbounded allocation.
  int64_t max_string_length = int64_t{1} << 28;

  // The script arguments (argument0 .. argument15) of the script now
  // running: the array the script was called with, or the outermost array
  // when no script runs. The outermost array is g_script's own, so a fresh
  // record points back at it.
  RValue outermost_arguments[kScriptArgumentCount];
  RValue* arguments = g_script.outermost_arguments;
  // Counts entries into and returns from code outside the interpreter (a
  // built-in function, extension or variable setter, and every entry from or
  // return to such code). While it stands still, only the interpreter and
  // script calls ran, so no script argument was written but through a call.
  uint64_t arguments_epoch = 0;
  // The nesting of script calls now under way.
  int32_t call_depth = 0;
  RArgumentPool argument_pool;

  // The global scope and its globalvar flags (indexed by user id - 100000).
  // The flags get their start-up size on first use (globals_ready); the view
  // (data, size) is kept in step with them so the interpreter's globalvar
  // check costs one load.
  CVariableList globals;
  std::vector<uint8_t> globalvar_flags;
  bool globals_ready = false;
  const uint8_t* globalvar_flag_data = nullptr;
  size_t globalvar_flag_size = 0;

  // The random generator's seed; drawn from the clock at start-up and reset.
  uint32_t random_seed = 0;

  // Positions in the current room's list where the last searches by
  // instance id found their instance.
  int32_t instance_cache_last = 0;
  int32_t instance_cache_previous = 0;
};

// Restores the start-up state of the language:
// - a fresh ScriptState: no globals or globalvar flags, the outermost script
//   arguments unset, no call under way, every budget at its start-up value;
// - the random seed drawn from the clock again, as at start-up;
// - the constant table back to the built-in constants, no user constants;
// - a fresh error record: no pending or latched error, the log not yet written.
void ResetScriptState();
