/*
 * Defines the shared state record; a reset assigns a default-built one.
 */
#include "structures/structures_state.h"

StructuresState g_structures;

void ResetStructuresState() { g_structures = StructuresState{}; }
