// Shape built-ins (points, lines, rectangles, rounded rectangles, triangles,
// circles, ellipses, arrows, buttons, health bars), path drawing and the
// primitives a game builds vertex by vertex.
#include <cmath>

#include "core/resources/path.h"
#include "core/resources/path_table.h"
#include "functions/function_draw.h"
#include "functions/function_frame.h"
#include "graphics/color.h"
#include "graphics/shapes.h"
#include "script/error_report.h"
#include "script/function_registry.h"

namespace {

// Corner size of draw_roundrect.
constexpr double kRoundCorner = 10;
// The most segments a drawn path is cut into; a path of absurd length would
// otherwise keep the step busy without end.
constexpr int64_t kMaxPathSegments = 1000000;
// Vertices of one line strip of a drawn path before a new strip begins.
constexpr int64_t kPathStripVertices = 500;

// Shorthand for ArgReal, used for every coordinate, size, width and alpha argument here; colours
// and flags go through ArgInt and ArgBool instead.
double R(const RValue* args, int i) { return ArgReal(args, i); }

bool F_draw_point(CInstance*, CInstance*, int, RValue* a, RValue&) {
  DrawPoint(R(a, 0), R(a, 1));
  return true;
}

bool F_draw_line(CInstance*, CInstance*, int, RValue* a, RValue&) {
  DrawLine(R(a, 0), R(a, 1), R(a, 2), R(a, 3));
  return true;
}

bool F_draw_line_width(CInstance*, CInstance*, int, RValue* a, RValue&) {
  DrawLineWidth(R(a, 0), R(a, 1), R(a, 2), R(a, 3), R(a, 4));
  return true;
}

bool F_draw_rectangle(CInstance*, CInstance*, int, RValue* a, RValue&) {
  DrawRectangle(R(a, 0), R(a, 1), R(a, 2), R(a, 3), ArgBool(a, 4));
  return true;
}

bool F_draw_roundrect(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // Both corner sizes are kRoundCorner (10) whatever the rectangle's size, and the script has no
  // argument to change them.
  DrawRoundRect(R(a, 0), R(a, 1), R(a, 2), R(a, 3), kRoundCorner, kRoundCorner, ArgBool(a, 4));
  return true;
}

bool F_draw_triangle(CInstance*, CInstance*, int, RValue* a, RValue&) {
  DrawTriangle(R(a, 0), R(a, 1), R(a, 2), R(a, 3), R(a, 4), R(a, 5), ArgBool(a, 6));
  return true;
}

bool F_draw_circle(CInstance*, CInstance*, int, RValue* a, RValue&) {
  DrawCircle(R(a, 0), R(a, 1), R(a, 2), ArgBool(a, 3));
  return true;
}

bool F_draw_ellipse(CInstance*, CInstance*, int, RValue* a, RValue&) {
  DrawEllipse(R(a, 0), R(a, 1), R(a, 2), R(a, 3), ArgBool(a, 4));
  return true;
}

bool F_draw_arrow(CInstance*, CInstance*, int, RValue* a, RValue&) {
  DrawArrow(R(a, 0), R(a, 1), R(a, 2), R(a, 3), R(a, 4));
  return true;
}

bool F_draw_button(CInstance*, CInstance*, int, RValue* a, RValue&) {
  DrawButton(R(a, 0), R(a, 1), R(a, 2), R(a, 3), ArgBool(a, 4));
  return true;
}

bool F_draw_healthbar(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // Arguments 6 and 7 are mincol and maxcol; DrawHealthBar also needs a third colour, which is
  // computed here as MergeColors of the two at 0.5, so the script passes only two.
  const int32_t min_colour = ArgInt(a, 6), max_colour = ArgInt(a, 7);
  const int32_t mid_colour = MergeColors(min_colour, max_colour, 0.5);
  // Argument 5 is the back colour, 8 the direction, and 9 and 10 the showback and showborder
  // flags, matching the registered order.
  DrawHealthBar(R(a, 0), R(a, 1), R(a, 2), R(a, 3), R(a, 4), ArgInt(a, 5), min_colour, mid_colour, max_colour,
                ArgInt(a, 8), ArgBool(a, 9), ArgBool(a, 10));
  return true;
}

// The path's polyline as line strips through the primitive buffer: its start
// at (x, y), or where it lies when relative. Each strip holds at most 501
// vertices; the next one starts at the last vertex of the one before.
void DrawPathCurve(const CPath& path, bool relative, double x, double y) {
  // Position 0 gives the path's start (x0, y0); the drawing never uses speed, which is only an
  // output.
  double x0 = 0, y0 = 0, speed = 0;
  path.GetPosition(0, x0, y0, speed);
  // The offset added to every point: when relative it is (x, y) as given; otherwise it moves the
  // start onto (x, y), so a path starting at (100, 50) drawn at (10, 10) is shifted by (-90, -40).
  const double dx = relative ? x : x - x0, dy = relative ? y : y - y0;
  // Gives about one segment per 4 units of length: a path 100 long gives 25 segments and 26
  // vertices, while a length of 1 gives 0.25, which rounds to 0.
  const double segments = std::nearbyint(path.length / 4);
  // Written as a negated comparison so that a NaN count is caught as well; too short a path draws
  // nothing and opens no primitive.
  if (!(segments >= 1)) return;
  // Clamped to kMaxPathSegments: a path of length 8,000,000 asks for 2,000,000 segments but is
  // drawn with 1,000,000. The comparison is made in double before the cast, so only values from 1
  // to 1,000,000 are ever cast.
  const int64_t n = segments > double(kMaxPathSegments) ? kMaxPathSegments : int64_t(segments);
  // The -1 is the same value draw_primitive_begin passes when no texture argument is given.
  BeginPrimitive(3, -1);
  // Declared once outside the loop and passed to every GetPositionFrom call.
  size_t segment = 0;
  // i runs from 0 to n inclusive, so n segments need n + 1 vertices, at fractions 0, 1/n, ..., 1
  // of the path.
  for (int64_t i = 0; i <= n; ++i) {
    double px = 0, py = 0;
    path.GetPositionFrom(double(i) / double(n), segment, px, py, speed);
    AddPrimitiveVertex(px + dx, py + dy);
    // After vertex 500, 1000 and so on, the strip is closed and a new one is opened with that same
    // vertex repeated, so the strips join without a gap; with n = 1200 the strips hold vertices
    // 0..500, 500..1000 and 1000..1200.
    if (i > 0 && i % kPathStripVertices == 0) {
      EndPrimitive();
      BeginPrimitive(3, -1);
      AddPrimitiveVertex(px + dx, py + dy);
    }
  }
  // Closes the last strip; when n is a multiple of 500, this strip holds only the repeated final
  // vertex.
  EndPrimitive();
}

bool F_draw_path(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // A missing path gives nullptr; the error is shown and the built-in still returns true without
  // drawing.
  const CPath* path = GetPath(ArgInt(a, 0));
  if (path == nullptr) {
    ShowRuntimeError("Trying to drawn non-existing path.", false);
    return true;
  }
  // With absolute true the offset is (0, 0) and the path is drawn where it lies; otherwise its
  // start is moved to (x, y). Arguments 1 and 2 are read only when absolute is false.
  const bool absolute = ArgBool(a, 3);
  DrawPathCurve(*path, absolute, absolute ? 0 : R(a, 1), absolute ? 0 : R(a, 2));
  return true;
}

bool F_draw_point_color(CInstance*, CInstance*, int, RValue* a, RValue&) {
  DrawPointColor(R(a, 0), R(a, 1), ArgInt(a, 2));
  return true;
}

bool F_draw_line_color(CInstance*, CInstance*, int, RValue* a, RValue&) {
  DrawLineColor(R(a, 0), R(a, 1), R(a, 2), R(a, 3), ArgInt(a, 4), ArgInt(a, 5));
  return true;
}

bool F_draw_line_width_color(CInstance*, CInstance*, int, RValue* a, RValue&) {
  DrawLineWidthColor(R(a, 0), R(a, 1), R(a, 2), R(a, 3), R(a, 4), ArgInt(a, 5), ArgInt(a, 6));
  return true;
}

bool F_draw_rectangle_color(CInstance*, CInstance*, int, RValue* a, RValue&) {
  DrawRectangleColor(R(a, 0), R(a, 1), R(a, 2), R(a, 3), ArgInt(a, 4), ArgInt(a, 5), ArgInt(a, 6), ArgInt(a, 7),
                     ArgBool(a, 8));
  return true;
}

bool F_draw_roundrect_color(CInstance*, CInstance*, int, RValue* a, RValue&) {
  DrawRoundRectColor(R(a, 0), R(a, 1), R(a, 2), R(a, 3), kRoundCorner, kRoundCorner, ArgInt(a, 4), ArgInt(a, 5),
                     ArgBool(a, 6));
  return true;
}

bool F_draw_triangle_color(CInstance*, CInstance*, int, RValue* a, RValue&) {
  DrawTriangleColor(R(a, 0), R(a, 1), R(a, 2), R(a, 3), R(a, 4), R(a, 5), ArgInt(a, 6), ArgInt(a, 7), ArgInt(a, 8),
                    ArgBool(a, 9));
  return true;
}

bool F_draw_circle_color(CInstance*, CInstance*, int, RValue* a, RValue&) {
  DrawCircleColor(R(a, 0), R(a, 1), R(a, 2), ArgInt(a, 3), ArgInt(a, 4), ArgBool(a, 5));
  return true;
}

bool F_draw_ellipse_color(CInstance*, CInstance*, int, RValue* a, RValue&) {
  DrawEllipseColor(R(a, 0), R(a, 1), R(a, 2), R(a, 3), ArgInt(a, 4), ArgInt(a, 5), ArgBool(a, 6));
  return true;
}

bool F_draw_set_circle_precision(CInstance*, CInstance*, int, RValue* a, RValue&) {
  SetCirclePrecision(ArgInt(a, 0));
  return true;
}

bool F_draw_primitive_begin(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // Opens the same primitive buffer that DrawPathCurve uses; the draw_vertex built-ins add to it
  // and draw_primitive_end closes it.
  BeginPrimitive(ArgInt(a, 0), -1);
  return true;
}

bool F_draw_primitive_begin_texture(CInstance*, CInstance*, int, RValue* a, RValue&) {
  BeginPrimitive(ArgInt(a, 0), ArgInt(a, 1));
  return true;
}

bool F_draw_primitive_end(CInstance*, CInstance*, int, RValue*, RValue&) {
  EndPrimitive();
  return true;
}

bool F_draw_vertex(CInstance*, CInstance*, int, RValue* a, RValue&) {
  AddPrimitiveVertex(R(a, 0), R(a, 1));
  return true;
}

bool F_draw_vertex_color(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // The alpha is the fourth argument, a real, and comes after the integer colour.
  AddPrimitiveVertexColor(R(a, 0), R(a, 1), ArgInt(a, 2), R(a, 3));
  return true;
}

bool F_draw_vertex_texture(CInstance*, CInstance*, int, RValue* a, RValue&) {
  AddPrimitiveVertexTexture(R(a, 0), R(a, 1), R(a, 2), R(a, 3));
  return true;
}

bool F_draw_vertex_texture_color(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // xtex and ytex are arguments 2 and 3, the colour is 4 and the alpha is 5.
  AddPrimitiveVertexTextureColor(R(a, 0), R(a, 1), R(a, 2), R(a, 3), ArgInt(a, 4), R(a, 5));
  return true;
}

}  // namespace

// draw_roundrect and draw_roundrect_color take no corner arguments, which is why their counts of 5
// and 7 leave out the fixed kRoundCorner.
void RegisterShapeFunctions() {
  RegisterFunction("draw_point", F_draw_point, 2, "x, y");
  RegisterFunction("draw_line", F_draw_line, 4, "x1, y1, x2, y2");
  RegisterFunction("draw_line_width", F_draw_line_width, 5, "x1, y1, x2, y2, w");
  RegisterFunction("draw_rectangle", F_draw_rectangle, 5, "x1, y1, x2, y2, outline");
  RegisterFunction("draw_roundrect", F_draw_roundrect, 5, "x1, y1, x2, y2, outline");
  RegisterFunction("draw_triangle", F_draw_triangle, 7, "x1, y1, x2, y2, x3, y3, outline");
  RegisterFunction("draw_circle", F_draw_circle, 4, "x, y, r, outline");
  RegisterFunction("draw_ellipse", F_draw_ellipse, 5, "x1, y1, x2, y2, outline");
  RegisterFunction("draw_arrow", F_draw_arrow, 5, "x1, y1, x2, y2, size");
  RegisterFunction("draw_button", F_draw_button, 5, "x1, y1, x2, y2, up");
  RegisterFunction("draw_healthbar", F_draw_healthbar, 11, "x1, y1, x2, y2, amount, backcol, mincol, maxcol, direction, showback, showborder");
  RegisterFunction("draw_path", F_draw_path, 4, "path, x, y, absolute");
  RegisterFunction("draw_point_color", F_draw_point_color, 3, "x, y, col1");
  RegisterFunction("draw_line_color", F_draw_line_color, 6, "x1, y1, x2, y2, col1, col2");
  RegisterFunction("draw_line_width_color", F_draw_line_width_color, 7, "x1, y1, x2, y2, w, col1, col2");
  RegisterFunction("draw_rectangle_color", F_draw_rectangle_color, 9, "x1, y1, x2, y2, col1, col2, col3, col4, outline");
  RegisterFunction("draw_roundrect_color", F_draw_roundrect_color, 7, "x1, y1, x2, y2, col1, col2, outline");
  RegisterFunction("draw_triangle_color", F_draw_triangle_color, 10, "x1, y1, x2, y2, x3, y3, col1, col2, col3, outline");
  RegisterFunction("draw_circle_color", F_draw_circle_color, 6, "x, y, r, col1, col2, outline");
  RegisterFunction("draw_ellipse_color", F_draw_ellipse_color, 7, "x1, y1, x2, y2, col1, col2, outline");
  RegisterFunction("draw_set_circle_precision", F_draw_set_circle_precision, 1, "precision");
  RegisterFunction("draw_primitive_begin", F_draw_primitive_begin, 1, "kind");
  RegisterFunction("draw_primitive_begin_texture", F_draw_primitive_begin_texture, 2, "kind, texid");
  RegisterFunction("draw_primitive_end", F_draw_primitive_end, 0, "");
  RegisterFunction("draw_vertex", F_draw_vertex, 2, "x, y");
  RegisterFunction("draw_vertex_color", F_draw_vertex_color, 4, "x, y, col, alpha");
  RegisterFunction("draw_vertex_texture", F_draw_vertex_texture, 4, "x, y, xtex, ytex");
  RegisterFunction("draw_vertex_texture_color", F_draw_vertex_texture_color, 6, "x, y, xtex, ytex, col, alpha");
}
