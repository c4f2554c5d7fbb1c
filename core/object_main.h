// The object table.
#pragma once

#include "core/support_stream.h"

bool LoadObjects(CStream& s);
