// The data structures' process-wide run-time state: the precision of real
// comparisons, which every structure reads on each comparison of reals.
// ResetStructuresState assigns a fresh record. The tables of live structures
// have their own reset (structures/tables.h), which calls this one too.
#pragma once

// The precision of real comparisons at start-up.
constexpr double kDefaultDataStructurePrecision = 0.00000001;

struct StructuresState {
  // Setting it reorders and re-checks nothing already stored.
  double precision = kDefaultDataStructurePrecision;
};

extern StructuresState g_structures;

// Restores the start-up state: the default precision.
void ResetStructuresState();
