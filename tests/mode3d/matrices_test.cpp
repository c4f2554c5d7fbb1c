// The matrix helpers against values worked out by hand: each matrix moves a
// row vector (x, y, z, 1) to a known point, so a wrong sign, a transposed
// layout or a wrong handedness shows as a wrong point.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "graphics/matrices.h"

namespace {

struct Point4 {
  float x, y, z, w;
};

// Multiplies the row vector (x, y, z, 1) by m: out[j] is the sum over k of v[k] * m[k][j], so a
// translation is read from the bottom row and w keeps whatever the projection leaves there. For
// example, translation (10, 20, 30) takes (1, 2, 3) to (11, 22, 33, 1).
Point4 Apply(const D3DXMATRIX& m, float x, float y, float z) {
  const float v[4] = {x, y, z, 1};
  float out[4] = {};
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k) out[j] += v[k] * m.m[k][j];
  return {out[0], out[1], out[2], out[3]};
}

D3DXVECTOR3 Vec(float x, float y, float z) {
  D3DXVECTOR3 v;
  MakeVector(v, x, y, z);
  return v;
}

// A table row: make builds the matrix afresh, in is the point and want is the whole four-part
// result, w included.
struct MatrixCase {
  const char* what;
  std::function<D3DXMATRIX()> make;
  float in[3];
  Point4 want;
};

}  // namespace

TEST(Matrices, EachTransformMovesAPointWhereWorkedOutByHand) {
  const float quarter = float(M_PI / 2);
  // Perspective with a 90 degree view, aspect 2 and planes 1 and 101: y scales by 1 and x by 0.5,
  // so (2, 3, 1) goes to x 1, y 3. z is scaled by 101 / 100 and lowered by 1.01, which gives 0 at
  // the near plane and 101 at the far one, where it equals w. Orthographic width 4 and height -2
  // take (2, 1, 6) to (1, -1) at depth (6 - 1) / 10 = 0.5.
  const MatrixCase cases[] = {
      {"scaling", [] { D3DXMATRIX m; return *D3DXMatrixScaling(&m, 2, 3, 4); }, {1, 1, 1}, {2, 3, 4, 1}},
      {"translation", [] { D3DXMATRIX m; return *D3DXMatrixTranslation(&m, 10, 20, 30); }, {1, 2, 3}, {11, 22, 33, 1}},
      // Left-handed turns: x, y and z each turn the next axis towards the one after.
      {"rotation x", [=] { D3DXMATRIX m; return *D3DXMatrixRotationX(&m, quarter); }, {0, 1, 0}, {0, 0, 1, 1}},
      {"rotation y", [=] { D3DXMATRIX m; return *D3DXMatrixRotationY(&m, quarter); }, {0, 0, 1}, {1, 0, 0, 1}},
      {"rotation z", [=] { D3DXMATRIX m; return *D3DXMatrixRotationZ(&m, quarter); }, {1, 0, 0}, {0, 1, 0, 1}},
      {"rotation about an axis not of unit length",
       [=] {
         D3DXMATRIX m;
         // Only the axis direction counts: with length 2 this is still the quarter turn of the
         // rotation z case.
         const D3DXVECTOR3 axis = Vec(0, 0, 2);
         return *D3DXMatrixRotationAxis(&m, &axis, quarter);
       },
       {1, 0, 0},
       {0, 1, 0, 1}},
      {"rotation about a skew axis",
       [] {
         D3DXMATRIX m;
         const D3DXVECTOR3 axis = Vec(1, 1, 1);
         return *D3DXMatrixRotationAxis(&m, &axis, float(2 * M_PI / 3));  // cycles the axes
       },
       {1, 0, 0},
       {0, 1, 0, 1}},
      {"multiply: the first matrix acts first",
       [=] {
         D3DXMATRIX r, t, m;
         D3DXMatrixRotationZ(&r, quarter);
         D3DXMatrixTranslation(&t, 10, 0, 0);
         // With row vectors, r times t turns first: (1, 0, 0) becomes (0, 1, 0), then moves 10
         // along x.
         return *D3DXMatrixMultiply(&m, &r, &t);
       },
       {1, 0, 0},
       {10, 1, 0, 1}},
      {"look-at along z",
       [] {
         D3DXMATRIX m;
         const D3DXVECTOR3 eye = Vec(0, 0, -10), at = Vec(0, 0, 0), up = Vec(0, 1, 0);
         return *D3DXMatrixLookAtLH(&m, &eye, &at, &up);
       },
       {1, 2, 0},
       {1, 2, 10, 1}},
      {"look-at from the side",
       [] {
         D3DXMATRIX m;
         const D3DXVECTOR3 eye = Vec(5, 0, 0), at = Vec(0, 0, 0), up = Vec(0, 1, 0);
         // The eye looks from +x towards the origin, so the view's z axis is -x and its x axis, up
         // crossed with it, is +z. (0, 0, 1) therefore lands at x 1, depth 5.
         return *D3DXMatrixLookAtLH(&m, &eye, &at, &up);
       },
       {0, 0, 1},
       {1, 0, 5, 1}},
      {"perspective by field of view, near plane",
       [=] { D3DXMATRIX m; return *D3DXMatrixPerspectiveFovLH(&m, quarter, 2, 1, 101); }, {2, 3, 1}, {1, 3, 0, 1}},
      {"perspective by field of view, far plane",
       [=] { D3DXMATRIX m; return *D3DXMatrixPerspectiveFovLH(&m, quarter, 2, 1, 101); }, {0, 0, 101}, {0, 0, 101, 101}},
      {"perspective by size", [] { D3DXMATRIX m; return *D3DXMatrixPerspectiveLH(&m, 2, 4, 1, 11); }, {1, 2, 1},
       {1, 1, 0, 1}},
      {"perspective by size, far plane", [] { D3DXMATRIX m; return *D3DXMatrixPerspectiveLH(&m, 2, 4, 1, 11); },
       {0, 0, 11}, {0, 0, 11, 11}},
      {"orthographic with y downwards", [] { D3DXMATRIX m; return *D3DXMatrixOrthoLH(&m, 4, -2, 1, 11); }, {2, 1, 6},
       {1, -1, 0.5f, 1}},
  };
  for (const MatrixCase& c : cases) {
    const Point4 p = Apply(c.make(), c.in[0], c.in[1], c.in[2]);
    EXPECT_NEAR(p.x, c.want.x, 1e-4) << c.what;
    EXPECT_NEAR(p.y, c.want.y, 1e-4) << c.what;
    EXPECT_NEAR(p.z, c.want.z, 1e-4) << c.what;
    EXPECT_NEAR(p.w, c.want.w, 1e-4) << c.what;
  }
}
