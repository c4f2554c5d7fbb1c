// Running a piece of code with arguments of its own: extension script
// functions and code executed from a text or a file.
#pragma once

#include <cstdint>

#include "script/value.h"

// How the code is run: TryExecuteCode or ExecuteCodeReportingErrors.
using TCodeRunner = bool (*)(CInstance* self, CInstance* other, const CCode* code, RValue& result);

// Runs the code with the first argc values (at most 16) as argument0 upward
// and real 0 in the rest; the caller's script arguments are the same
// afterwards, whether or not the code succeeded. The result starts as real 0.
bool RunCodeWithArguments(TCodeRunner run, CInstance* self, CInstance* other, const CCode* code, int32_t argc,
                          const RValue* args, RValue& result);
