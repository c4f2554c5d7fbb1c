// Placing masks in the room: which room pixels land on which mask pixels,
// and the shape tests that walk them.
#include <gtest/gtest.h>

#include "core/resources/sprite_mask.h"

namespace {

// A mask with the given solid pixels and a box around them.
TMask MaskWith(int32_t w, int32_t h, std::initializer_list<std::pair<int32_t, int32_t>> solid) {
  TMask m;
  m.Allocate(w, h);
  for (auto [x, y] : solid) m.SetBit(x, y, true);
  m.bbox = {0, 0, w - 1, h - 1};
  return m;
}

const RBoundingBox kWide{-1000, -1000, 1000, 1000};

TEST(MaskPlacement, RoomPixelsMapOntoMaskPixels) {
  struct Case {
    const char* what;
    RMaskPlacement at;
    int32_t px, py;
    std::pair<int32_t, int32_t> bit;  // the mask pixel the room pixel should land on
  } cases[] = {
      {"origin corner", {100, 50, 16, 16, 1, 1, 0}, 84, 34, {0, 0}},
      {"xscale 2", {100, 50, 16, 16, 2, 1, 0}, 103, 50, {17, 16}},
      {"mirrored", {100, 50, 16, 16, -1, 1, 0}, 103, 50, {13, 16}},
      {"turned 90: above is ahead", {100, 50, 16, 16, 1, 1, 90}, 100, 40, {26, 16}},
      {"turned 90 and scaled", {0, 0, 0, 0, 2, 2, 90}, 1, -9, {4, 0}},
  };
  for (const Case& c : cases) {
    TMask m = MaskWith(32, 32, {c.bit});
    EXPECT_TRUE(m.ContainsPoint(kWide, c.at, c.px, c.py)) << c.what;
    // One pixel over lands elsewhere.
    TMask other = MaskWith(32, 32, {{(c.bit.first + 5) % 32, c.bit.second}});
    EXPECT_FALSE(other.ContainsPoint(kWide, c.at, c.px, c.py)) << c.what;
  }
  // Column -1 lies outside the mask, even when column 0 is solid there.
  TMask full = MaskWith(32, 32, {{0, 0}});
  EXPECT_FALSE(full.ContainsPoint(kWide, {100, 50, 16, 16, 1, 1, 0}, 83, 34));
  EXPECT_FALSE(TMask().ContainsPoint(kWide, {}, 0, 0));
}

TEST(MaskPlacement, RectangleAndEllipseOnlyExamineTheOwnerBox) {
  TMask m = MaskWith(10, 10, {{9, 9}});
  RMaskPlacement at{0, 0, 0, 0, 1, 1, 0};
  EXPECT_TRUE(m.IntersectsRectangle({0, 0, 9, 9}, at, {5, 5, 20, 20}));
  EXPECT_FALSE(m.IntersectsRectangle({0, 0, 8, 8}, at, {5, 5, 20, 20}));  // the owner box stops at 8
  // The corner pixel lies outside the inscribed ellipse of (0,0)-(9,9) but
  // inside that of (0,0)-(18,18).
  EXPECT_FALSE(m.IntersectsEllipse({0, 0, 9, 9}, at, {0, 0, 9, 9}));
  EXPECT_TRUE(m.IntersectsEllipse({0, 0, 9, 9}, at, {0, 0, 18, 18}));
}

TEST(MaskPlacement, SegmentsSampleRealHeights) {
  RMaskPlacement at{0, 0, 0, 0, 1, 1, 0};
  // (0,0)-(10,5): at X = 3 the height is 1.5, which lies on row 1.
  EXPECT_TRUE(MaskWith(11, 6, {{3, 1}}).IntersectsLine(kWide, at, 0, 0, 10, 5));
  EXPECT_FALSE(MaskWith(11, 6, {{3, 2}}).IntersectsLine(kWide, at, 0, 0, 10, 5));
  // Ends given the other way round find the same pixel.
  EXPECT_TRUE(MaskWith(11, 6, {{3, 1}}).IntersectsLine(kWide, at, 10, 5, 0, 0));
  // Steep segments walk rows.
  EXPECT_TRUE(MaskWith(6, 11, {{1, 3}}).IntersectsLine(kWide, at, 0, 0, 5, 10));
  // A vertical segment with y1 > y2 is the same as with y1 < y2.
  TMask column = MaskWith(5, 5, {{2, 3}});
  EXPECT_TRUE(column.IntersectsLine(kWide, at, 2, 4, 2, 1));
  EXPECT_TRUE(column.IntersectsLine(kWide, at, 2, 1, 2, 4));
  // Clipped to the owner box: column 3 lies beyond it.
  EXPECT_FALSE(MaskWith(11, 6, {{3, 1}}).IntersectsLine({0, 0, 2, 5}, at, 0, 0, 10, 5));
}

TEST(MaskPlacement, MaskAgainstMask) {
  TMask a = MaskWith(4, 4, {{3, 3}});
  TMask b = MaskWith(4, 4, {{0, 0}});
  RMaskPlacement pa{0, 0, 0, 0, 1, 1, 0};
  // b placed so that its pixel (0, 0) is the room pixel (3, 3).
  RMaskPlacement pb{3, 3, 0, 0, 1, 1, 0};
  EXPECT_TRUE(a.CollidesWithMask({0, 0, 3, 3}, pa, &b, {3, 3, 6, 6}, pb));
  RMaskPlacement pb_off{4, 3, 0, 0, 1, 1, 0};
  EXPECT_FALSE(a.CollidesWithMask({0, 0, 3, 3}, pa, &b, {4, 3, 7, 6}, pb_off));
  // The same overlap found through the turned and scaled path: b turned by
  // 360 degrees and scaled by 1 lands on the same pixels.
  RMaskPlacement pb_turned{3, 3, 0, 0, 1, 1, 360};
  EXPECT_TRUE(a.CollidesWithMask({0, 0, 3, 3}, pa, &b, {3, 3, 6, 6}, pb_turned));
  EXPECT_FALSE(a.CollidesWithMask({0, 0, 3, 3}, pa, nullptr, {3, 3, 6, 6}, pb));
  // Boxes that do not overlap examine nothing.
  EXPECT_FALSE(a.CollidesWithMask({0, 0, 3, 3}, pa, &b, {10, 10, 12, 12}, pb));
}

}  // namespace
