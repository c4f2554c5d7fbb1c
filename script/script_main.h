// The script table.
#pragma once

#include "core/support_stream.h"

bool LoadScripts(CStream& s);
bool CompileScripts();
