// The built-in families' own process-wide run-time state as one record: what
// a game sets through them that outlives a room (the particle actions'
// slots). ResetFunctionsState assigns a fresh record. The machinery the
// families bind keeps its state beside it (structures/structures_state.h,
// planning/planning_state.h), and tables of handles that have their own
// reset (files, data structures) stay with them.
#pragma once

#include <array>
#include <cstdint>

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

struct FunctionsState {
  // Kept across rooms and game restarts.
  RActionParticles action_particles;
};

extern FunctionsState g_functions;

// Restores the start-up state: every particle action slot empty.
void ResetFunctionsState();
