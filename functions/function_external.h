// Built-ins that define, call and free functions of the shared libraries a
// game brings.
#pragma once

#include <span>

#include "script/function_registry.h"

// external_define, external_call, external_free, then external_defineN and
// external_callN for N = 0 to 8 in turn, each with its handler and argument
// count.
std::span<const RFunctionRow> ExternalFunctionRows();
