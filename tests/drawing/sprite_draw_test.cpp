// Sprite and background drawing built-ins on the device: the frame a
// subimage selects, the origin, stretching to nothing, and tiling over the
// whole room whatever the region shows.
#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/world/instance.h"
#include "core/world/room.h"
#include "core/loop/loop_state.h"
#include "tests/support/fixtures/drawing_support.h"
#include "tests/support/fixtures/gl_fixture.h"

namespace {

using V = RValue;
using drawtest::Call;

// Builds on GlTest and returns early when that test is skipped, because making the sprite's
// textures needs a device. Each test starts on a 64 × 64 region cleared to black.
class SpriteDrawing : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    UseRegion(64, 64);
    ClearDrawingArea(0);
    // Three 4 x 4 frames; frame k has ink only in column k.
    sprite_ = drawtest::AddBlockSprite(3, 4, 4, true, {{0, 0}, {1, 1}, {2, 2}});
  }
  void TearDown() override { SpriteTable().Set(sprite_, nullptr, ""); }
  int32_t sprite_ = -1;
};

// The ink column tells which frame was drawn: ink at x + k means frame k. Subimage 5 wraps to 5
// mod 3 = 2. With xorigin 2, a sprite drawn at x 40 starts at 38.
TEST_F(SpriteDrawing, SubimagesWrapAndNegativeOnesTakeTheInstancesFrame) {
  CInstance inst(100001, 0, 0, 0);
  inst.image_index = 2.7;
  Call("draw_sprite", {V(double(sprite_)), V(-1.0), V(10.0), V(10.0)}, &inst);
  EXPECT_EQ(Rgb(12, 10), 0xFFFFFFu) << "frame 2";
  Call("draw_sprite", {V(double(sprite_)), V(5.0), V(20.0), V(10.0)});
  EXPECT_EQ(Rgb(22, 10), 0xFFFFFFu) << "5 mod 3 = frame 2";
  inst.image_index = -1.5;
  Call("draw_sprite", {V(double(sprite_)), V(-1.0), V(30.0), V(10.0)}, &inst);
  EXPECT_EQ(Rgb(31, 10), 0xFFFFFFu) << "-2 moved into range: frame 1";
  SpriteTable().Get(sprite_)->xorigin = 2;
  Call("draw_sprite", {V(double(sprite_)), V(0.0), V(40.0), V(20.0)});
  EXPECT_EQ(Rgb(38, 20), 0xFFFFFFu) << "the origin is placed at (x, y)";
  ClearDrawingArea(0);
  Call("draw_sprite_stretched", {V(double(sprite_)), V(0.0), V(0.0), V(0.0), V(0.0), V(20.0)});
  EXPECT_EQ(ReadRegion().Pixel(0, 0) & 0xFFFFFF, 0u) << "a width of 0 draws nothing";
  // Interpolation is turned off so the 16 × 16 stretch copies each source column into exactly four
  // target columns.
  SetTextureInterpolation(false);
  Call("draw_sprite_stretched", {V(double(sprite_)), V(0.0), V(0.0), V(0.0), V(16.0), V(16.0)});
  EXPECT_EQ(Rgb(3, 15), 0xFFFFFFu) << "column 0 stretched four times, origin not used";
  EXPECT_EQ(Rgb(4, 15), 0u);
}

// The background is 8 wide with a white column 0. Tiled from x 3, that column lands at 3, 11, 19,
// 27 and 35 within the 40 × 20 room. The room is made current only for the call.
TEST_F(SpriteDrawing, TiledBackgroundsCoverTheWholeRoom) {
  auto back = std::make_unique<CBackground>();
  back->image = std::make_unique<TBitmap32>(8, 8);
  back->image->FillRect(0, 0, 1, 8, 0xFFFFFFFFu, 0);  // a white first column
  back->MakeTexture();
  const int32_t index = BackgroundTable().Append(std::move(back), "stripes");
  CRoom room;
  room.width = 40;
  room.height = 20;
  CRoom* saved = g_loop.current_room;
  g_loop.current_room = &room;
  Call("draw_background_tiled", {V(double(index)), V(3.0), V(0.0)});
  g_loop.current_room = saved;
  for (int x : {3, 11, 19, 27, 35}) EXPECT_EQ(Rgb(x, 10), 0xFFFFFFu) << x;
  // Pixels 43 and row 30 are inside the 64 × 64 region but outside the room, so tiling stops at
  // the room's size.
  EXPECT_EQ(Rgb(43, 10), 0u) << "beyond the room's width";
  EXPECT_EQ(Rgb(3, 30), 0u) << "beyond the room's height";
  BackgroundTable().Set(index, nullptr, "");
}

}  // namespace
