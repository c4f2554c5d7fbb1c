// The sound resource table.
#pragma once

#include "core/support_stream.h"

bool LoadSounds(CStream& s);
