// The sprite table.
#pragma once

#include "core/support_stream.h"

bool LoadSprites(CStream& s);
