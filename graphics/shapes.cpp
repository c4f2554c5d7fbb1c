/*
 * Draws 2D shapes by filling a shared vertex buffer with positions at the current drawing depth
 * and packed colours, then sending it to the device in one primitive call. Each send also copies
 * the vertices into the record that LastShape returns. A global drawing state holds the current
 * colour with the alpha folded in, the alpha itself, the circle precision, and the user primitive
 * being built. Ellipse and rounded-rectangle points come from sine and cosine tables, rebuilt
 * whenever the precision changes. User primitives use a separate buffer: BeginPrimitive resets it,
 * the AddPrimitiveVertex calls append to it, and EndPrimitive draws it with the chosen texture.
 */
#include "graphics/shapes.h"

#include <algorithm>
#include <cmath>

#include "graphics/color.h"
#include "graphics/depth_3d.h"
#include "graphics/draw_device.h"
#include "graphics/textures.h"
#include "platform/gl/gl_device.h"

// The one drawing state that every shape, colour call and user primitive reads and writes.
DrawingState g_drawing;

namespace {

// Vertex of the shape buffer: position with depth and one packed colour, with no texture
// coordinates.
struct ShapeVertex {
  float x, y, z;
  uint32_t argb;
};
// Vertex of the user primitive buffer, with texture coordinates u and v after the colour.
struct PrimitiveVertex {
  float x, y, z;
  uint32_t argb;
  float u, v;
};

// The circle tables, built for the drawing state's precision, the vertex
// buffers a shape and a user primitive are built in, and the last shape sent.
struct ShapesState {
  // 65 entries cover the largest precision, 64, plus index n. Index n repeats angle 0, so loops
  // over 0..n close the circle.
  double cos[65], sin[65];
  // Eight spare slots beyond the primitive capacity; the largest shape, a rounded rectangle at
  // precision 64, uses 70.
  ShapeVertex shape[kMaxShapeVertices + 8];
  PrimitiveVertex primitive[kMaxShapeVertices];
  RShapeRecord last;

  // Built for the default precision so circles work before SetCirclePrecision is ever called. This
  // has to match g_drawing's default.
  ShapesState() { BuildTables(DrawingState{}.circle_precision); }
  void BuildTables(int32_t n) {
    for (int32_t i = 0; i <= n; ++i) {
      cos[i] = std::cos(2 * M_PI * i / n);
      sin[i] = std::sin(2 * M_PI * i / n);
    }
  }
};
ShapesState g_shapes;

// Every shape vertex takes the current DrawingDepth as z, and positions are narrowed to float.
void Put(int32_t i, double x, double y, uint32_t argb) {
  g_shapes.shape[i] = {float(x), float(y), DrawingDepth(), argb};
}

// Vertices a kind needs for a primitive count: kind 1 one each, 2 two each, 3 one more than the
// count, 4 three each, and any other kind two more. For example, kind 6 with 2 primitives needs 4.
int32_t VerticesFor(int32_t kind, int32_t primitives) {
  switch (kind) {
    case 1: return primitives;
    case 2: return primitives * 2;
    case 3: return primitives + 1;
    case 4: return primitives * 3;
    default: return primitives + 2;
  }
}

// One shape: no texture, format 0x42, the shape buffer.
void SendShape(int32_t kind, int32_t primitives) {
  // The copy into last lets tests see exactly the vertices sent.
  const int32_t n = VerticesFor(kind, primitives);
  g_shapes.last.kind = kind;
  g_shapes.last.primitive_count = primitives;
  g_shapes.last.vertex_count = n;
  for (int32_t i = 0; i < n; ++i) {
    g_shapes.last.x[i] = g_shapes.shape[i].x;
    g_shapes.last.y[i] = g_shapes.shape[i].y;
    g_shapes.last.argb[i] = g_shapes.shape[i].argb;
  }
  // Shapes draw untextured, so texture 0 is set before each send.
  platform::GlSetTexture(0);
  DrawPrimitiveUP(kind, primitives, g_shapes.shape, 0x42);
}

// Packs a colour into ARGB with the current draw alpha, for the variants that take their own
// colours.
uint32_t WithDrawAlpha(int32_t colour) { return ColorAlphaToARGB(colour, g_drawing.alpha); }

bool IsWhole(double v) { return v == std::floor(v); }

// Sorts the corners (colours stay with positions) and puts the right and
// bottom edges 0.01 further so they cover their pixel.
void NormaliseRectangle(double& x1, double& y1, double& x2, double& y2, uint32_t* c) {
  // Corner colours are ordered x1y1, x2y1, x2y2, x1y2. Swapping x swaps the left and right pairs,
  // and swapping y swaps the top and bottom pairs.
  if (x1 > x2) {
    std::swap(x1, x2);
    if (c) {
      std::swap(c[0], c[1]);
      std::swap(c[2], c[3]);
    }
  }
  if (y1 > y2) {
    std::swap(y1, y2);
    if (c) {
      std::swap(c[0], c[3]);
      std::swap(c[1], c[2]);
    }
  }
  // Only whole values move: 10 becomes 10.01, while 10.5 stays.
  if (IsWhole(x2)) x2 += 0.01;
  if (IsWhole(y2)) y2 += 0.01;
}

void RectangleShape(double x1, double y1, double x2, double y2, uint32_t (&c)[4], bool outline) {
  NormaliseRectangle(x1, y1, x2, y2, c);
  Put(0, x1, y1, c[0]);
  Put(1, x2, y1, c[1]);
  Put(2, x2, y2, c[2]);
  Put(3, x1, y2, c[3]);
  // An outline repeats the first corner as a fifth vertex, giving 4 primitives of kind 3. A filled
  // rectangle uses the four corners as 2 primitives of kind 6.
  if (outline) {
    g_shapes.shape[4] = g_shapes.shape[0];
    SendShape(3, 4);
  } else {
    SendShape(6, 2);
  }
}

void LineWidthShape(double x1, double y1, double x2, double y2, double w, uint32_t c1, uint32_t c2) {
  const double L = std::hypot(x2 - x1, y2 - y1);
  if (L == 0) return;
  // (ox, oy) is the half-width offset at right angles to the line. For (0,0)-(10,0) with w 4, ox
  // is 0 and oy is 2, giving corners (0,2), (10,2), (10,-2) and (0,-2). A zero-length line draws
  // nothing.
  const double ox = (y2 - y1) * (w / 2) / L, oy = (x2 - x1) * (w / 2) / L;
  Put(0, x1 - ox, y1 + oy, c1);
  Put(1, x2 - ox, y2 + oy, c2);
  Put(2, x2 + ox, y2 - oy, c2);
  Put(3, x1 + ox, y1 - oy, c1);
  SendShape(6, 2);
}

void TriangleShape(double x1, double y1, double x2, double y2, double x3, double y3, uint32_t c1, uint32_t c2,
                   uint32_t c3, bool outline) {
  Put(0, x1, y1, c1);
  Put(1, x2, y2, c2);
  Put(2, x3, y3, c3);
  // An outline repeats the first point to close the loop, as 3 primitives of kind 3; a filled
  // triangle is one primitive of kind 4.
  if (outline) {
    g_shapes.shape[3] = g_shapes.shape[0];
    SendShape(3, 3);
  } else {
    SendShape(4, 1);
  }
}

}  // namespace

const RShapeRecord& LastShape() { return g_shapes.last; }

// The draw alpha is folded into the stored colour.
void SetDrawColor(int32_t colour) { g_drawing.colour = ColorAlphaToARGB(colour, g_drawing.alpha); }

void SetDrawAlpha(double alpha) {
  // Clamped to 0..1, and NaN ends as 0. The stored colour's alpha is then replaced to match.
  g_drawing.alpha = std::clamp(alpha, 0.0, 1.0);
  if (std::isnan(alpha)) g_drawing.alpha = 0;
  g_drawing.colour = ReplaceARGBAlpha(g_drawing.colour, g_drawing.alpha);
}

int32_t GetDrawColor() { return ARGBToColor(g_drawing.colour); }
double GetDrawAlpha() { return g_drawing.alpha; }
uint32_t GetDrawColorARGB() { return g_drawing.colour; }

void SetCirclePrecision(int32_t n) {
  n = std::clamp(n, 4, 64);
  // Rounded down to a multiple of 4 so the quarter arcs of a rounded rectangle are whole: 30
  // becomes 28, 2 becomes 4, 100 becomes 64.
  g_drawing.circle_precision = n / 4 * 4;
  g_shapes.BuildTables(g_drawing.circle_precision);
}

void ClearDrawingArea(int32_t colour) {
  // Does nothing without a device; the colour is written with alpha 255.
  if (DeviceExists()) platform::GlClear(true, ColorToARGB(colour, 255), false, 0);
}

void ClearDrawingAreaAlpha(int32_t colour, double alpha) {
  if (DeviceExists()) platform::GlClear(true, ColorAlphaToARGB(colour, alpha), false, 0);
}

void DrawPoint(double x, double y) {
  Put(0, x, y, g_drawing.colour);
  SendShape(1, 1);
}

void DrawPointColor(double x, double y, int32_t colour) {
  Put(0, x, y, WithDrawAlpha(colour));
  SendShape(1, 1);
}

void DrawLine(double x1, double y1, double x2, double y2) {
  Put(0, x1, y1, g_drawing.colour);
  Put(1, x2, y2, g_drawing.colour);
  SendShape(2, 1);
}

void DrawLineColor(double x1, double y1, double x2, double y2, int32_t colour1, int32_t colour2) {
  Put(0, x1, y1, WithDrawAlpha(colour1));
  Put(1, x2, y2, WithDrawAlpha(colour2));
  SendShape(2, 1);
}

void DrawLineWidth(double x1, double y1, double x2, double y2, double w) {
  LineWidthShape(x1, y1, x2, y2, w, g_drawing.colour, g_drawing.colour);
}

void DrawLineWidthColor(double x1, double y1, double x2, double y2, double w, int32_t colour1, int32_t colour2) {
  LineWidthShape(x1, y1, x2, y2, w, WithDrawAlpha(colour1), WithDrawAlpha(colour2));
}

void DrawTriangle(double x1, double y1, double x2, double y2, double x3, double y3, bool outline) {
  const uint32_t c = g_drawing.colour;
  TriangleShape(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void DrawTriangleColor(double x1, double y1, double x2, double y2, double x3, double y3, int32_t colour1,
                       int32_t colour2, int32_t colour3, bool outline) {
  TriangleShape(x1, y1, x2, y2, x3, y3, WithDrawAlpha(colour1), WithDrawAlpha(colour2), WithDrawAlpha(colour3),
                outline);
}

void DrawRectangle(double x1, double y1, double x2, double y2, bool outline) {
  uint32_t c[4] = {g_drawing.colour, g_drawing.colour, g_drawing.colour, g_drawing.colour};
  RectangleShape(x1, y1, x2, y2, c, outline);
}

void DrawRectangleColor(double x1, double y1, double x2, double y2, int32_t colour1, int32_t colour2,
                        int32_t colour3, int32_t colour4, bool outline) {
  uint32_t c[4] = {WithDrawAlpha(colour1), WithDrawAlpha(colour2), WithDrawAlpha(colour3), WithDrawAlpha(colour4)};
  RectangleShape(x1, y1, x2, y2, c, outline);
}

// The centre colour goes on the middle vertex and the edge colour on the ring, so filled shapes
// blend from one to the other.
static void DrawEllipseShape(uint32_t centre, uint32_t edge, bool outline, double x1, double y1, double x2, double y2) {
  const int32_t n = g_drawing.circle_precision;
  const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  const double rx = std::fabs(x2 - x1) / 2, ry = std::fabs(y2 - y1) / 2;
  Put(0, cx, cy, centre);
  // The centre sits at index 0, then n + 1 edge points fill indices 1..n+1, the last equal to the
  // first. At precision 24 a filled ellipse sends 26 vertices as 24 primitives.
  for (int32_t i = 0; i <= n; ++i) Put(i + 1, cx + rx * g_shapes.cos[i], cy + ry * g_shapes.sin[i], edge);
  if (outline) {
    // The outline replaces the centre with the point at index n, the edge point just before the
    // first. A strip of n segments over indices 0..n then closes the ring.
    g_shapes.shape[0] = g_shapes.shape[n];
    SendShape(3, n);
  } else {
    SendShape(6, n);
  }
}

void DrawCircle(double x, double y, double r, bool outline) {
  DrawEllipseShape(g_drawing.colour, g_drawing.colour, outline, x - r, y - r, x + r, y + r);
}

void DrawCircleColor(double x, double y, double r, int32_t colour1, int32_t colour2, bool outline) {
  DrawEllipseShape(WithDrawAlpha(colour1), WithDrawAlpha(colour2), outline, x - r, y - r, x + r, y + r);
}

void DrawEllipse(double x1, double y1, double x2, double y2, bool outline) {
  DrawEllipseShape(g_drawing.colour, g_drawing.colour, outline, x1, y1, x2, y2);
}

void DrawEllipseColor(double x1, double y1, double x2, double y2, int32_t colour1, int32_t colour2, bool outline) {
  DrawEllipseShape(WithDrawAlpha(colour1), WithDrawAlpha(colour2), outline, x1, y1, x2, y2);
}

static void DrawRoundRectShape(uint32_t centre, uint32_t edge, bool outline, double x1, double y1, double x2, double y2,
                               double rx, double ry) {
  const int32_t n = g_drawing.circle_precision, q = n / 4;
  // rx and ry act as corner diameters: each arc uses half of them as its radius, and they are
  // capped at the rectangle's full width and height.
  rx = std::min(rx, std::fabs(x2 - x1));
  ry = std::min(ry, std::fabs(y2 - y1));
  const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  // hx and hy place the four arc centres so the arcs reach the edges. Arc 0 sits at +hx, +hy and
  // covers table angles 0 to 90 degrees; each later arc takes the next quarter of the table.
  const double hx = std::fabs(x2 - x1) / 2 - rx / 2, hy = std::fabs(y2 - y1) / 2 - ry / 2;
  const double acx[4] = {cx + hx, cx - hx, cx - hx, cx + hx};
  const double acy[4] = {cy + hy, cy + hy, cy - hy, cy - hy};
  Put(0, cx, cy, centre);
  int32_t k = 1;
  // Each arc writes q + 1 points, so the four arcs give n + 4 edge points at indices 1..n+4.
  // Neighbouring arcs share no point and are joined by straight edges.
  for (int arc = 0; arc < 4; ++arc)
    for (int32_t i = arc * q; i <= (arc + 1) * q; ++i)
      Put(k++, acx[arc] + rx * g_shapes.cos[i] / 2, acy[arc] + ry * g_shapes.sin[i] / 2, edge);
  // Index n + 5 repeats the first edge point to close the shape. The filled form sends n + 6
  // vertices as n + 4 primitives of kind 6.
  g_shapes.shape[n + 5] = g_shapes.shape[1];
  if (outline) {
    // The outline overwrites the centre with the closing point, so the strip starts and ends
    // there: n + 5 segments over n + 6 vertices.
    g_shapes.shape[0] = g_shapes.shape[n + 5];
    SendShape(3, n + 5);
  } else {
    SendShape(6, n + 4);
  }
}

void DrawRoundRect(double x1, double y1, double x2, double y2, double rx, double ry, bool outline) {
  // Corners are sorted, with the 0.01 edge extension, before the arcs are placed.
  NormaliseRectangle(x1, y1, x2, y2, nullptr);
  DrawRoundRectShape(g_drawing.colour, g_drawing.colour, outline, x1, y1, x2, y2, rx, ry);
}

void DrawRoundRectColor(double x1, double y1, double x2, double y2, double rx, double ry, int32_t colour1,
                        int32_t colour2, bool outline) {
  NormaliseRectangle(x1, y1, x2, y2, nullptr);
  DrawRoundRectShape(WithDrawAlpha(colour1), WithDrawAlpha(colour2), outline, x1, y1, x2, y2, rx, ry);
}

void DrawArrow(double x1, double y1, double x2, double y2, double size) {
  const double L = std::hypot(x2 - x1, y2 - y1);
  if (L == 0) return;
  // The head is never longer than the line.
  size = std::min(size, L);
  // (dx, dy) runs back from the tip by size along the line, and the base corners of the head sit a
  // third of size to either side. For (0,0)-(10,0) with size 3 they are (7,1) and (7,-1).
  const double dx = (x2 - x1) * size / L, dy = (y2 - y1) * size / L;
  DrawLine(x1, y1, x2, y2);
  const uint32_t c = g_drawing.colour;
  TriangleShape(x2 - dx - dy / 3, y2 - dy + dx / 3, x2, y2, x2 - dx + dy / 3, y2 - dy - dx / 3, c, c, c, false);
}

void DrawButton(double x1, double y1, double x2, double y2, bool up) {
  // Both colours take the current draw alpha. Up puts white on the top-left triangle and grey on
  // the bottom-right one; down reverses them.
  const uint32_t white = WithDrawAlpha(0xFFFFFF), grey = WithDrawAlpha(0x808080);
  const uint32_t first = up ? white : grey, second = up ? grey : white;
  TriangleShape(x1, y1, x2, y1, x1, y2, first, first, first, false);
  TriangleShape(x1, y2, x2, y1, x2, y2, second, second, second, false);
  // The face is inset by 2 on each side and drawn in the current colour.
  DrawRectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2, false);
}

void DrawHealthBar(double x1, double y1, double x2, double y2, double amount, int32_t back_colour,
                   int32_t min_colour, int32_t mid_colour, int32_t max_colour, int32_t direction, bool show_back,
                   bool show_border) {
  const int32_t black = 0;
  // The border around the back is drawn only when the back is.
  if (show_back) {
    DrawRectangleColor(x1, y1, x2, y2, back_colour, back_colour, back_colour, back_colour, false);
    if (show_border) DrawRectangleColor(x1, y1, x2, y2, black, black, black, black, true);
  }
  amount = std::clamp(amount, 0.0, 100.0);
  const double f = amount / 100;
  // Direction 0, or any value outside 1..3, fills from the left; 1 fills from the right, 2 from
  // the top and 3 from the bottom.
  double bx1 = x1, by1 = y1, bx2 = x1 + (x2 - x1) * f, by2 = y2;
  switch (direction) {
    case 1: bx1 = x2 - (x2 - x1) * f; bx2 = x2; break;
    case 2: bx1 = x1; bx2 = x2; by2 = y1 + (y2 - y1) * f; break;
    case 3: bx1 = x1; bx2 = x2; by1 = y2 - (y2 - y1) * f; break;
    default: break;
  }
  // The colour blends min to mid over 0..50 and mid to max over 50..100. Amount 75 is halfway
  // between mid and max; amount 25 is halfway between min and mid.
  const int32_t colour = amount > 50 ? MergeColorsByFactor(mid_colour, max_colour, (amount - 50) / 50)
                                     : MergeColorsByFactor(min_colour, mid_colour, amount / 50);
  DrawRectangleColor(bx1, by1, bx2, by2, colour, colour, colour, colour, false);
  if (show_border) DrawRectangleColor(bx1, by1, bx2, by2, black, black, black, black, true);
}

void BeginPrimitive(int32_t kind, int32_t texture) {
  // Starting a primitive discards any vertices not yet drawn.
  g_drawing.primitive_count = 0;
  g_drawing.primitive_kind = kind;
  g_drawing.primitive_texture = texture;
}

namespace {
void AddVertex(double x, double y, double u, double v, uint32_t argb) {
  // Vertices beyond the buffer capacity are dropped without notice.
  if (g_drawing.primitive_count >= kMaxShapeVertices) return;
  g_shapes.primitive[g_drawing.primitive_count++] = {float(x), float(y), DrawingDepth(), argb, float(u), float(v)};
}
}  // namespace

void AddPrimitiveVertex(double x, double y) { AddVertex(x, y, 0, 0, g_drawing.colour); }

void AddPrimitiveVertexColor(double x, double y, int32_t colour, double alpha) {
  AddVertex(x, y, 0, 0, ColorAlphaToARGB(colour, alpha));
}

void AddPrimitiveVertexTexture(double x, double y, double u, double v) { AddVertex(x, y, u, v, g_drawing.colour); }

void AddPrimitiveVertexTextureColor(double x, double y, double u, double v, int32_t colour, double alpha) {
  AddVertex(x, y, u, v, ColorAlphaToARGB(colour, alpha));
}

void EndPrimitive() {
  const int32_t n = g_drawing.primitive_count, kind = g_drawing.primitive_kind;
  // Only kinds 1..6 draw; any other kind set by BeginPrimitive leaves the vertices undrawn.
  if (kind < 1 || kind > 6) return;
  int32_t primitives = 0;
  // The primitive count comes from the vertex count, the inverse of VerticesFor, and leftover
  // vertices are ignored. For example, kind 4 with 7 vertices draws 2 primitives.
  switch (kind) {
    case 1: primitives = n; break;
    case 2: primitives = n / 2; break;
    case 3: primitives = n - 1; break;
    case 4: primitives = n / 3; break;
    default: primitives = n - 2; break;
  }
  if (primitives < 1) return;
  // The chosen texture is selected for this one draw, and the selection is reset with -1
  // afterwards.
  SelectTexture(g_drawing.primitive_texture);
  DrawPrimitiveUP(kind, primitives, g_shapes.primitive, 0x142);
  SelectTexture(-1);
}
