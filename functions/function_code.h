// Built-ins through which code reaches the runner itself: running events,
// compiling and running code given as a text or a file, and variables named
// at run time.
#pragma once

#include <span>

#include "script/function_registry.h"

// event_inherited, event_perform, event_user, event_perform_object,
// execute_string, execute_file and the variable_global_* and variable_local_*
// functions, each with its handler and argument count.
std::span<const RFunctionRow> CodeExecutionRows();
