// Action execution and the library initialisation code.
#pragma once

#include "core/support_stream.h"

bool LoadLibraryInitCode(CStream& s);
