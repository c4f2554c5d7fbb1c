// The font table.
#pragma once

#include "core/support_stream.h"

bool LoadFonts(CStream& s);
