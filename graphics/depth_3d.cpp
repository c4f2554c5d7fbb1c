/*
 * Defines the single 3D state that the inline accessors read.
 */
#include "graphics/depth_3d.h"

Render3DState g_render3d;
