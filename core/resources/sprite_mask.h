// TMask: where a sprite frame counts as solid for precise collision tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CStream;
class TBitmap32;

// An inclusive integer rectangle; it may be inverted (left > right) when it
// encloses nothing.
struct RBoundingBox {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const RBoundingBox&) const = default;
};

// The pixels of a that lie in b too (inverted when none).
inline RBoundingBox ClipBox(const RBoundingBox& a, const RBoundingBox& b) {
  return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
          a.bottom < b.bottom ? a.bottom : b.bottom};
}

// Where a mask stands in the room: the owner's rounded position, the
// sprite's origin in frame pixels, its scales (never 0) and its angle in
// degrees, counter-clockwise on the screen.
struct RMaskPlacement {
  int32_t x = 0;
  int32_t y = 0;
  int32_t xorigin = 0;
  int32_t yorigin = 0;
  double xscale = 1;
  double yscale = 1;
  double angle = 0;
};

class TMask {
 public:
  int32_t width = 0;
  int32_t height = 0;
  RBoundingBox bbox;

  // The solid rows of one column: the first, the last and how many there
  // are (first > last when none). The shape tests answer most columns from
  // these alone.
  struct RSolidRows {
    int32_t first = 0, last = -1, count = 0;
    // No gap between the first and the last.
    bool Unbroken() const { return count == last - first + 1; }
  };

  // No pixels: every test is false.
  bool Empty() const { return bits_.empty(); }
  // False outside the mask: local coordinates beyond it are simply not solid.
  bool Bit(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    return bits_[size_t(x) * size_t(height) + size_t(y)] != 0;
  }
  void SetBit(int32_t x, int32_t y, bool solid) {
    uint8_t& b = bits_[size_t(x) * size_t(height) + size_t(y)];
    if (b == uint8_t(solid)) return;
    b = solid;
    NoteBitChanged(x, y, solid);
  }
  // Column x (0 <= x < width of a mask with pixels): its height bytes, one
  // per row, non-zero where solid, and its solid rows.
  const uint8_t* Column(int32_t x) const { return bits_.data() + size_t(x) * size_t(height); }
  const RSolidRows& SolidRows(int32_t x) const { return solid_rows_[size_t(x)]; }
  // width x height bits, all clear.
  void Allocate(int32_t w, int32_t h);

  // Reads the game-data mask record. A record of another version leaves the
  // mask as it was after its version field, without any report; data that
  // ends early or whose size exceeds what remains raises EStreamError before
  // anything is allocated.
  void LoadFromStream(CStream& s);

  // Builds a mask from a frame: box mode 0 automatic (alpha above the
  // tolerance), 1 the full image, other a given rectangle clipped to the image;
  // shape 0 precise, 1 rectangle, 2 ellipse, 3 diamond. No bitmap: empty mask.
  static TMask CreateFromBitmap(const TBitmap32* bitmap, int32_t box_mode, const RBoundingBox& rect,
                                int32_t shape, int32_t tolerance);
  // Adds the mask of another frame: one mask for all frames of a sprite.
  void MergeBitmap(const TBitmap32* bitmap, int32_t box_mode, const RBoundingBox& rect, int32_t shape,
                   int32_t tolerance);

  // The geometric tests. Each examines only room pixels inside the owner's
  // box (inclusive edges) and answers true at the first one that lies on a
  // solid bit. The point test leaves the box to its caller.
  bool ContainsPoint(const RBoundingBox& box, const RMaskPlacement& at, int32_t px, int32_t py) const;
  bool IntersectsRectangle(const RBoundingBox& box, const RMaskPlacement& at, const RBoundingBox& rect) const;
  // The same for a mask placed by whole offsets (unscaled and unturned), its
  // pixel (0, 0) on the room pixel (dx, dy): whether a solid pixel lies
  // under the room pixels of r, already clipped to the owner's box. Most
  // queries ask it, so it is inline; a mask without pixels has no columns
  // or no rows to look at.
  bool AnySolidUnder(const RBoundingBox& r, int64_t dx, int64_t dy) const {
    const int64_t x0 = Larger(r.left - dx, 0), x1 = Smaller(r.right - dx, int64_t(width) - 1);
    const int64_t y0 = Larger(r.top - dy, 0), y1 = Smaller(r.bottom - dy, int64_t(height) - 1);
    if (y0 > y1) return false;
    // A mask solid all over (a box mask, most often) is solid under any part.
    if (solid_count_ == bits_.size()) return x0 <= x1;
    for (int64_t x = x0; x <= x1; ++x)
      if (AnySolidInColumn(x, y0, y1)) return true;
    return false;
  }
  // The ellipse inscribed in rect (left < right, top < bottom).
  bool IntersectsEllipse(const RBoundingBox& box, const RMaskPlacement& at, const RBoundingBox& rect) const;
  // A horizontal segment needs x1 <= x2; others come in any order.
  bool IntersectsLine(const RBoundingBox& box, const RMaskPlacement& at, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2) const;
  // Pixels solid in both masks over the overlap of the two owner boxes;
  // false when other is none.
  bool CollidesWithMask(const RBoundingBox& box, const RMaskPlacement& at, const TMask* other,
                        const RBoundingBox& other_box, const RMaskPlacement& other_at) const;

 private:
  static int64_t Larger(int64_t a, int64_t b) { return a > b ? a : b; }
  static int64_t Smaller(int64_t a, int64_t b) { return a < b ? a : b; }
  // Whether any of the rows from..to of column x (all on the mask) is
  // solid. Only a gap inside the column's solid rows needs its bytes read.
  bool AnySolidInColumn(int64_t x, int64_t from, int64_t to) const {
    const RSolidRows& s = solid_rows_[size_t(x)];
    if (from > s.last || to < s.first) return false;
    // An end of the solid rows lies in from..to, or from..to lies inside them.
    if (from <= s.first || to >= s.last || s.Unbroken()) return true;
    return AnyByteSet(x, from, to);
  }
  bool AnyByteSet(int64_t x, int64_t from, int64_t to) const;
  void FillShape(const RBoundingBox& box, int32_t shape);
  // Keeps the column's solid rows in step with a bit that changed.
  void NoteBitChanged(int32_t x, int32_t y, bool solid);

  // One byte per pixel, column by column: the pixel (x, y) is
  // bits_[x * height + y], so a column is one contiguous run. Written only
  // through SetBit, so solid_rows_ (one per column) and solid_count_ (the
  // solid pixels in all) always describe it.
  std::vector<uint8_t> bits_;
  std::vector<RSolidRows> solid_rows_;
  size_t solid_count_ = 0;
};

