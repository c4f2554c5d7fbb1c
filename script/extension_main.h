// The extension packages.
#pragma once

#include "core/support_stream.h"

bool LoadExtensionPackages(CStream& s);
bool PrepareExtensionPackages();
