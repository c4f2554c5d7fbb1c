#include "core/sprite_mask.h"

#include <algorithm>
#include <cmath>

#include "core/support_stream.h"
#include "graphics/bm32_bitmap.h"
#include "graphics/bm32_misc.h"

namespace {

constexpr int32_t kMaskVersion = 800;

int32_t AlphaAt(const TBitmap32& b, int32_t x, int32_t y) { return int32_t(b.Pixel(x, y) >> 24); }

// The ellipse and diamond of a box: centre and radii as doubles, the radii
// reaching half a pixel beyond the outer pixel centres; both tests strict.
struct ShapeGeometry {
  double cx, cy, rx, ry;
  explicit ShapeGeometry(const RBoundingBox& box)
      : cx((box.left + box.right) / 2.0),
        cy((box.top + box.bottom) / 2.0),
        rx(cx - box.left + 0.5),
        ry(cy - box.top + 0.5) {}
  bool Usable() const { return rx > 0 && ry > 0; }
  bool Inside(int32_t shape, int32_t x, int32_t y) const {
    double u = (x - cx) / rx, v = (y - cy) / ry;
    if (shape == 2) return u * u + v * v < 1;
    return std::fabs(u) + std::fabs(v) < 1;
  }
};

}  // namespace

void TMask::Allocate(int32_t w, int32_t h) {
  width = w > 0 ? w : 0;
  height = h > 0 ? h : 0;
  bits.assign(size_t(width) * size_t(height), 0);
}

void TMask::LoadFromStream(CStream& s) {
  if (s.ReadInteger() != kMaskVersion) return;
  int32_t w = s.ReadInteger();
  int32_t h = s.ReadInteger();
  RBoundingBox box;
  box.left = s.ReadInteger();
  box.right = s.ReadInteger();
  box.bottom = s.ReadInteger();
  box.top = s.ReadInteger();
  // Each bit is stored as an int32; check the whole grid fits before allocating.
  if (w < 0 || h < 0 || uint64_t(w) * uint64_t(h) * 4 > s.Remaining())
    throw EStreamError("Mask size exceeds the data");
  Allocate(w, h);
  bbox = box;
  // A mask with no pixels in one direction has none at all (and no loop
  // over the other direction's possibly huge count).
  if (bits.empty()) return;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) SetBit(x, y, s.ReadInteger() > 0);
}

TMask TMask::CreateFromBitmap(const TBitmap32* bitmap, int32_t box_mode, const RBoundingBox& rect,
                              int32_t shape, int32_t tolerance) {
  TMask m;
  if (!bitmap) return m;
  m.Allocate(bitmap->Width(), bitmap->Height());
  if (box_mode == 0)
    GetAlphaBoundingBox(*bitmap, tolerance, m.bbox.left, m.bbox.top, m.bbox.right, m.bbox.bottom);
  else if (box_mode == 1)
    m.bbox = {0, 0, m.width - 1, m.height - 1};
  else
    m.bbox = {std::max(0, rect.left), std::max(0, rect.top), std::min(m.width - 1, rect.right),
              std::min(m.height - 1, rect.bottom)};
  if (shape == 0) {
    for (int32_t x = m.bbox.left; x <= m.bbox.right; ++x)
      for (int32_t y = m.bbox.top; y <= m.bbox.bottom; ++y)
        if (AlphaAt(*bitmap, x, y) > tolerance) m.SetBit(x, y, true);
  } else {
    m.FillShape(m.bbox, shape);
  }
  return m;
}

// Sets the bits of a rectangle, ellipse or diamond over the box (clipped to the
// mask); the ellipse and diamond overwrite every bit of the box. Other shapes
// set nothing.
void TMask::FillShape(const RBoundingBox& box, int32_t shape) {
  int32_t x0 = std::max(0, box.left), x1 = std::min(width - 1, box.right);
  int32_t y0 = std::max(0, box.top), y1 = std::min(height - 1, box.bottom);
  if (shape == 1) {
    for (int32_t x = x0; x <= x1; ++x)
      for (int32_t y = y0; y <= y1; ++y) SetBit(x, y, true);
  } else if (shape == 2 || shape == 3) {
    ShapeGeometry g(box);
    if (!g.Usable()) return;
    for (int32_t x = x0; x <= x1; ++x)
      for (int32_t y = y0; y <= y1; ++y) SetBit(x, y, g.Inside(shape, x, y));
  }
}

void TMask::MergeBitmap(const TBitmap32* bitmap, int32_t box_mode, const RBoundingBox& rect, int32_t shape,
                        int32_t tolerance) {
  TMask t = CreateFromBitmap(bitmap, box_mode, rect, shape, tolerance);
  bbox = {std::min(bbox.left, t.bbox.left), std::min(bbox.top, t.bbox.top), std::max(bbox.right, t.bbox.right),
          std::max(bbox.bottom, t.bbox.bottom)};
  if (shape == 0) {
    int32_t w = std::min(width, t.width), h = std::min(height, t.height);
    for (int32_t x = 0; x < w; ++x)
      for (int32_t y = 0; y < h; ++y)
        if (t.Bit(x, y)) SetBit(x, y, true);
  } else if (shape == 2 || shape == 3) {
    FillShape(bbox, shape);
  } else {
    // Any other shape fills the widened box when merging, although building
    // alone sets no bit for it.
    FillShape(bbox, 1);
  }
}
