/*
 * Replaces the drawing, text and 3D state with fresh records, then has the surface and device
 * modules reset their own state.
 */
#include "graphics/graphics_state.h"

#include "graphics/depth_3d.h"
#include "graphics/draw_device.h"
#include "graphics/shapes.h"
#include "graphics/surface.h"
#include "graphics/text.h"

void ResetGraphicsState() {
  g_drawing = DrawingState{};
  // The circle tables follow the precision.
  SetCirclePrecision(g_drawing.circle_precision);
  g_text = TextState{};
  g_render3d = Render3DState{};
  ResetSurfaces();
  ResetDeviceState();
}
