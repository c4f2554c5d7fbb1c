// The twelve ready-made particle effects (ef_explosion 0 .. ef_snow 11) in
// three sizes (0 small, 2 large, anything else medium), made in two systems
// of their own: one below the instances (depth 100000) and one above them
// (depth -100000). Both systems and the 35 effect types live in the
// particle state (core/particles/particles.h); the types are made once per process,
// the systems again whenever the game has destroyed one.
#pragma once

#include <cstdint>

// The speed factor that keeps effects the same in real time in rooms faster
// than 30 steps a second: 1 when the room speed or the measured fps is 30
// or less, else 30 / speed when speed / fps < 1.2, else 30 / fps.
double EffectSpeedFactor(int32_t room_speed, int32_t fps);

// Makes sure the systems and types exist, then makes effect `kind` of the
// size at (x, y) in the colour, in the system below the instances or the
// one above. Kinds outside 0 .. 11 make nothing. Rain and snow ignore x and
// y: they fall over the whole current room.
void CreateEffect(bool below, int32_t kind, int32_t size, double x, double y, int32_t colour);
// Removes the particles of both effect systems (the game loop calls it at
// every room start).
void ClearEffects();
