// The user constants as read from the game data, defined during preparation.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"

// Empties the user constant list and reads the section (version 800).
bool LoadConstants(CStream& s);
// Defines every loaded constant in order; false at the first that fails.
bool DefineUserConstants();
void ClearUserConstants();
