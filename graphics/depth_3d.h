// The 3D mode flag and the drawing depth: the z of every 2D vertex and quad
// (0 while 3D mode is off), with the small rest of the 3D mode's state. The
// 3D operations themselves (graphics/mode_3d.h) build on these.
#pragma once

#include <cstdint>

struct Render3DState {
  bool mode = false;
  double depth = 0;
  // Index of the top saved world transform, -1 when the stack is empty.
  int32_t transform_top = -1;
  // The 3D primitive being collected: vertices since its begin, its kind
  // (1..6 as the 2D primitive kinds) and its texture id (-1 none).
  int32_t primitive_count = 0;
  int32_t primitive_kind = 0;
  int32_t primitive_texture = -1;
};

extern Render3DState g_render3d;

inline bool Is3DMode() { return g_render3d.mode; }
inline float DrawingDepth() { return g_render3d.mode ? float(g_render3d.depth) : 0.0f; }
