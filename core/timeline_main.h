// The time-line table.
#pragma once

#include "core/support_stream.h"

bool LoadTimeLines(CStream& s);
bool CompileTimeLineActions();
