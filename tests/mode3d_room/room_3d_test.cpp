// A 2D room drawn in 3D mode: every layer, tile and instance gets its drawing
// depth (backgrounds 12000, tiles and instances their depth up to 11000,
// foregrounds -12000), hidden surfaces decide what shows, and each view
// region starts with a cleared depth buffer.
#include "core/loop/loop_state.h"
#include "core/drawing/room_draw.h"
#include "tests/mode3d/mode3d_fixture.h"
#include "tests/support/fixtures/room_fixture.h"

namespace {

uint32_t Grey(int32_t, int32_t) { return TestRoom::Px(0x808080); }
uint32_t Yellow(int32_t, int32_t) { return TestRoom::Px(0xFFFF00); }
uint32_t Cyan(int32_t, int32_t) { return TestRoom::Px(0x00FFFF); }

}  // namespace

TEST_F(Gl3DTest, RoomLayersTilesAndInstancesDrawAtTheirDepths) {
  UseRegion(100, 100);
  SetWindowColor(0x000000);
  TestRoom t;
  CRoom& r = *t.room;
  r.width = 200;
  r.height = 100;
  r.show_color = true;
  r.background_color = 0x000000;
  CBack& back = *r.backgrounds[0];
  back.visible = true;
  back.background = t.Background(16, 16, Grey);
  CBack& fore = *r.backgrounds[1];
  fore.visible = fore.foreground = true;
  fore.htiled = fore.vtiled = false;
  fore.background = t.Background(200, 4, Yellow);
  fore.y = 50;
  RTile tile;
  tile.background = t.Background(16, 16, Cyan);
  tile.width = tile.height = 16;
  tile.x = 40;
  tile.y = 10;
  tile.depth = 50000;  // drawn at 11000: still in front of the background
  r.tiles.push_back(tile);
  const int32_t red = t.Sprite(0xFF0000);
  t.Instance(10, 10, 20000, red);   // at 11000 likewise
  t.Instance(10, 44, -15000, red);  // in front of the foreground drawn after it
  t.Instance(60, 64, -15000, red);  // in front of the depth view 1 finds there
  // View 0 the left half of the room over the whole region, view 1 the empty
  // right half over the right half of the region.
  r.views_enabled = true;
  CView& v0 = *r.views[0];
  v0.visible = true;
  v0.wview = v0.wport = v0.hview = v0.hport = 100;
  CView& v1 = *r.views[1];
  v1.visible = true;
  v1.xview = 120;
  v1.xport = 50;
  v1.wview = v1.wport = 50;
  v1.hview = v1.hport = 100;
  g_loop.current_room = t.room.get();
  SetCurrentRoomInstances(&r.ScriptInstances());

  for (bool in_3d : {false, true}) {
    Set3DMode(in_3d);
    SetPerspective(false);  // 2D positions, depth only for hidden surfaces
    ScreenRedraw();
    EXPECT_EQ(Rgb(15, 15), 0xFF0000u) << in_3d;
    EXPECT_EQ(Rgb(45, 15), 0x00FFFFu) << in_3d;
    EXPECT_EQ(Rgb(15, 40), 0x808080u) << in_3d;
    EXPECT_EQ(Rgb(30, 51), 0xFFFF00u) << in_3d;
    // Under the foreground bar: covered in 2D, in front of it in 3D.
    EXPECT_EQ(Rgb(15, 51), in_3d ? 0xFF0000u : 0xFFFF00u) << in_3d;
    // View 1's region shows its own background over view 0's instance.
    EXPECT_EQ(Rgb(65, 70), 0x808080u) << in_3d;
  }
}

TEST_F(Gl3DTest, RoomWithViewsInPerspective) {
  UseRegion(160, 120);
  SetTextureInterpolation(false);
  TestRoom room;
  room.Build();
  SetWindowColor(0x000000);
  ASSERT_TRUE(Set3DMode(true));
  ScreenRedraw();
  ExpectGolden(ReadRegion(), "room3d_perspective", 6);
}
