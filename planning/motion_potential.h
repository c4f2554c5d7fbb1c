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

bool LinearStep(CInstance* inst, int32_t obj, bool checkall, double xgoal, double ygoal, double stepsize);
bool PotentialStep(CInstance* inst, int32_t obj, bool checkall, double xgoal, double ygoal, double stepsize);
bool LinearPath(CInstance* inst, CPath* path, int32_t obj, double xgoal, double ygoal, double stepsize,
                bool checkall);
bool PotentialPath(CInstance* inst, CPath* path, int32_t obj, double xgoal, double ygoal, double stepsize,
                   double factor, bool checkall);
// Sets g_planning.potential_settings, each angle and the look-ahead at least 1.
void SetPotentialSettings(double maxrot, double rotstep, double ahead, bool onspot);
