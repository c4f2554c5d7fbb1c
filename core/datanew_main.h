// The included-file table.
#pragma once

#include "core/support_stream.h"

bool LoadIncludedFiles(CStream& s);
