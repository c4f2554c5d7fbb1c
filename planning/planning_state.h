// The motion planners' process-wide run-time state: the potential-field
// planner's settings and the motion grids. ResetPlanningState assigns a
// fresh record.
#pragma once

#include <memory>
#include <vector>

class CGrid;

// How the potential-field planner steps.
struct RPotentialSettings {
  double max_rotation = 30;  // degrees a step may turn
  double rotate_step = 10;   // degrees between tries
  double ahead = 3;          // look-ahead in steps
  bool on_the_spot = true;   // turn in place when nothing is possible
};

struct PlanningState {
  // Kept across rooms and game restarts.
  RPotentialSettings potential_settings;
  // The motion grids by id; a destroyed grid leaves an empty slot.
  std::vector<std::unique_ptr<CGrid>> motion_grids;
};

extern PlanningState g_planning;

// Restores the start-up state: default planner settings, no motion grids.
void ResetPlanningState();
