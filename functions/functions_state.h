// The built-in families' process-wide run-time state as one record: what a
// game sets through them that outlives a room (the data structures'
// precision, the potential-field planner's settings, the motion grids, the
// particle actions' slots).
// ResetFunctionsState assigns a fresh record. The families' tables of
// handles that have their own reset (files, data structures) stay with them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CGrid;

// The data structures' precision of real comparisons at start-up.
constexpr double kDefaultDataStructurePrecision = 0.00000001;

// How the potential-field planner steps.
struct RPotentialSettings {
  double max_rotation = 30;  // degrees a step may turn
  double rotate_step = 10;   // degrees between tries
  double ahead = 3;          // look-ahead in steps
  bool on_the_spot = true;   // turn in place when nothing is possible
};

// The particle system and the type and emitter slots of the particle
// actions: slot numbers 0 .. 15, each an index or -1 (empty).
constexpr int32_t kActionParticleSlots = 16;
struct RActionParticles {
  int32_t system = -1;
  std::array<int32_t, kActionParticleSlots> types = MakeEmptySlots();
  std::array<int32_t, kActionParticleSlots> emitters = MakeEmptySlots();

  static constexpr std::array<int32_t, kActionParticleSlots> MakeEmptySlots() {
    std::array<int32_t, kActionParticleSlots> slots{};
    slots.fill(-1);
    return slots;
  }
};

// Plain fields of one global: the data structures read the precision on
// every comparison of reals.
struct FunctionsState {
  // Setting it reorders and re-checks nothing already stored.
  double data_structure_precision = kDefaultDataStructurePrecision;
  // Kept across rooms and game restarts.
  RPotentialSettings potential_settings;
  // The motion grids by id; a destroyed grid leaves an empty slot.
  std::vector<std::unique_ptr<CGrid>> motion_grids;
  // Kept across rooms and game restarts.
  RActionParticles action_particles;
};

extern FunctionsState g_functions;

// Restores the start-up state: default precision and planner settings, no
// motion grids.
void ResetFunctionsState();
