// Sprites, backgrounds and whole rooms drawn through the real device and
// compared with golden images and with the colours of chosen pixels.
#include <cmath>
#include <memory>
#include <vector>

#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/events/event.h"
#include "core/events/event_dispatch.h"
#include "core/world/instance.h"
#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "core/world/room.h"
#include "core/world/room_instances.h"
#include "graphics/textures.h"
#include "core/loop/loop_state.h"
#include "core/loop/score_state.h"
#include "core/loop/run_state.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "core/drawing/room_draw.h"
#include "tests/support/fixtures/gl_fixture.h"
#include "tests/support/fixtures/room_fixture.h"
#include "tests/support/fixtures/sprite_fixtures.h"

using spritetest::Solid;

namespace {

// 8 x 8 in four 4 x 4 quadrants: red, green / blue, white.
std::unique_ptr<TBitmap32> Quadrants() {
  auto b = Solid(8, 8, Opaque(0xFF0000));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      if (x >= 4 && y < 4) b->SetPixel(x, y, Opaque(0x00FF00));
      if (x < 4 && y >= 4) b->SetPixel(x, y, Opaque(0x0000FF));
      if (x >= 4 && y >= 4) b->SetPixel(x, y, Opaque(0xFFFFFF));
    }
  return b;
}

}  // namespace

TEST_F(GlTest, SpriteAndBackgroundDrawFormsAndTileAlignment) {
  UseRegion(96, 64);
  SetTextureInterpolation(false);
  ClearDrawingArea(0x000000);
  CSprite s;
  s.frames.push_back(Quadrants());
  s.frames.push_back(Solid(8, 8, Opaque(0xFFFF00)));
  s.frame_count = 2;
  s.xorigin = s.yorigin = 4;
  s.MakeTextures();
  ASSERT_GE(s.GetTexture(0), 0);

  s.Draw(0, 8, 8);    // origin at (8, 8): top-left at (4, 4)
  s.Draw(-1, 24, 8);  // the last frame
  s.DrawExt(0, 44, 8, 2, 1, 90, 0xFFFFFF, 1);
  s.DrawStretched(0, 56, 0, 16, 8, 0xFFFFFF, 1);  // origin not applied
  s.DrawPart(0, 4, 0, 4, 8, 76, 0, 1, 1, 0xFFFFFF, 1);
  s.DrawGeneral(0, 0, 0, 8, 8, 84, 0, 1, 1, 0, 0xFFFFFF, 0x808080, 0x404040, 0xFFFFFF, 1);
  // One copy's origin at (3, 37): copies start at x = -1 + 8k, y = 33.
  s.DrawTiled(0, 3, 37, 1, 1, true, false, 0, 32, 96, 16, 0xFFFFFF, 1);
  CBackground b;
  b.image = Quadrants();
  b.MakeTexture();
  b.DrawTiled(-2, 46, 0.5, 0.5, true, true, 0, 48, 96, 16, 0xFFFFFF, 1);
  b.DrawStretched(90, 0, 0, 5, 0xFFFFFF, 1);  // nothing: zero width

  EXPECT_EQ(Rgb(4, 4), 0xFF0000u);
  EXPECT_EQ(Rgb(11, 11), 0xFFFFFFu);
  EXPECT_EQ(Rgb(20, 4), 0xFFFF00u);
  EXPECT_EQ(Rgb(56, 0), 0xFF0000u);
  EXPECT_EQ(Rgb(71, 7), 0xFFFFFFu);
  EXPECT_EQ(Rgb(76, 0), 0x00FF00u);  // the part's top-left at (76, 0)
  EXPECT_EQ(Rgb(2, 33), 0xFF0000u);
  EXPECT_EQ(Rgb(3, 33), 0x00FF00u);
  EXPECT_EQ(Rgb(7, 33), 0xFF0000u);
  EXPECT_EQ(Rgb(7, 41), 0x000000u);  // not tiled vertically
  // Half-size copies every 4 pixels from x = -2, y = 46: a copy's first
  // column at x = 2, its first row at y = 50.
  EXPECT_EQ(Rgb(2, 50), 0xFF0000u);
  EXPECT_EQ(Rgb(4, 50), 0x00FF00u);
  EXPECT_EQ(Rgb(2, 48), 0x0000FFu);
  ExpectGolden(ReadRegion(), "sprites_draw_forms");
  // Clearing gives the textures back to the table.
  const int32_t t0 = s.GetTexture(0), t1 = s.GetTexture(1);
  s.Clear();
  EXPECT_FALSE(TextureExists(t0));
  EXPECT_FALSE(TextureExists(t1));
  const int32_t bt = b.GetTexture();
  b.Clear();
  EXPECT_FALSE(TextureExists(bt));
  EXPECT_EQ(b.GetTexture(), -1);
}

TEST_F(GlTest, RoomWithTwoViewsDrawsLayersTilesAndInstancesByDepth) {
  UseRegion(160, 120);
  SetTextureInterpolation(false);
  TestRoom room;
  room.Build();
  SetWindowColor(0x000000);
  ScreenRedraw();

  // View 0 shows the room unmoved and unscaled.
  struct Probe {
    int x, y;
    uint32_t rgb;
    const char* why;
  } probes[] = {
      {5, 5, 0x808080, "background layer"},
      {12, 12, 0x00FFFF, "tile at depth 10"},
      {16, 16, 0x00FFFF, "tile and instance at depth 10: the instance is drawn first"},
      {28, 16, 0x0000FF, "instance at depth 10"},
      {27, 27, 0xFF0000, "depth 0 over depth 10"},
      {32, 32, 0xFF00FF, "tile at depth -50 over depth 0"},
      {42, 42, 0x00FF00, "blended instance at depth -100"},
      {33, 21, 0xFF0000, "instance at depth 0"},
      {45, 51, 0xFFFF00, "foreground layer"},
      {60, 60, 0x808080, "destroyed instance"},
      {60, 80, 0x404040, "invisible instance"},
  };
  for (const Probe& p : probes) EXPECT_EQ(Rgb(p.x, p.y), p.rgb) << p.why;
  // The turned view has no gaps at its corners.
  EXPECT_NE(Rgb(81, 1), 0x000000u);
  EXPECT_NE(Rgb(158, 118), 0x000000u);
  EXPECT_EQ(g_run.view_current, 0);
  ExpectGolden(ReadRegion(), "sprites_room_views");
  // Sorted in the room: depth 10, 0, then the rest in creation order.
  EXPECT_EQ(CurrentRoomInstances().Get(0)->id, room.b->id);
  EXPECT_EQ(CurrentRoomInstances().Get(1)->id, room.a->id);

  // The caption shows the score once it is 1 or more (or was asked for).
  EXPECT_EQ(GetWindowCaption(), "Views");
  g_score.score = 10;
  ScreenRedraw();
  EXPECT_EQ(GetWindowCaption(), "Views Score: 10");
  g_score.score = 0;
  g_score.show_lives = true;
  g_score.lives = 3;
  g_score.show_health = true;
  g_score.health = 42.5;
  EXPECT_EQ(MakeRoomCaption(*room.room), "Views Lives: 3 Health: 42");
  g_score.show_lives = g_score.show_health = false;
}

TEST_F(GlTest, DrawEventsReplaceTheDefaultDrawingAlongTheParentChain) {
  UseRegion(32, 16);
  ClearDrawingArea(0x000000);
  const int32_t parent = AddObject();
  GetObject(parent)->GetOrAddEvent(8, 0)->AddCodeAction("x = 1");
  const int32_t child = AddObject();
  GetObject(child)->parent = parent;
  const int32_t plain = AddObject();
  const int32_t spr = AddEmptySprite();
  GetSprite(spr)->frames.push_back(Solid(4, 4, Opaque(0xFFFFFF)));
  GetSprite(spr)->frame_count = 1;
  GetSprite(spr)->MakeTextures();

  static std::vector<int32_t> ran;  // ids of the instances whose draw event ran
  ran.clear();
  SetEventTrace([](const CInstance* self, int32_t, int32_t type, int32_t) {
    if (type == 8) ran.push_back(self->id);
  });
  CInstance with_event(100001, 0, 0, child), without(100002, 8, 0, plain);
  with_event.sprite_index = without.sprite_index = spr;
  DrawInstance(with_event);
  DrawInstance(without);
  without.x = 16;
  without.image_alpha = 0.5;
  DrawInstanceDefault(without);
  SetEventTrace(nullptr);
  EXPECT_EQ(ran, (std::vector<int32_t>{100001}));  // the inherited draw event ran
  EXPECT_EQ(Rgb(1, 1), 0x000000u);                 // in place of the sprite
  EXPECT_EQ(Rgb(9, 1), 0xFFFFFFu);
  EXPECT_NEAR(double(Rgb(17, 1) & 0xFF), 128, 2);  // the extended form with alpha
}

TEST_F(GlTest, WindowSizeFollowsTheVisibleViewsOrTheRoom) {
  CRoom room;
  g_loop.current_room = &room;
  room.views_enabled = true;  // no visible view
  UpdateWindowSize();
  EXPECT_EQ(GetRegionWidth(), 8);
  EXPECT_EQ(GetRegionHeight(), 8);
  room.views[1]->visible = true;
  room.views[1]->xport = 10;
  room.views[1]->wport = 100;
  room.views[1]->yport = 5;
  room.views[1]->hport = 60;
  UpdateWindowSize();
  EXPECT_EQ(GetRegionWidth(), 110);
  EXPECT_EQ(GetRegionHeight(), 65);
  room.views_enabled = false;
  room.width = 300;
  room.height = 200;
  UpdateWindowSize();
  EXPECT_EQ(GetRegionWidth(), 300);
  EXPECT_EQ(GetRegionHeight(), 200);
  int32_t w = 0, h = 0;
  GetDeviceRegionSize(w, h);
  EXPECT_EQ(w, 300);
  g_loop.current_room = nullptr;
}
