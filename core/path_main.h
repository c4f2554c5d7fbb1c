// The path table.
#pragma once

#include "core/support_stream.h"

bool LoadPaths(CStream& s);
