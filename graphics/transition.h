// The drawing of the built-in room transitions: each kind draws one frame
// from a picture of the old room and one of the new room (two drawing
// surfaces of the region's size) at a fraction t from 0 (all old) to 1 (all
// new), into the current target.
#pragma once

#include <cstdint>

constexpr int32_t kFirstBuiltInTransition = 1;
constexpr int32_t kLastBuiltInTransition = 21;

bool IsBuiltInTransition(int32_t kind);

// The two pictures and the region they fill; steps is the number of steps the
// whole transition takes (the strips depend on it, at least 1).
struct RTransitionFrame {
  int32_t old_surface = -1, new_surface = -1;
  int32_t width = 0, height = 0;
  int32_t steps = 1;
};

// Draws built-in kind 1..21 at fraction t; other kinds draw nothing.
void DrawTransition(int32_t kind, const RTransitionFrame& frame, double t);
