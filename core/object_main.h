// The object table.
#pragma once

#include "core/support_stream.h"

bool LoadObjects(CStream& s);
bool CompileObjectActions();
// True when object equals ancestor or descends from it; the walk up the parent
// chain is bounded, so a cycle never loops.
bool ObjectIsAncestor(int32_t ancestor, int32_t object);
