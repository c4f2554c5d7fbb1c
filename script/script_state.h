// The language's run-time state as one reset: what a game changes while it
// runs (global variables, the random seed, user and extension constants,
// the error state, the fuzzing budgets) goes back to its start-up values.
#pragma once

// Restores the start-up state of the language:
// - global variables cleared and every globalvar flag dropped;
// - the random seed drawn from the clock again, as at start-up;
// - the constant table back to the built-in constants, no user constants;
// - no pending or latched error, the error log not yet written;
// - the step, stack, element and string budgets at their start-up values.
// Left alone on purpose, since they are filled once at start-up and are not
// run-time state: the built-in function and variable registries and the
// built-in constants. User variable ids are left too: names only ever gain
// ids, and compiled code held anywhere keeps using the ids it was given.
void ResetScriptState();
