/*
 * Builds matrices in the device's row-vector, left-handed layout, where a point transforms as v *
 * M and the translation sits in row 3. Each builder fills the caller's out matrix and returns that
 * same pointer, so calls can be nested. The vector helpers serve only the axis rotation and the
 * look-at view.
 */
#include "graphics/matrices.h"

#include <cmath>

namespace {

D3DXVECTOR3 Sub(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3DXVECTOR3 Normalize(const D3DXVECTOR3& v) {
  const float len = std::sqrt(Dot(v, v));
  // A zero-length vector comes back as zero instead of dividing by zero; given to the axis
  // rotation, it leaves only c on the diagonal.
  if (len == 0) return {0, 0, 0};
  return {v.x / len, v.y / len, v.z / len};
}
}  // namespace

void MakeVector(D3DXVECTOR3& vector, float x, float y, float z) { vector = {x, y, z}; }

void MakeIdentityMatrix(D3DXMATRIX& matrix) {
  matrix = D3DXMATRIX();
  for (int i = 0; i < 4; ++i) matrix.m[i][i] = 1.0f;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  MakeIdentityMatrix(*out);
  out->m[0][0] = sx;
  out->m[1][1] = sy;
  out->m[2][2] = sz;
  return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  MakeIdentityMatrix(*out);
  out->m[3][0] = x;
  out->m[3][1] = y;
  out->m[3][2] = z;
  return out;
}

// Example: an angle of pi/2 gives c = 0 and s = 1, so m[1][2] = 1 sends the row vector (0, 1, 0)
// to (0, 0, 1).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  MakeIdentityMatrix(*out);
  out->m[1][1] = c;
  out->m[1][2] = s;
  out->m[2][1] = -s;
  out->m[2][2] = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  MakeIdentityMatrix(*out);
  out->m[0][0] = c;
  out->m[0][2] = -s;
  out->m[2][0] = s;
  out->m[2][2] = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  MakeIdentityMatrix(*out);
  out->m[0][0] = c;
  out->m[0][1] = s;
  out->m[1][0] = -s;
  out->m[1][1] = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
  const D3DXVECTOR3 v = Normalize(*axis);
  const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  MakeIdentityMatrix(*out);
  out->m[0][0] = t * v.x * v.x + c;
  out->m[0][1] = t * v.x * v.y + s * v.z;
  out->m[0][2] = t * v.x * v.z - s * v.y;
  out->m[1][0] = t * v.x * v.y - s * v.z;
  out->m[1][1] = t * v.y * v.y + c;
  out->m[1][2] = t * v.y * v.z + s * v.x;
  out->m[2][0] = t * v.x * v.z + s * v.y;
  out->m[2][1] = t * v.y * v.z - s * v.x;
  out->m[2][2] = t * v.z * v.z + c;
  return out;
}

// The sum goes into a local first, so out may be the same object as a or b; the product a * b
// applies a first and then b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a->m[i][k] * b->m[k][j];
      r.m[i][j] = sum;
    }
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  // The basis vectors fill the columns, and row 3 moves the eye to the origin.
  const D3DXVECTOR3 z = Normalize(Sub(*at, *eye));
  const D3DXVECTOR3 x = Normalize(Cross(*up, z));
  const D3DXVECTOR3 y = Cross(z, x);
  MakeIdentityMatrix(*out);
  out->m[0][0] = x.x; out->m[0][1] = y.x; out->m[0][2] = z.x;
  out->m[1][0] = x.y; out->m[1][1] = y.y; out->m[1][2] = z.y;
  out->m[2][0] = x.z; out->m[2][1] = y.z; out->m[2][2] = z.z;
  out->m[3][0] = -Dot(x, *eye);
  out->m[3][1] = -Dot(y, *eye);
  out->m[3][2] = -Dot(z, *eye);
  return out;
}

// m[2][3] = 1 copies view-space z into w for the divide, so depth maps zn to 0 and zf to 1.
// Example: fovy pi/2 gives ys = 1, and aspect 4/3 then gives xs = 0.75.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
  const float ys = 1.0f / std::tan(fovy / 2), xs = ys / aspect;
  *out = D3DXMATRIX();
  out->m[0][0] = xs;
  out->m[1][1] = ys;
  out->m[2][2] = zf / (zf - zn);
  out->m[2][3] = 1;
  out->m[3][2] = -zn * zf / (zf - zn);
  return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
  *out = D3DXMATRIX();
  out->m[0][0] = 2 * zn / w;
  out->m[1][1] = 2 * zn / h;
  out->m[2][2] = zf / (zf - zn);
  out->m[2][3] = 1;
  out->m[3][2] = zn * zf / (zn - zf);
  return out;
}

// Depth maps zn to 0 and zf to 1 while w stays 1; for example, zn 1 and zf 11 give z' = z / 10 -
// 0.1.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
  MakeIdentityMatrix(*out);
  out->m[0][0] = 2 / w;
  out->m[1][1] = 2 / h;
  out->m[2][2] = 1 / (zf - zn);
  out->m[3][2] = zn / (zn - zf);
  return out;
}
