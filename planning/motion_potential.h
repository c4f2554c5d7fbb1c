// The linear and potential-field motion planners: one step at a time towards
// a goal onto free places, or a whole run recorded into a path resource.
#pragma once

#include <cstdint>

#include "planning/planning_state.h"

class CInstance;
class CPath;

// The most rounds a path search takes before it gives up, so a planner
// always ends whatever it is asked.
constexpr int32_t kMaxPlannerRounds = 100000;

// Degrees, counter-clockwise with y pointing down, in [0, 360).
double DirectionToPoint(double x1, double y1, double x2, double y2);
// In 0 to 180.
double AngleDifference(double a, double b);
// Whether the instance may stand at (x, y): obj -3 tests all instances
// (checkall) or the solid ones; any other obj the instances it selects.
bool PlannerPlaceFree(CInstance* inst, int32_t obj, bool checkall, double x, double y);

bool LinearStep(CInstance* inst, int32_t obj, bool checkall, double xgoal, double ygoal, double stepsize);
bool PotentialStep(CInstance* inst, int32_t obj, bool checkall, double xgoal, double ygoal, double stepsize);
bool LinearPath(CInstance* inst, CPath* path, int32_t obj, double xgoal, double ygoal, double stepsize,
                bool checkall);
bool PotentialPath(CInstance* inst, CPath* path, int32_t obj, double xgoal, double ygoal, double stepsize,
                   double factor, bool checkall);
// Sets g_planning.potential_settings, each angle and the look-ahead at least 1.
void SetPotentialSettings(double maxrot, double rotstep, double ahead, bool onspot);
