#include "functions/functions_state.h"

#include "functions/motion_grid.h"

FunctionsState g_functions;

void ResetFunctionsState() { g_functions = FunctionsState{}; }
