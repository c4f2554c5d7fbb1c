// The drawing colour and alpha, colour conversion for the device, and the 2D
// shapes: points, lines, triangles, rectangles, ellipses, rounded
// rectangles, arrows, buttons, health bars, clears and user primitives.
#pragma once

#include <cstdint>

// The current drawing settings, shared by the shape calls and the user-primitive calls.
struct DrawingState {
  // Packed ARGB with the draw alpha already folded in; the default is opaque black.
  uint32_t colour = 0xFF000000u;
  // Always kept within 0..1 by SetDrawAlpha.
  double alpha = 1.0;
  // Vertices added since BeginPrimitive, never more than kMaxShapeVertices.
  int32_t primitive_count = 0;
  // Only kinds 1..6 are drawn by EndPrimitive.
  int32_t primitive_kind = 0;
  int32_t primitive_texture = -1;
  // A multiple of 4 within 4..64 once set through SetCirclePrecision. The default 24 is also the
  // precision the circle tables are first built for.
  int32_t circle_precision = 24;
};
extern DrawingState g_drawing;

// Vertex capacity of the shape and primitive buffers.
constexpr int32_t kMaxShapeVertices = 1001;

// ---- state ----
void SetDrawColor(int32_t colour);
// Also rewrites the alpha of the stored colour, so it affects the current colour without calling
// SetDrawColor again.
void SetDrawAlpha(double alpha);
int32_t GetDrawColor();
double GetDrawAlpha();
uint32_t GetDrawColorARGB();
// Rebuilds the circle tables at once, so later ellipses and rounded rectangles use the new point
// count.
void SetCirclePrecision(int32_t n);

// ---- clearing ----
void ClearDrawingArea(int32_t colour);
void ClearDrawingAreaAlpha(int32_t colour, double alpha);

// ---- shapes ----
void DrawPoint(double x, double y);
void DrawPointColor(double x, double y, int32_t colour);
void DrawLine(double x1, double y1, double x2, double y2);
void DrawLineColor(double x1, double y1, double x2, double y2, int32_t colour1, int32_t colour2);
void DrawLineWidth(double x1, double y1, double x2, double y2, double w);
void DrawLineWidthColor(double x1, double y1, double x2, double y2, double w, int32_t colour1, int32_t colour2);
void DrawTriangle(double x1, double y1, double x2, double y2, double x3, double y3, bool outline);
void DrawTriangleColor(double x1, double y1, double x2, double y2, double x3, double y3, int32_t colour1,
                       int32_t colour2, int32_t colour3, bool outline);
void DrawRectangle(double x1, double y1, double x2, double y2, bool outline);
void DrawRectangleColor(double x1, double y1, double x2, double y2, int32_t colour1, int32_t colour2,
                        int32_t colour3, int32_t colour4, bool outline);
void DrawCircle(double x, double y, double r, bool outline);
void DrawCircleColor(double x, double y, double r, int32_t colour1, int32_t colour2, bool outline);
void DrawEllipse(double x1, double y1, double x2, double y2, bool outline);
void DrawEllipseColor(double x1, double y1, double x2, double y2, int32_t colour1, int32_t colour2, bool outline);
void DrawRoundRect(double x1, double y1, double x2, double y2, double rx, double ry, bool outline);
void DrawRoundRectColor(double x1, double y1, double x2, double y2, double rx, double ry, int32_t colour1,
                        int32_t colour2, bool outline);
void DrawArrow(double x1, double y1, double x2, double y2, double size);
void DrawButton(double x1, double y1, double x2, double y2, bool up);
void DrawHealthBar(double x1, double y1, double x2, double y2, double amount, int32_t back_colour,
                   int32_t min_colour, int32_t mid_colour, int32_t max_colour, int32_t direction, bool show_back,
                   bool show_border);

// ---- user primitives ----
void BeginPrimitive(int32_t kind, int32_t texture);
// Uses the current colour with its alpha and texture coordinates 0, 0.
void AddPrimitiveVertex(double x, double y);
void AddPrimitiveVertexColor(double x, double y, int32_t colour, double alpha);
void AddPrimitiveVertexTexture(double x, double y, double u, double v);
void AddPrimitiveVertexTextureColor(double x, double y, double u, double v, int32_t colour, double alpha);
// Draws nothing when too few vertices make up one primitive of the kind.
void EndPrimitive();

// ---- what a shape call last sent (for tests) ----
struct RShapeRecord {
  // The kind passed to the device, as in VerticesFor.
  int32_t kind = 0;             // primitive kind
  int32_t primitive_count = 0;  // primitives drawn
  // Vertices copied, equal to VerticesFor of the kind and primitive count.
  int32_t vertex_count = 0;
  // Sized like the shape buffer, so any shape's vertices fit.
  float x[kMaxShapeVertices + 8];
  float y[kMaxShapeVertices + 8];
  uint32_t argb[kMaxShapeVertices + 8];
};
// Returns the record filled by the most recent shape send; user primitives do not update it.
const RShapeRecord& LastShape();
