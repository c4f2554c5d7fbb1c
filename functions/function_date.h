// The date built-ins: the current date and time, building, checking,
// shifting, taking apart, comparing and printing date-time values (reals
// counted in days; see base/date_time.h).
#pragma once

#include <span>

#include "script/function_registry.h"

// The 47 date_* names, in their registration order, with their argument
// counts; the miscellaneous family registers them last.
std::span<const RFunctionRow> DateRows();
