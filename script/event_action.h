// Action execution and the library initialisation code.
#pragma once

#include <string>
#include <vector>

#include "core/support_stream.h"

constexpr int32_t kLibraryInitCodeVersion = 500;

// The code texts of the action libraries, run at every game start.
extern std::vector<std::string> LibraryInitCode;

bool LoadLibraryInitCode(CStream& s);
