// The background table.
#pragma once

#include "core/support_stream.h"

bool LoadBackgrounds(CStream& s);
