// The user constants.
#pragma once

#include "core/support_stream.h"

bool LoadConstants(CStream& s);
bool DefineUserConstants();
