// The start-up state of the whole game layer, for a fresh start within one
// process.
#pragma once

// Ends a game left running (its live rooms, carried instances and round
// counters, freed without any event), frees retired code, then gives the
// run state, the score, the event context, the input state and the other
// run-time values of the game layer their start-up values. Test fixtures
// call it so no test sees what an earlier one left. Resource tables and
// registries are filled by loading a game or at start-up; they are not
// run-time state and are left alone.
void ResetCoreState();
