// One call that gives a test the process as it stood at start-up, layer by
// layer, so no test sees what an earlier test in the same executable left.
#pragma once

// Resets the language (its state records: globals, script arguments, random
// seed, budgets, errors; and constants), the game (the loop's live rooms,
// run state, score, event context, input), the drawing state, the sound
// engine, the built-in families' state (open files, their state record) and
// that of the machinery they bind (data structures, motion planners,
// highscores, sessions). Registries filled at start-up are kept; platform
// handles (windows, devices) belong to the fixtures that open them.
void ResetProcessState();
