// Batched vertices stream through one buffer of fixed size: a draw call
// larger than the buffer, and batches of both vertex layouts (lit and unlit)
// running through it several times, draw every primitive where it belongs.
#include <vector>

#include "tests/support/fixtures/gl_fixture.h"

namespace {

// A triangle list of count triangles: all of them collapsed onto one point
// outside the tested pixels except the last, which covers pixel (x, y).
std::vector<platform::GlVertex> ListEndingOnPixel(int32_t count, float x, float y, uint32_t argb) {
  platform::GlVertex collapsed;
  collapsed.x = collapsed.y = 30;
  collapsed.argb = argb;
  collapsed.nz = -1;
  std::vector<platform::GlVertex> list(size_t(count) * 3, collapsed);
  const float corners[3][2] = {{x - 1, y - 1}, {x + 2, y - 1}, {x - 1, y + 2}};
  for (int k = 0; k < 3; ++k) {
    platform::GlVertex& v = list[list.size() - 3 + size_t(k)];
    v.x = corners[k][0];
    v.y = corners[k][1];
  }
  return list;
}

}  // namespace

TEST_F(GlTest, ADrawLargerThanTheVertexBufferDrawsAllItsTriangles) {
  UseRegion(32, 32);
  ClearDrawingArea(0xFFFFFF);
  platform::GlSetTexture(0);
  // 240,000 vertices: more than the stream buffer holds in either layout.
  std::vector<platform::GlVertex> list = ListEndingOnPixel(80000, 12, 4, Opaque(0x00FF00));
  list[0].x = 3, list[1].x = 6, list[2].x = 3;  // the first triangle covers (4, 4) in the list's colour
  list[0].y = 3, list[1].y = 3, list[2].y = 6;
  platform::GlFlush();
  platform::GlResetStats();
  platform::GlDraw(platform::kGlTriangleList, list.data(), int32_t(list.size()));
  EXPECT_EQ(Rgb(4, 4), 0x00FF00u);
  EXPECT_EQ(Rgb(12, 4), 0x00FF00u);
  EXPECT_EQ(Rgb(8, 4), 0xFFFFFFu);
  EXPECT_EQ(platform::GlGetStats().vertices, int64_t(list.size()));
}

TEST_F(GlTest, LitAndUnlitBatchesCycleThroughTheVertexBuffer) {
  UseRegion(64, 16);
  ClearDrawingArea(0xFFFFFF);
  platform::GlSetTexture(0);
  // Lit batches carry normals, unlit ones do not; with no light on, lit
  // triangles come out black. Twelve batches of 40,000 vertices fill the
  // buffer about three times over.
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
  for (int k = 0; k < 12; ++k) {
    SetLighting(k % 2 == 1);
    const auto list = ListEndingOnPixel(13333, float(k * 4 + 2), 2, Opaque(colours[k / 2]));
    platform::GlDraw(platform::kGlTriangleList, list.data(), int32_t(list.size()));
  }
  SetLighting(false);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(Rgb(k * 4 + 2, 2), k % 2 == 1 ? 0u : colours[k / 2]) << "batch " << k;
  EXPECT_EQ(Rgb(2, 10), 0xFFFFFFu);
}
