// A small live room for the drawing tests: a checkered background layer, a
// foreground bar, two tiles, five instances (one destroyed, one invisible),
// a particle system at depth 0, and two views, the second turned by 30
// degrees. Resources go into the tables and are deleted again afterwards.
#pragma once

#include <memory>
#include <vector>

#include "core/background.h"
#include "core/background_table.h"
#include "core/instance.h"
#include "core/room.h"
#include "core/room_instances.h"
#include "core/game_state.h"
#include "core/sprite.h"
#include "core/sprite_table.h"
#include "graphics/bitmap.h"
#include "graphics/shapes.h"
#include "core/room_draw.h"

// Builds the room and records the table index of every sprite and background it creates, so the
// destructor deletes exactly those. Sprite and Background each add an empty table entry, fill its
// pixels, build textures and record the index. Build calls them, sets up layers, tiles, instances
// and views, then makes the room current, installs its instance list and sets the particle hooks.
// The destructor clears the hooks and the globals before deleting the resources. a and b keep the
// first two instances for the tests.
struct TestRoom {
  std::unique_ptr<CRoom> room = std::make_unique<CRoom>();
  std::vector<int32_t> sprites, backgrounds;
  CInstance *a = nullptr, *b = nullptr;

  // Sets the top byte to FF so the colour is fully opaque: 0x404040 becomes 0xFF404040.
  static uint32_t Px(uint32_t rgb) { return 0xFF000000u | rgb; }

  int32_t Sprite(uint32_t rgb) {
    const int32_t i = AddEmptySprite();
    CSprite* s = GetSprite(i);
    s->frames.push_back(TBitmap32::CreateSized(16, 16));
    // 256 is 16 times 16, every pixel of the single frame.
    for (int32_t k = 0; k < 256; ++k) s->frames[0]->Pixels()[k] = Px(rgb);
    s->frame_count = 1;
    // Runs after the frame is filled, so the textures are built from the final pixels.
    s->MakeTextures();
    sprites.push_back(i);
    return i;
  }

  int32_t Background(int32_t w, int32_t h, uint32_t (*pixel)(int32_t x, int32_t y)) {
    const int32_t i = AddEmptyBackground();
    CBackground* bg = GetBackground(i);
    bg->image = TBitmap32::CreateSized(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) bg->image->SetPixel(x, y, pixel(x, y));
    bg->MakeTexture();
    backgrounds.push_back(i);
    return i;
  }

  CInstance* Instance(double x, double y, double depth, int32_t sprite) {
    CInstance* inst = room->AddInstance(-1, x, y);
    inst->depth = depth;
    inst->sprite_index = sprite;
    return inst;
  }

  // For any depth above 0 the next particle depth is 0; at 0 or below it is -1000000000, far below
  // every depth used in this room.
  static double ParticleDepthBelow(double above) { return above > 0 ? 0 : -1000000000.0; }
  static void DrawParticles(double) {
    // The colour is set before drawing, so the rectangle is drawn in 0x800080.
    SetDrawColor(0x800080);
    DrawRectangle(30, 16, 37, 23, false);
  }

  void Build() {
    CRoom& r = *room;
    r.caption = "Views";
    r.width = 200;
    r.height = 150;
    r.background_color = 0x202020;
    const int32_t checker = Background(16, 16, [](int32_t x, int32_t y) {
      // The colour swaps every 8 pixels in x and y: (0,0) gives 0x808080, (8,0) and (0,8) give
      // 0x404040, and (8,8) gives 0x808080 again.
      return ((x / 8 + y / 8) % 2) ? Px(0x404040) : Px(0x808080);
    });
    const int32_t bar = Background(200, 4, [](int32_t, int32_t) { return Px(0xFFFF00); });
    const int32_t tiles = Background(32, 16, [](int32_t x, int32_t) { return x < 16 ? Px(0x00FFFF) : Px(0xFF00FF); });
    // The room must already hold background layers 0 and 1; they are changed in place.
    CBack& layer = *r.backgrounds[0];
    layer.visible = true;
    layer.background = checker;
    CBack& fore = *r.backgrounds[1];
    fore.visible = fore.foreground = true;
    fore.background = bar;
    // Without tiling, the 200 x 4 bar is drawn once, at y 50, across the room's full width of 200.
    fore.htiled = fore.vtiled = false;
    fore.y = 50;
    RTile t;
    t.background = tiles;
    t.width = t.height = 16;
    t.x = t.y = 10;
    t.depth = 10;
    r.tiles.push_back(t);
    // The first tile was pushed before left changed; this one takes left 16, the right half of the
    // 32 x 16 image, which is 0xFF00FF.
    t.left = 16;
    t.x = t.y = 30;
    t.depth = -50;
    r.tiles.push_back(t);

    const int32_t red = Sprite(0xFF0000), blue = Sprite(0x0000FF), white = Sprite(0xFFFFFF);
    a = Instance(20, 20, 0, red);
    b = Instance(14, 14, 10, blue);
    Instance(40, 40, -100, white)->image_blend = 0x00FF00;
    // This instance and the next stay in the room's list; they differ from a only in position and
    // in their destroyed or visible flag.
    Instance(56, 56, 0, red)->marked_destroyed = true;
    Instance(56, 76, 0, red)->visible = false;

    r.views_enabled = true;
    CView& v0 = *r.views[0];
    v0.visible = true;
    // Equal view and port sizes give a scale of 1.
    v0.wview = v0.wport = 80;
    v0.hview = v0.hport = 120;
    CView& v1 = *r.views[1];
    v1.visible = true;
    v1.xview = 20;
    v1.yview = 10;
    v1.wview = v1.wport = 80;
    v1.hview = v1.hport = 120;
    // A port at x 80 sits just right of view 0's 80-wide port.
    v1.xport = 80;
    v1.angle = 30;

    GameState.current_room = room.get();
    SetCurrentRoomInstances(&room->ScriptInstances());
    RRoomDrawHooks hooks;
    hooks.particle_depth_below = ParticleDepthBelow;
    hooks.draw_particles_at_depth = DrawParticles;
    SetRoomDrawHooks(hooks);
  }

  ~TestRoom() {
    SetRoomDrawHooks({});
    // Leaves the current room alone if it no longer points to this room.
    if (GameState.current_room == room.get()) GameState.current_room = nullptr;
    SetCurrentRoomInstances(nullptr);
    for (int32_t i : sprites) DeleteSprite(i);
    for (int32_t i : backgrounds) DeleteBackground(i);
  }
};
