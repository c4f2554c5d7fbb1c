#include "core/resources/sprite_mask.h"

#include <algorithm>
#include <cmath>

#include "base/stream.h"
#include "graphics/bitmap.h"
#include "graphics/bitmap_export.h"

namespace {

constexpr int32_t kMaskVersion = 800;

int32_t AlphaAt(const TBitmap32& b, int32_t x, int32_t y) { return int32_t(b.Pixel(x, y) >> 24); }

// The ellipse and diamond of a box: centre and radii as doubles, the radii
// reaching half a pixel beyond the outer pixel centres; both tests strict.
struct ShapeGeometry {
  double cx, cy, rx, ry;
  explicit ShapeGeometry(const RBoundingBox& box)
      : cx((double(box.left) + box.right) / 2.0),
        cy((double(box.top) + box.bottom) / 2.0),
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
  bits_.assign(size_t(width) * size_t(height), 0);
  // A mask without pixels keeps no columns: its width alone may be huge.
  solid_rows_.assign(bits_.empty() ? 0 : size_t(width), RSolidRows{});
  solid_count_ = 0;
}

void TMask::NoteBitChanged(int32_t x, int32_t y, bool solid) {
  RSolidRows& r = solid_rows_[size_t(x)];
  if (solid) {
    ++solid_count_;
    r.first = r.count == 0 ? y : std::min(r.first, y);
    r.last = r.count == 0 ? y : std::max(r.last, y);
    ++r.count;
    return;
  }
  --solid_count_;
  if (--r.count == 0) {
    r = RSolidRows{};
    return;
  }
  // An end that was cleared moves inward to the next solid row; one is left.
  // Rows passed over are clear, so clearing a column row by row costs a
  // pass over it in all.
  const uint8_t* column = Column(x);
  if (y == r.first)
    while (!column[r.first]) ++r.first;
  if (y == r.last)
    while (!column[r.last]) --r.last;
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
  if (bits_.empty()) return;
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
    // The box of an image without pixels lies outside it: only pixels inside
    // both are read.
    const int32_t x0 = std::max(0, m.bbox.left), x1 = std::min(m.width - 1, m.bbox.right);
    const int32_t y0 = std::max(0, m.bbox.top), y1 = std::min(m.height - 1, m.bbox.bottom);
    for (int32_t x = x0; x <= x1; ++x)
      for (int32_t y = y0; y <= y1; ++y)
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

// ---------------------------------------------------------------------------
// Placing room pixels onto a mask.

namespace {

using Real = long double;
constexpr Real kDegToRad = 3.14159265358979323846264338327950288L / 180;

// Maps room pixels to mask pixels for one placement. Three ways give the
// same answers: integer offsets when unscaled and unturned, a division when
// only scaled, the full turn otherwise (or when asked for, as the segment
// test does).
class Placer {
 public:
  Placer(const TMask& m, const RMaskPlacement& at, bool force_general = false) : m_(m), at_(at) {
    if (!force_general && at.angle == 0) {
      mode_ = (at.xscale == 1 && at.yscale == 1) ? kOffsets : kScaled;
    } else {
      mode_ = kGeneral;
      Real theta = -Real(at.angle) * kDegToRad;
      s_ = std::sin(theta);
      c_ = std::cos(theta);
    }
  }

  // Unscaled and unturned: room pixels map to mask pixels by whole offsets.
  bool Offsets() const { return mode_ == kOffsets; }

  bool Hit(int32_t X, int32_t Y) const {
    if (mode_ == kOffsets) {
      int64_t mx = int64_t(X) - at_.x + at_.xorigin, my = int64_t(Y) - at_.y + at_.yorigin;
      if (mx < 0 || my < 0 || mx >= m_.width || my >= m_.height) return false;
      return m_.Column(int32_t(mx))[my] != 0;
    }
    return HitReal(Real(X), Real(Y));
  }

  bool HitReal(Real X, Real Y) const {
    Real dx = X - at_.x, dy = Y - at_.y;
    Real mx, my;
    if (mode_ == kGeneral) {
      mx = (dx * c_ + dy * s_) / at_.xscale + at_.xorigin;
      my = (dy * c_ - dx * s_) / at_.yscale + at_.yorigin;
    } else {
      mx = dx / at_.xscale + at_.xorigin;
      my = dy / at_.yscale + at_.yorigin;
    }
    mx = std::floor(mx);
    my = std::floor(my);
    // Far outside (or not a number): not on the mask.
    if (!(mx >= 0 && my >= 0 && mx < m_.width && my < m_.height)) return false;
    return m_.Bit(int32_t(mx), int32_t(my));
  }

 private:
  enum Mode { kOffsets, kScaled, kGeneral };
  const TMask& m_;
  RMaskPlacement at_;
  Mode mode_ = kOffsets;
  Real s_ = 0, c_ = 1;
};

// Under whole offsets a room column is one run of a mask column: the room
// rows top..bottom of column X lie on the mask, the first at bits, and
// solid tells which of them are solid. Empty (top > bottom) where the
// column misses the mask. The tests below read runs instead of asking pixel
// by pixel: same pixels, same answers.
struct RColumnRun {
  const uint8_t* bits = nullptr;
  const TMask::RSolidRows* solid = nullptr;
  int64_t top = 1, bottom = 0;
  // The room rows of the first and last solid pixels (first > last when none).
  int64_t FirstSolid() const { return top + solid->first; }
  int64_t LastSolid() const { return top + solid->last; }
};

RColumnRun ColumnRun(const TMask& m, const RMaskPlacement& at, int64_t X) {
  RColumnRun run;
  const int64_t mx = X - at.x + at.xorigin;
  if (mx < 0 || mx >= m.width) return run;
  run.top = int64_t(at.y) - at.yorigin;
  run.bottom = run.top + m.height - 1;
  run.bits = m.Column(int32_t(mx));
  run.solid = &m.SolidRows(int32_t(mx));
  return run;
}

// Unscaled and unturned: the room pixel (X, Y) is the mask pixel
// (X - dx, Y - dy). The tests read such masks a column at a time: same
// pixels, same answers.
struct RWholeOffsets {
  int64_t dx, dy;
  static bool Apply(const RMaskPlacement& at) { return at.angle == 0 && at.xscale == 1 && at.yscale == 1; }
  explicit RWholeOffsets(const RMaskPlacement& at)
      : dx(int64_t(at.x) - at.xorigin), dy(int64_t(at.y) - at.yorigin) {}
};

// The mask pixels under the room pixels of r: columns x0..x1 and rows
// y0..y1, empty (x0 > x1 or y0 > y1) when r misses the mask.
struct RMaskArea {
  int64_t x0, y0, x1, y1;
  RMaskArea(const TMask& m, const RWholeOffsets& w, const RBoundingBox& r)
      : x0(std::max<int64_t>(r.left - w.dx, 0)),
        y0(std::max<int64_t>(r.top - w.dy, 0)),
        x1(std::min<int64_t>(r.right - w.dx, m.width - 1)),
        y1(std::min<int64_t>(r.bottom - w.dy, m.height - 1)) {}
  bool Empty() const { return x0 > x1 || y0 > y1; }
};

// The first solid row of column x going down from..to (rows of the mask, or
// from > to for none); to + 1 when there is none.
int64_t FirstSolidDown(const TMask& m, int64_t x, int64_t from, int64_t to) {
  const TMask::RSolidRows& s = m.SolidRows(int32_t(x));
  if (from > s.last) return to + 1;
  int64_t row = std::max<int64_t>(from, s.first);
  if (row > s.first && !s.Unbroken()) {
    const uint8_t* column = m.Column(int32_t(x));
    while (row <= to && !column[row]) ++row;
  }
  return std::min(row, to + 1);
}

// The first solid row of column x going up from..to (rows of the mask,
// from >= to, or from < to for none); to - 1 when there is none.
int64_t FirstSolidUp(const TMask& m, int64_t x, int64_t from, int64_t to) {
  const TMask::RSolidRows& s = m.SolidRows(int32_t(x));
  if (from < s.first) return to - 1;
  int64_t row = std::min<int64_t>(from, s.last);
  if (row < s.last && !s.Unbroken()) {
    const uint8_t* column = m.Column(int32_t(x));
    while (row >= to && !column[row]) --row;
  }
  return std::max(row, to - 1);
}

// The inscribed ellipse's test of one room pixel, as every path asks it.
struct REllipse {
  double cx, cy, rx, ry;
  explicit REllipse(const RBoundingBox& rect)
      : cx((double(rect.left) + rect.right) / 2),
        cy((double(rect.top) + rect.bottom) / 2),
        rx((double(rect.right) - rect.left) / 2),
        ry((double(rect.bottom) - rect.top) / 2) {}
  double U(int64_t X) const { return (double(X) - cx) / rx; }
  bool Inside(double u, int64_t Y) const {
    const double v = (double(Y) - cy) / ry;
    return u * u + v * v <= 1;
  }
};

// The ellipse test's walk over a whole-offset mask, in mask pixels: each
// way out of the middle row stops at the first solid pixel, inside or not,
// and columns off the mask are left out.
bool WholeOffsetsMeetEllipse(const TMask& m, const RMaskPlacement& at, const REllipse& e, const RBoundingBox& r,
                             int64_t middle_row, int64_t middle_column) {
  const RWholeOffsets w(at);
  const RMaskArea a(m, w, r);
  if (a.Empty()) return false;
  const int64_t start = std::clamp(middle_row - w.dy, a.y0, a.y1);
  auto column_meets = [&](int64_t x) {
    const double u = e.U(x + w.dx);
    if (u * u > 1) return false;
    const int64_t down = FirstSolidDown(m, x, start, a.y1);
    if (down <= a.y1 && e.Inside(u, down + w.dy)) return true;
    const int64_t up = FirstSolidUp(m, x, start - 1, a.y0);
    return up >= a.y0 && e.Inside(u, up + w.dy);
  };
  const int64_t middle = middle_column - w.dx;
  for (int64_t x = std::max(middle, a.x0); x <= a.x1; ++x)
    if (column_meets(x)) return true;
  for (int64_t x = std::min(middle - 1, a.x1); x >= a.x0; --x)
    if (column_meets(x)) return true;
  return false;
}

}  // namespace

bool TMask::ContainsPoint(const RBoundingBox&, const RMaskPlacement& at, int32_t px, int32_t py) const {
  if (Empty()) return false;
  if (RWholeOffsets::Apply(at)) {
    const RWholeOffsets w(at);
    const int64_t mx = int64_t(px) - w.dx, my = int64_t(py) - w.dy;
    return mx >= 0 && my >= 0 && mx < width && my < height && Column(int32_t(mx))[my] != 0;
  }
  return Placer(*this, at).Hit(px, py);
}

bool TMask::IntersectsRectangle(const RBoundingBox& box, const RMaskPlacement& at, const RBoundingBox& rect) const {
  if (Empty()) return false;
  const RBoundingBox r = ClipBox(rect, box);
  if (RWholeOffsets::Apply(at)) {
    const RWholeOffsets w(at);
    return AnySolidUnder(r, w.dx, w.dy);
  }
  Placer p(*this, at);
  for (int64_t X = r.left; X <= r.right; ++X)
    for (int64_t Y = r.top; Y <= r.bottom; ++Y)
      if (p.Hit(int32_t(X), int32_t(Y))) return true;
  return false;
}

bool TMask::AnyByteSet(int64_t x, int64_t from, int64_t to) const {
  const uint8_t* b = Column(int32_t(x)) + from;
  for (int64_t n = to - from; n >= 0; --n, ++b)
    if (*b) return true;
  return false;
}

// A pixel's test grows with its distance from the centre's row, rounding
// included, so going out from that row in either direction, the first
// pixel outside has only pixels outside beyond it: each column is walked
// out from the centre's row both ways and each way stops at the first
// pixel found outside (for a whole-offset mask, the first solid one: it
// is inside or nothing further is). Columns go out from the centre's
// column too, where the ellipse is tallest and a hit most likely.
bool TMask::IntersectsEllipse(const RBoundingBox& box, const RMaskPlacement& at, const RBoundingBox& rect) const {
  if (Empty()) return false;
  const REllipse e(rect);
  const RBoundingBox r = ClipBox(rect, box);
  if (r.left > r.right || r.top > r.bottom) return false;
  const int64_t middle_row = std::clamp<int64_t>(rect.top + (int64_t(rect.bottom) - rect.top) / 2, r.top, r.bottom);
  const int64_t middle_column =
      std::clamp<int64_t>(rect.left + (int64_t(rect.right) - rect.left) / 2, r.left, r.right);
  if (RWholeOffsets::Apply(at)) return WholeOffsetsMeetEllipse(*this, at, e, r, middle_row, middle_column);
  const Placer p(*this, at);
  auto column_meets = [&](int64_t X) {
    const double u = e.U(X);
    if (u * u > 1) return false;
    for (int64_t Y = middle_row; Y <= r.bottom && e.Inside(u, Y); ++Y)
      if (p.Hit(int32_t(X), int32_t(Y))) return true;
    for (int64_t Y = middle_row - 1; Y >= r.top && e.Inside(u, Y); --Y)
      if (p.Hit(int32_t(X), int32_t(Y))) return true;
    return false;
  };
  for (int64_t X = middle_column; X <= r.right; ++X)
    if (column_meets(X)) return true;
  for (int64_t X = middle_column - 1; X >= r.left; --X)
    if (column_meets(X)) return true;
  return false;
}

namespace {

// The segment's test of one room pixel for an unscaled, unturned mask, with
// the answers of the turned mapping (whose turn by nothing multiplies by one
// and adds a zero): the whole coordinate maps to the mask by its offset, the
// other is offset and rounded in long double as there, and placed on the
// mask by comparisons instead of a floor.
bool LineHitsUnturned(const TMask& m, int64_t mx, Real v, bool x_whole) {
  if (x_whole) {
    if (mx < 0 || mx >= m.width || !(v >= 0 && v < m.height)) return false;
    return m.Column(int32_t(mx))[int64_t(v)] != 0;
  }
  // Here mx is the whole row and v the column.
  if (mx < 0 || mx >= m.height || !(v >= 0 && v < m.width)) return false;
  return m.Column(int32_t(v))[mx] != 0;
}

}  // namespace

bool TMask::IntersectsLine(const RBoundingBox& box, const RMaskPlacement& at, int32_t x1, int32_t y1, int32_t x2,
                           int32_t y2) const {
  if (Empty()) return false;
  if (x1 == x2 || y1 == y2) return IntersectsRectangle(box, at, {x1, std::min(y1, y2), x2, std::max(y1, y2)});
  if (at.angle == 0 && at.xscale == 1 && at.yscale == 1) {
    // One whole step along the major axis a, the minor coordinate b found
    // on the line; for a steep line a is y and b is x.
    const auto walk = [&](int32_t a1, int32_t b1, int32_t a2, int32_t b2, int32_t low, int32_t high, int32_t at_a,
                          int32_t at_b, int32_t origin_a, int32_t origin_b, bool x_major) {
      if (a2 < a1) {
        std::swap(a1, a2);
        std::swap(b1, b2);
      }
      const Real k = Real(int64_t(b2) - b1) / Real(int64_t(a2) - a1);
      for (int64_t A = std::max(a1, low); A <= std::min(a2, high); ++A) {
        const Real d = Real(A - a1) * k + b1 - at_b;
        if (LineHitsUnturned(*this, A - at_a + origin_a, d + origin_b, x_major)) return true;
      }
      return false;
    };
    if (std::llabs(int64_t(x2) - x1) >= std::llabs(int64_t(y2) - y1))
      return walk(x1, y1, x2, y2, box.left, box.right, at.x, at.y, at.xorigin, at.yorigin, true);
    return walk(y1, x1, y2, x2, box.top, box.bottom, at.y, at.x, at.yorigin, at.xorigin, false);
  }
  Placer p(*this, at, true);
  if (std::llabs(int64_t(x2) - x1) >= std::llabs(int64_t(y2) - y1)) {
    if (x2 < x1) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    Real k = Real(int64_t(y2) - y1) / Real(int64_t(x2) - x1);
    for (int64_t X = std::max(x1, box.left); X <= std::min(x2, box.right); ++X)
      if (p.HitReal(Real(X), Real(X - x1) * k + y1)) return true;
  } else {
    if (y2 < y1) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    Real k = Real(int64_t(x2) - x1) / Real(int64_t(y2) - y1);
    for (int64_t Y = std::max(y1, box.top); Y <= std::min(y2, box.bottom); ++Y)
      if (p.HitReal(Real(Y - y1) * k + x1, Real(Y))) return true;
  }
  return false;
}

bool TMask::CollidesWithMask(const RBoundingBox& box, const RMaskPlacement& at, const TMask* other,
                             const RBoundingBox& other_box, const RMaskPlacement& other_at) const {
  if (!other || Empty() || other->Empty()) return false;
  Placer p1(*this, at), p2(*other, other_at);
  RBoundingBox r = ClipBox(box, other_box);
  if (p1.Offsets() && p2.Offsets()) {
    for (int64_t X = r.left; X <= r.right; ++X) {
      const RColumnRun a = ColumnRun(*this, at, X), b = ColumnRun(*other, other_at, X);
      if (!a.bits || !b.bits) continue;
      // Rows beyond either column's solid rows cannot hold a pixel solid in both.
      const int64_t lo = std::max({int64_t(r.top), a.FirstSolid(), b.FirstSolid()});
      const int64_t hi = std::min({int64_t(r.bottom), a.LastSolid(), b.LastSolid()});
      if (lo > hi) continue;
      const uint8_t* pa = a.bits + (lo - a.top);
      const uint8_t* pb = b.bits + (lo - b.top);
      for (int64_t n = hi - lo; n >= 0; --n)
        if ((*pa++ != 0) & (*pb++ != 0)) return true;
    }
    return false;
  }
  for (int64_t X = r.left; X <= r.right; ++X)
    for (int64_t Y = r.top; Y <= r.bottom; ++Y)
      if (p1.Hit(int32_t(X), int32_t(Y)) && p2.Hit(int32_t(X), int32_t(Y))) return true;
  return false;
}
