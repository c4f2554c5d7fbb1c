// 3D mode on the drawing device: switching it on and off, the depth of 2D
// drawing, the view and projection transforms, the world transform with a
// stack of 1001 saved ones, lights, 3D primitives with normals and texture
// coordinates, and six shapes built from them.
//
// Angles are in degrees, colours Windows colours 0x00BBGGRR, texture ids
// those of the texture table (-1 none). Transforms use row vectors (v' = v *
// M): an "add" transform acts after the existing world transform. The world
// transform and the lights live in the device alone: a device reset (a mode
// switch among others) leaves the identity and no light on, and nothing here
// sets them again. The stack and the primitive buffer belong to this module
// and outlive resets and rooms.
#pragma once

#include <cstdint>

// ---- mode and depth ----
// Asking for the mode in force answers true at once. Otherwise the mode
// changes, perspective and hidden-surface removal follow it, and the device
// is reset (with a depth buffer in 3D mode). When the reset fails: the
// message "Failed to use 3D mode.", back to 2D mode (reset again), false.
bool Set3DMode(bool on);
// In 3D mode: clears the depth buffer of the viewport to 1.
void ClearDepthBuffer();
// In 3D mode the depth clamped to -16000..16000; otherwise 0.
void SetDrawDepth(double depth);

// ---- projections (nothing without a device) ----
void SetProjection(double xfrom, double yfrom, double zfrom, double xto, double yto, double zto, double xup,
                   double yup, double zup);
// Also a perspective projection of the given vertical field of view.
void SetProjectionExt(double xfrom, double yfrom, double zfrom, double xto, double yto, double zto, double xup,
                      double yup, double zup, double angle, double aspect, double znear, double zfar);
// The rectangle (x, y, w, h), turned by angle, fills the view with y growing
// downwards: orthographic, or in perspective from a distance w.
void SetProjectionOrtho(double x, double y, double w, double h, double angle);
void SetProjectionPerspective(double x, double y, double w, double h, double angle);

// ---- the world transform (rotations turn by the negated angle) ----
void SetTransformIdentity();
void SetTransformTranslation(double x, double y, double z);
void SetTransformScaling(double x, double y, double z);
void SetTransformRotationX(double angle);
void SetTransformRotationY(double angle);
void SetTransformRotationZ(double angle);
void SetTransformRotationAxis(double xa, double ya, double za, double angle);
void AddTransformTranslation(double x, double y, double z);
void AddTransformScaling(double x, double y, double z);
void AddTransformRotationX(double angle);
void AddTransformRotationY(double angle);
void AddTransformRotationZ(double angle);
void AddTransformRotationAxis(double xa, double ya, double za, double angle);

// ---- the stack of saved world transforms (at most 1001) ----
void ClearTransformStack();
bool IsTransformStackEmpty();
// False when full / empty; the world transform is then unchanged.
bool PushTransform();
bool PopTransform();
bool ApplyTransformStackTop();
bool DiscardTransformStackTop();

// ---- lights, by any number; of those enabled, the 8 with the lowest numbers
// shine (see platform/gl/gl_device.h) ----
void DefineDirectionLight(int32_t index, int32_t colour, double dx, double dy, double dz);
// Linear attenuation 4 / range, or 0 for a range of 0 or less.
void DefinePointLight(int32_t index, int32_t colour, double x, double y, double z, double range);
void EnableLight(int32_t index, bool enable);

// ---- primitives ----
constexpr int32_t kMax3DVertices = 32001;
// Vertices beyond kMax3DVertices are dropped. Without a colour a vertex takes
// the drawing colour and alpha; without a normal (0, 0, 0); without texture
// coordinates (0, 0).
void Begin3DPrimitive(int32_t kind, int32_t texture);
void Add3DVertex(double x, double y, double z);
void Add3DVertexColor(double x, double y, double z, int32_t colour, double alpha);
void Add3DVertexTexture(double x, double y, double z, double u, double v);
void Add3DVertexTextureColor(double x, double y, double z, double u, double v, int32_t colour, double alpha);
void Add3DVertexNormal(double x, double y, double z, double nx, double ny, double nz);
void Add3DVertexNormalColor(double x, double y, double z, double nx, double ny, double nz, int32_t colour,
                            double alpha);
void Add3DVertexNormalTexture(double x, double y, double z, double nx, double ny, double nz, double u, double v);
void Add3DVertexNormalTextureColor(double x, double y, double z, double nx, double ny, double nz, double u, double v,
                                   int32_t colour, double alpha);
// Draws the collected vertices as one primitive of the kind (nothing for a
// kind outside 1..6). The vertices stay: a second end draws them again.
void End3DPrimitive();

// ---- shapes (drawing colour, texture repeat on while drawing) ----
// hrepeat and vrepeat are the texture coordinates reached at the far side;
// steps are clamped to 3..128. Cylinders and cones stand along z.
void Draw3DBlock(double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture, double hrepeat,
                 double vrepeat);
void Draw3DCylinder(double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture,
                    double hrepeat, double vrepeat, bool closed, int32_t steps);
void Draw3DCone(double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture, double hrepeat,
                double vrepeat, bool closed, int32_t steps);
void Draw3DEllipsoid(double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture,
                     double hrepeat, double vrepeat, int32_t steps);
// A vertical rectangle through (x1, y1) and (x2, y2); nothing when they meet.
void Draw3DWall(double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture, double hrepeat,
                double vrepeat);
// Sloping along x from z1 at x1 to z2 at x2, the normal always (0, 0, 1).
void Draw3DFloor(double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture, double hrepeat,
                 double vrepeat);

// ---- what the primitive drawing sent (for tests) ----
struct R3DDrawRecord {
  int64_t draws = 0;  // primitives sent to the device since start
  int32_t kind = 0;   // of the last one
  int32_t primitive_count = 0;
  int32_t vertex_count = 0;
  int32_t texture = -1;
};
const R3DDrawRecord& Last3DDraw();
// The collected vertices as the device gets them (vertex format 0x152:
// position, normal, colour as ARGB, texture coordinates).
struct R3DVertex {
  float x, y, z, nx, ny, nz;
  uint32_t argb;
  float u, v;
};
const R3DVertex* Collected3DVertices();
