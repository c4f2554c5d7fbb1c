// The tree optimiser: marks local variables, fixes constant targets and folds
// operations on constants with the run-time operator routines.
#pragma once

#include "script/value.h"

bool OptimiseTree(const CCode* code, RToken& root);
