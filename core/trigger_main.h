// The trigger table.
#pragma once

#include "core/support_stream.h"

bool LoadTriggers(CStream& s);
bool CompileTriggers();
