// The game information window.
#pragma once

#include "core/support_stream.h"

bool LoadGameInformation(CStream& s);
