/*
 * Holds the one global functions record and resets it by reassignment.
 */
#include "functions/functions_state.h"

FunctionsState g_functions;

void ResetFunctionsState() { g_functions = FunctionsState{}; }
