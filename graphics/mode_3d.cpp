/*
 * Drives 3D drawing on the device: switching the mode, setting view and projection transforms,
 * editing the world transform and a stack of saved copies, defining lights, and collecting
 * vertices into a module buffer that End3DPrimitive hands to the device in one draw. Vertex
 * collection runs in a fixed order: Begin3DPrimitive resets the count and stores kind and texture,
 * each add call appends one vertex, and End3DPrimitive draws what was collected and records it in
 * last_draw. The shape functions are built entirely on that sequence and wrap it in RepeatOn. The
 * world transform is kept in the device and is read back or written there, while the saved copies
 * and the vertices live in g_mode3d, indexed by counters in g_render3d.
 */
#include "graphics/mode_3d.h"

#include <algorithm>
#include <cmath>

#include "graphics/color.h"
#include "graphics/depth_3d.h"
#include "graphics/draw_device.h"
#include "graphics/matrices.h"
#include "graphics/shapes.h"
#include "graphics/textures.h"
#include "platform/gl/gl_device.h"
#include "platform/desktop/message_box.h"

namespace {

// transform_top indexes this array and is -1 when the stack is empty.
constexpr int32_t kStackSize = 1001;
// RCircle clamps the step count to these bounds, so steps 1 becomes 3 and steps 500 becomes 128.
constexpr int32_t kMinSteps = 3, kMaxSteps = 128;

// Saved world transforms and collected vertices: fixed buffers of the module,
// so nothing is allocated per push, vertex or primitive. Which entries are in
// use is told by g_render3d (its reset empties both). Beside them, the last
// draw sent.
struct Mode3DState {
  D3DXMATRIX stack[kStackSize];
  R3DVertex vertices[kMax3DVertices];
  R3DDrawRecord last_draw;
};
Mode3DState g_mode3d;

float Radians(double degrees) { return float(degrees * M_PI / 180.0); }
// The world transforms turn the other way round from the matrices.
float WorldRadians(double degrees) { return float(-degrees * M_PI / 180.0); }

// Reads the world matrix back from the device, so AddWorld and PushTransform work from whatever
// the device currently holds.
D3DXMATRIX World() {
  D3DXMATRIX m;
  platform::GlGetTransform(platform::kGlWorld, &m.m[0][0]);
  return m;
}

// Nothing is written without a device, so set-transform calls made before the device exists are
// lost rather than queued.
void SetWorld(const D3DXMATRIX& m) {
  if (DeviceExists()) platform::GlSetTransform(platform::kGlWorld, &m.m[0][0]);
}

// The world transform followed by m.
void AddWorld(const D3DXMATRIX& m) {
  if (!DeviceExists()) return;
  const D3DXMATRIX current = World();
  D3DXMATRIX product;
  // With row vectors, current * m applies m after the existing transform; swapping the operands
  // would apply it first.
  D3DXMatrixMultiply(&product, &current, &m);
  SetWorld(product);
}

D3DXMATRIX Translation(double x, double y, double z) {
  D3DXMATRIX m;
  return *D3DXMatrixTranslation(&m, float(x), float(y), float(z));
}

D3DXMATRIX Scaling(double x, double y, double z) {
  D3DXMATRIX m;
  return *D3DXMatrixScaling(&m, float(x), float(y), float(z));
}

D3DXMATRIX RotationX(double angle) {
  D3DXMATRIX m;
  return *D3DXMatrixRotationX(&m, WorldRadians(angle));
}

D3DXMATRIX RotationY(double angle) {
  D3DXMATRIX m;
  return *D3DXMatrixRotationY(&m, WorldRadians(angle));
}

D3DXMATRIX RotationZ(double angle) {
  D3DXMATRIX m;
  return *D3DXMatrixRotationZ(&m, WorldRadians(angle));
}

D3DXMATRIX RotationAxis(double xa, double ya, double za, double angle) {
  D3DXVECTOR3 axis;
  MakeVector(axis, float(xa), float(ya), float(za));
  D3DXMATRIX m;
  return *D3DXMatrixRotationAxis(&m, &axis, WorldRadians(angle));
}

void SetView(double xfrom, double yfrom, double zfrom, double xto, double yto, double zto, double xup, double yup,
             double zup) {
  D3DXVECTOR3 eye, at, up;
  MakeVector(eye, float(xfrom), float(yfrom), float(zfrom));
  MakeVector(at, float(xto), float(yto), float(zto));
  MakeVector(up, float(xup), float(yup), float(zup));
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  platform::GlSetTransform(platform::kGlView, &view.m[0][0]);
}

void SetProjectionMatrix(const D3DXMATRIX& m) { platform::GlSetTransform(platform::kGlProjection, &m.m[0][0]); }

// The view of the ortho and perspective projections: the centre of the
// rectangle seen from distance, turned by angle.
void SetRectangleView(double x, double y, double w, double h, double angle, double distance) {
  const double a = -angle * M_PI / 180.0;
  // The up vector (sin a, cos a, 0) tilts the view: angle 0 gives up (0, 1, 0), and angle 90 gives
  // a = -pi/2 and up (-1, 0, 0).
  SetView(x + w / 2, y + h / 2, -distance, x + w / 2, y + h / 2, 0, std::sin(a), std::cos(a), 0);
}

void AddVertex(double x, double y, double z, double nx, double ny, double nz, uint32_t argb, double u, double v) {
  int32_t& n = g_render3d.primitive_count;
  // Once kMax3DVertices (32001) vertices are held, further ones are ignored. The count is
  // g_render3d.primitive_count itself, which Begin3DPrimitive resets.
  if (n >= kMax3DVertices) return;
  g_mode3d.vertices[n++] = {float(x), float(y), float(z), float(nx), float(ny), float(nz), argb, float(u), float(v)};
}

// Turns a vertex count into a primitive count. Kind 2 with 6 vertices gives 3, kind 4 with 6 gives
// 2, and kind 3 with 6 gives 5. Kinds 5 and 6 fall to n - 2, so a fan of 4 corners gives 2.
int32_t PrimitiveCount(int32_t kind, int32_t n) {
  switch (kind) {
    case 1: return n;
    case 2: return n / 2;
    case 3: return n - 1;
    case 4: return n / 3;
    default: return n - 2;
  }
}

void ShowMessage(const char* text) { platform::ShowPlainMessage("", text); }

// ---- shapes ----

// Texture repeat is on while a shape draws and as it was afterwards.
class RepeatOn {
 public:
  // was_ is read before repeat is switched on, so the destructor restores the caller's setting
  // whatever it was.
  RepeatOn() : was_(GetTextureRepeat()) { SetTextureRepeat(true); }
  ~RepeatOn() { SetTextureRepeat(was_); }
  RepeatOn(const RepeatOn&) = delete;
  RepeatOn& operator=(const RepeatOn&) = delete;

 private:
  bool was_;
};

// Goes through the public Add3DVertexNormalTexture, so every shape vertex takes the current
// drawing colour and alpha.
void ShapeVertex(double x, double y, double z, double nx, double ny, double nz, double u, double v) {
  Add3DVertexNormalTexture(x, y, z, nx, ny, nz, u, v);
}

// cos and sin of 2 pi i / s for i = 0..s (the last repeats the first).
struct RCircle {
  int32_t s = 0;
  double c[kMaxSteps + 1], sn[kMaxSteps + 1];
  // With s = 4 the table holds the angles 0, 90, 180, 270 and 360 degrees; the extra entry at i =
  // s closes a ring without wrapping the index.
  explicit RCircle(int32_t steps) : s(std::clamp(steps, kMinSteps, kMaxSteps)) {
    for (int32_t i = 0; i <= s; ++i) {
      c[i] = std::cos(2 * M_PI * i / s);
      sn[i] = std::sin(2 * M_PI * i / s);
    }
  }
};

// The box's centre and half sizes in x and y.
struct REllipse {
  double cx, cy, rx, ry;
  // For the box (0, 0)-(10, 4) this gives centre (5, 2) and half sizes 5 and 2.
  REllipse(double x1, double y1, double x2, double y2)
      : cx((x1 + x2) / 2), cy((y1 + y2) / 2), rx((x2 - x1) / 2), ry((y2 - y1) / 2) {}
};

// The closed bottom of cylinders and cones: a fan at z1 facing down, every
// vertex at texture coordinates (0, 0).
void DrawBottomCap(const REllipse& e, const RCircle& k, double z1, int32_t texture) {
  Begin3DPrimitive(6, texture);
  ShapeVertex(e.cx, e.cy, z1, 0, 0, -1, 0, 0);
  // Walking i from s down to 0 reverses the order the top cap uses, so this fan winds the other
  // way to its -z normal.
  for (int32_t i = k.s; i >= 0; --i) ShapeVertex(e.cx + e.rx * k.c[i], e.cy + e.ry * k.sn[i], z1, 0, 0, -1, 0, 0);
  End3DPrimitive();
}

}  // namespace

// ---- mode and depth ----

bool Set3DMode(bool on) {
  // Returning before any reset keeps a repeated request from rebuilding the device.
  if (on == g_render3d.mode) return true;
  g_render3d.mode = on;
  if (!on) g_render3d.depth = 0;
  // The mode, perspective and hidden-surface removal are all changed before ResetDevice, so the
  // reset runs with the new settings.
  SetPerspective(on);
  SetHiddenSurfaceRemoval(on);
  if (ResetDevice()) return true;
  ShowMessage("Failed to use 3D mode.");
  // On failure the state falls back to 2D and the device is reset a second time.
  g_render3d.mode = false;
  g_render3d.depth = 0;
  ResetDevice();
  return false;
}

void ClearDepthBuffer() {
  if (Is3DMode() && DeviceExists()) platform::GlClear(false, 0, true, 1.0f);
}

void SetDrawDepth(double depth) {
  // A NaN depth counts as 0 rather than reaching the vertices.
  g_render3d.depth = Is3DMode() && !std::isnan(depth) ? std::clamp(depth, -16000.0, 16000.0) : 0.0;
}

// ---- projections ----

void SetProjection(double xfrom, double yfrom, double zfrom, double xto, double yto, double zto, double xup,
                   double yup, double zup) {
  // Sets only the view; the projection matrix already on the device stays in force.
  if (!DeviceExists()) return;
  SetView(xfrom, yfrom, zfrom, xto, yto, zto, xup, yup, zup);
}

void SetProjectionExt(double xfrom, double yfrom, double zfrom, double xto, double yto, double zto, double xup,
                      double yup, double zup, double angle, double aspect, double znear, double zfar) {
  if (!DeviceExists()) return;
  SetView(xfrom, yfrom, zfrom, xto, yto, zto, xup, yup, zup);
  D3DXMATRIX projection;
  // angle is the vertical field of view in degrees, converted without the sign flip used for world
  // rotations.
  D3DXMatrixPerspectiveFovLH(&projection, Radians(angle), float(aspect), float(znear), float(zfar));
  SetProjectionMatrix(projection);
}

void SetProjectionOrtho(double x, double y, double w, double h, double angle) {
  if (!DeviceExists()) return;
  // The eye sits 16000 before z = 0 with the near plane at 1 and the far plane at 32000, so the
  // visible depth runs from z = -15999 to 16000, nearly all of SetDrawDepth's range.
  SetRectangleView(x, y, w, h, angle, 16000);
  D3DXMATRIX projection;
  // The negative height flips y so that it grows downwards, as in 2D drawing.
  D3DXMatrixOrthoLH(&projection, float(w), float(-h), 1.0f, 32000.0f);
  SetProjectionMatrix(projection);
}

void SetProjectionPerspective(double x, double y, double w, double h, double angle) {
  if (!DeviceExists()) return;
  SetRectangleView(x, y, w, h, angle, w);
  D3DXMATRIX projection;
  // This projection is 1 wide at distance 1, so from distance w it sees w across and h / w * w = h
  // down at z = 0: the rectangle fills the view exactly.
  D3DXMatrixPerspectiveLH(&projection, 1.0f, float(h / w), 1.0f, 32000.0f);
  SetProjectionMatrix(projection);
}

// ---- world transforms ----

void SetTransformIdentity() {
  D3DXMATRIX m;
  MakeIdentityMatrix(m);
  SetWorld(m);
}

// The set forms replace the whole world transform; the add forms below compose with it through
// AddWorld.
void SetTransformTranslation(double x, double y, double z) { SetWorld(Translation(x, y, z)); }
void SetTransformScaling(double x, double y, double z) { SetWorld(Scaling(x, y, z)); }
void SetTransformRotationX(double angle) { SetWorld(RotationX(angle)); }
void SetTransformRotationY(double angle) { SetWorld(RotationY(angle)); }
void SetTransformRotationZ(double angle) { SetWorld(RotationZ(angle)); }
void SetTransformRotationAxis(double xa, double ya, double za, double angle) {
  SetWorld(RotationAxis(xa, ya, za, angle));
}
void AddTransformTranslation(double x, double y, double z) { AddWorld(Translation(x, y, z)); }
void AddTransformScaling(double x, double y, double z) { AddWorld(Scaling(x, y, z)); }
void AddTransformRotationX(double angle) { AddWorld(RotationX(angle)); }
void AddTransformRotationY(double angle) { AddWorld(RotationY(angle)); }
void AddTransformRotationZ(double angle) { AddWorld(RotationZ(angle)); }
void AddTransformRotationAxis(double xa, double ya, double za, double angle) {
  AddWorld(RotationAxis(xa, ya, za, angle));
}

// ---- the transform stack ----

void ClearTransformStack() { g_render3d.transform_top = -1; }
bool IsTransformStackEmpty() { return g_render3d.transform_top < 0; }

bool PushTransform() {
  // top may reach kStackSize - 1 = 1000, so at most 1001 transforms are stored.
  if (g_render3d.transform_top >= kStackSize - 1) return false;
  g_mode3d.stack[++g_render3d.transform_top] = World();
  return true;
}

bool PopTransform() {
  if (g_render3d.transform_top < 0) return false;
  // Restores the saved transform and removes it. ApplyTransformStackTop restores without removing,
  // and DiscardTransformStackTop removes without restoring.
  SetWorld(g_mode3d.stack[g_render3d.transform_top--]);
  return true;
}

bool ApplyTransformStackTop() {
  if (g_render3d.transform_top < 0) return false;
  SetWorld(g_mode3d.stack[g_render3d.transform_top]);
  return true;
}

bool DiscardTransformStackTop() {
  if (g_render3d.transform_top < 0) return false;
  --g_render3d.transform_top;
  return true;
}

// ---- lights ----

namespace {
void SetLightDiffuse(platform::GlLight& light, int32_t colour) {
  // Colours are 0x00BBGGRR, so the low byte is red: 0x0000FF gives (1, 0, 0) and 0xFF0000 gives
  // (0, 0, 1).
  light.diffuse[0] = float(colour & 0xFF) / 255.0f;
  light.diffuse[1] = float((colour >> 8) & 0xFF) / 255.0f;
  light.diffuse[2] = float((colour >> 16) & 0xFF) / 255.0f;
  light.diffuse[3] = 0;
}
}  // namespace

void DefineDirectionLight(int32_t index, int32_t colour, double dx, double dy, double dz) {
  platform::GlLight light;
  light.type = 3;
  SetLightDiffuse(light, colour);
  light.direction[0] = float(dx);
  light.direction[1] = float(dy);
  light.direction[2] = float(dz);
  platform::GlSetLight(index, light);
}

void DefinePointLight(int32_t index, int32_t colour, double x, double y, double z, double range) {
  platform::GlLight light;
  light.type = 1;
  SetLightDiffuse(light, colour);
  light.direction[2] = 0;
  light.position[0] = float(x);
  light.position[1] = float(y);
  light.position[2] = float(z);
  light.range = float(range);
  light.attenuation0 = 1;
  // With range 100 the linear term is 4 / 100 = 0.04; a range of 0 or less skips the division.
  light.attenuation1 = range > 0 ? float(4 / range) : 0.0f;
  platform::GlSetLight(index, light);
}

void EnableLight(int32_t index, bool enable) { platform::GlEnableLight(index, enable); }

// ---- primitives ----

void Begin3DPrimitive(int32_t kind, int32_t texture) {
  // Resetting the count empties the vertex buffer; kind and texture are read only when
  // End3DPrimitive runs.
  g_render3d.primitive_count = 0;
  g_render3d.primitive_kind = kind;
  g_render3d.primitive_texture = texture;
}

// Forms without a colour take the drawing colour at the moment of the add call, not at
// End3DPrimitive.
void Add3DVertex(double x, double y, double z) { AddVertex(x, y, z, 0, 0, 0, GetDrawColorARGB(), 0, 0); }

void Add3DVertexColor(double x, double y, double z, int32_t colour, double alpha) {
  AddVertex(x, y, z, 0, 0, 0, ColorAlphaToARGB(colour, alpha), 0, 0);
}

void Add3DVertexTexture(double x, double y, double z, double u, double v) {
  AddVertex(x, y, z, 0, 0, 0, GetDrawColorARGB(), u, v);
}

void Add3DVertexTextureColor(double x, double y, double z, double u, double v, int32_t colour, double alpha) {
  AddVertex(x, y, z, 0, 0, 0, ColorAlphaToARGB(colour, alpha), u, v);
}

void Add3DVertexNormal(double x, double y, double z, double nx, double ny, double nz) {
  AddVertex(x, y, z, nx, ny, nz, GetDrawColorARGB(), 0, 0);
}

void Add3DVertexNormalColor(double x, double y, double z, double nx, double ny, double nz, int32_t colour,
                            double alpha) {
  AddVertex(x, y, z, nx, ny, nz, ColorAlphaToARGB(colour, alpha), 0, 0);
}

void Add3DVertexNormalTexture(double x, double y, double z, double nx, double ny, double nz, double u, double v) {
  AddVertex(x, y, z, nx, ny, nz, GetDrawColorARGB(), u, v);
}

void Add3DVertexNormalTextureColor(double x, double y, double z, double nx, double ny, double nz, double u, double v,
                                   int32_t colour, double alpha) {
  AddVertex(x, y, z, nx, ny, nz, ColorAlphaToARGB(colour, alpha), u, v);
}

void End3DPrimitive() {
  const int32_t kind = g_render3d.primitive_kind, n = g_render3d.primitive_count;
  // A kind outside 1..6 draws nothing and leaves last_draw untouched.
  if (kind < 1 || kind > 6) return;
  const int32_t primitives = PrimitiveCount(kind, n);
  // draws counts every end with a valid kind, including repeated ends over the same vertices.
  g_mode3d.last_draw.draws++;
  g_mode3d.last_draw.kind = kind;
  g_mode3d.last_draw.primitive_count = primitives;
  g_mode3d.last_draw.vertex_count = n;
  g_mode3d.last_draw.texture = g_render3d.primitive_texture;
  // The texture is selected only for this draw and -1 afterwards, so later drawing does not
  // inherit it.
  SelectTexture(g_render3d.primitive_texture);
  DrawPrimitiveUP(kind, primitives, g_mode3d.vertices, 0x152);
  SelectTexture(-1);
}

const R3DDrawRecord& Last3DDraw() { return g_mode3d.last_draw; }
const R3DVertex* Collected3DVertices() { return g_mode3d.vertices; }

// ---- shapes ----

void Draw3DBlock(double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture, double hrepeat,
                 double vrepeat) {
  // Repeat being on lets values above 1 tile the texture: hrepeat 3 shows it three times across a
  // face.
  const RepeatOn repeat;
  const double H = hrepeat, V = vrepeat;
  struct Face {
    double nx, ny, nz;
    double p[4][3];
  };
  const Face faces[6] = {
      {0, 0, -1, {{x1, y1, z1}, {x1, y2, z1}, {x2, y2, z1}, {x2, y1, z1}}},
      {0, 0, 1, {{x1, y1, z2}, {x2, y1, z2}, {x2, y2, z2}, {x1, y2, z2}}},
      {0, 1, 0, {{x1, y2, z1}, {x1, y2, z2}, {x2, y2, z2}, {x2, y2, z1}}},
      {1, 0, 0, {{x2, y2, z1}, {x2, y2, z2}, {x2, y1, z2}, {x2, y1, z1}}},
      {0, -1, 0, {{x2, y1, z1}, {x2, y1, z2}, {x1, y1, z2}, {x1, y1, z1}}},
      {-1, 0, 0, {{x1, y1, z1}, {x1, y1, z2}, {x1, y2, z2}, {x1, y2, z1}}},
  };
  // The first face runs 0,0 / 0,V / H,V / H,0; the second 0,0 / H,0 / H,V /
  // 0,V; the four sides like the first.
  const double uv_first[4][2] = {{0, 0}, {0, V}, {H, V}, {H, 0}};
  const double uv_second[4][2] = {{0, 0}, {H, 0}, {H, V}, {0, V}};
  // Each face is its own fan of four corners, so PrimitiveCount gives 2 per face and 12 for the
  // block.
  for (int f = 0; f < 6; ++f) {
    // The z2 face lists its corners in the other order, so it needs uv_second for both z faces to
    // map u along x and v along y.
    const auto& uv = f == 1 ? uv_second : uv_first;
    Begin3DPrimitive(6, texture);
    for (int k = 0; k < 4; ++k)
      ShapeVertex(faces[f].p[k][0], faces[f].p[k][1], faces[f].p[k][2], faces[f].nx, faces[f].ny, faces[f].nz,
                  uv[k][0], uv[k][1]);
    End3DPrimitive();
  }
}

void Draw3DCylinder(double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture,
                    double hrepeat, double vrepeat, bool closed, int32_t steps) {
  const RepeatOn repeat;
  // k and e are shared by the top cap, the side strip and DrawBottomCap, so all three meet on the
  // same rim points.
  const RCircle k(steps);
  const REllipse e(x1, y1, x2, y2);
  if (closed) {
    Begin3DPrimitive(6, texture);
    // Every top-cap vertex, centre included, has the same texture coordinate (0, vrepeat).
    ShapeVertex(e.cx, e.cy, z2, 0, 0, 1, 0, vrepeat);
    for (int32_t i = 0; i <= k.s; ++i)
      ShapeVertex(e.cx + e.rx * k.c[i], e.cy + e.ry * k.sn[i], z2, 0, 0, 1, 0, vrepeat);
    End3DPrimitive();
  }
  Begin3DPrimitive(5, texture);
  for (int32_t i = 0; i <= k.s; ++i) {
    // u runs from 0 to hrepeat around the ring: with s = 4 and hrepeat 1 it takes 0, 0.25, 0.5,
    // 0.75 and 1. The last column repeats the first position at u = 1, so the texture seam closes.
    // Side normals are (c, sn, 0) on the unit circle, whatever the radii.
    const double x = e.cx + e.rx * k.c[i], y = e.cy + e.ry * k.sn[i], u = hrepeat * i / k.s;
    ShapeVertex(x, y, z2, k.c[i], k.sn[i], 0, u, vrepeat);
    ShapeVertex(x, y, z1, k.c[i], k.sn[i], 0, u, 0);
  }
  End3DPrimitive();
  if (closed) DrawBottomCap(e, k, z1, texture);
}

void Draw3DCone(double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture, double hrepeat,
                double vrepeat, bool closed, int32_t steps) {
  const RepeatOn repeat;
  const RCircle k(steps);
  const REllipse e(x1, y1, x2, y2);
  Begin3DPrimitive(5, texture);
  for (int32_t i = 0; i <= k.s; ++i) {
    const double u = hrepeat * i / k.s;
    // The apex is repeated for each column with that column's u, so the strip alternates apex and
    // rim and each side triangle gets its own texture slice.
    ShapeVertex(e.cx, e.cy, z2, 0, 0, 1, u, vrepeat);
    ShapeVertex(e.cx + e.rx * k.c[i], e.cy + e.ry * k.sn[i], z1, k.c[i], k.sn[i], 0, u, 0);
  }
  End3DPrimitive();
  if (closed) DrawBottomCap(e, k, z1, texture);
}

void Draw3DEllipsoid(double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture,
                     double hrepeat, double vrepeat, int32_t steps) {
  const RepeatOn repeat;
  const RCircle k(steps);
  const REllipse e(x1, y1, x2, y2);
  const double cz = (z1 + z2) / 2, rz = (z2 - z1) / 2;
  // The bands split the polar angle 0..pi: s = 24 gives 12 bands of 15 degrees, each drawn as its
  // own strip.
  const int32_t bands = (k.s + 1) / 2;
  const auto vertex = [&](int32_t i, double p, double v) {
    // p = 0 is the z2 pole (cp = 1) and p = pi the z1 pole. The normal is the unit-sphere
    // direction before scaling by the radii.
    const double sp = std::sin(p), cp = std::cos(p);
    ShapeVertex(e.cx + e.rx * sp * k.c[i], e.cy + e.ry * sp * k.sn[i], cz + rz * cp, sp * k.c[i], sp * k.sn[i], cp,
                hrepeat * i / k.s, v);
  };
  for (int32_t j = 0; j < bands; ++j) {
    const double p0 = M_PI * j / bands, p1 = M_PI * (j + 1) / bands;
    Begin3DPrimitive(5, texture);
    for (int32_t i = 0; i <= k.s; ++i) {
      // v grows from 0 at the z2 pole to vrepeat at the z1 pole, in step with the band index.
      vertex(i, p0, vrepeat * j / bands);
      vertex(i, p1, vrepeat * (j + 1) / bands);
    }
    End3DPrimitive();
  }
}

void Draw3DWall(double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture, double hrepeat,
                double vrepeat) {
  const double length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  // Zero length is rejected before RepeatOn and before the division below, so a wall of zero
  // length changes no state and draws nothing.
  if (length == 0) return;
  const RepeatOn repeat;
  // The normal is the wall direction turned a quarter: a wall from (0, 0) to (10, 0) has length 10
  // and normal (0, -1, 0).
  const double nx = (y2 - y1) / length, ny = -(x2 - x1) / length;
  Begin3DPrimitive(6, texture);
  ShapeVertex(x1, y1, z1, nx, ny, 0, 0, 0);
  ShapeVertex(x2, y2, z1, nx, ny, 0, hrepeat, 0);
  ShapeVertex(x2, y2, z2, nx, ny, 0, hrepeat, vrepeat);
  ShapeVertex(x1, y1, z2, nx, ny, 0, 0, vrepeat);
  End3DPrimitive();
}

void Draw3DFloor(double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture, double hrepeat,
                 double vrepeat) {
  const RepeatOn repeat;
  Begin3DPrimitive(6, texture);
  // u runs along x and v along y, with the x1 edge at height z1 and the x2 edge at z2.
  ShapeVertex(x1, y1, z1, 0, 0, 1, 0, 0);
  ShapeVertex(x1, y2, z1, 0, 0, 1, 0, vrepeat);
  ShapeVertex(x2, y2, z2, 0, 0, 1, hrepeat, vrepeat);
  ShapeVertex(x2, y1, z2, 0, 0, 1, hrepeat, 0);
  End3DPrimitive();
}
