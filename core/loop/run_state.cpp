/*
 * Defines the single RunState record; a reset assigns a freshly built default record over it.
 */
#include "core/loop/run_state.h"

RunState g_run;

void ResetRunState() { g_run = RunState{}; }
