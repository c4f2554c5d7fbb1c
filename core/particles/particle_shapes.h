// The fourteen built-in particle shapes (pt_shape_pixel .. pt_shape_snow):
// sprites of one 64 x 64 frame with origin (32, 32), made from a white
// colour image and a grey-level alpha mask per shape, all drawn by our own
// code. The pictures are painted once per process; the sprites are built by
// the first particle system and kept in the particle state
// (core/particles/particles.h) until its reset.
#pragma once

#include <cstdint>

class CSprite;

constexpr int32_t kParticleShapeSide = 64;

// Makes the shape sprites unless they exist (no random number is drawn).
void BuildParticleShapes();
// The sprite of a shape; none before the build or outside 0 .. 13.
const CSprite* ParticleShapeSprite(int32_t shape);
// Gives the shape sprites textures when they were built before a drawing
// device existed.
void PrepareParticleShapesForDrawing();
