// One call that gives a test the process as it stood at start-up, layer by
// layer, so no test sees what an earlier test in the same executable left.
#pragma once

// Resets the language (globals, random seed, constants, errors), the game
// (game state, the loop's live rooms, input), the drawing state and the
// sound engine. Registries filled at start-up are kept; platform handles
// (windows, devices) belong to the fixtures that open them.
void ResetProcessState();
