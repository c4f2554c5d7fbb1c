/*
 * Holds the planners' one shared record; a reset assigns defaults and destroys every grid.
 */
#include "planning/planning_state.h"

#include "planning/motion_grid.h"

PlanningState g_planning;

void ResetPlanningState() { g_planning = PlanningState{}; }
