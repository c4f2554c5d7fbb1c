#include "functions/functions_state.h"

#include "planning/motion_grid.h"

FunctionsState g_functions;

void ResetFunctionsState() { g_functions = FunctionsState{}; }
