// The 3D mode flag and the drawing depth: the z of every 2D vertex and quad
// (0 while 3D mode is off). The 3D operations themselves build on these.
#pragma once

struct Render3DState {
  bool mode = false;
  double depth = 0;
};

extern Render3DState g_render3d;

inline bool Is3DMode() { return g_render3d.mode; }
inline float DrawingDepth() { return g_render3d.mode ? float(g_render3d.depth) : 0.0f; }
