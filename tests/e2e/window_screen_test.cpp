// A packed game on a real X server: under xvfb-run the runner opens its
// window, draws the room each step, and xwd takes the window's pixels from
// the X server while the game runs.
#include <filesystem>

#include "core/room_class.h"
#include "graphics/bm32_bitmap.h"
#include "tests/e2e/e2e_game.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

constexpr const char* kCaption = "Room on screen";

// A 160 x 120 room: its colour, a sprite instance, a tile, and an instance
// that draws a rectangle in its draw event.
GameDesc RoomGame() {
  GameDesc game;
  game.sprites = {{true, "spr_green", SolidSprite(16, 0xFF00FF00)}};
  game.backgrounds = {{true, "bg_red", SolidBackground(16, 0xFFFF0000)}};
  game.objects = {
      {true, "obj_sprite", ObjectWith(0, 0, {{0, 0, "alarm[0] = 5;"}, {2, 0, "screen_save(\"backbuffer.png\");"}})},
      {true, "obj_drawer", ObjectWith(-1, -5,
                                      {{8, 0, "draw_set_color(c_yellow); draw_rectangle(x, y, x + 19, y + 9, false);"}})},
  };
  auto room = std::make_shared<CRoom>();
  room->caption = kCaption;
  room->width = 160;
  room->height = 120;
  room->speed = 30;
  room->background_color = 0x804020;  // blue-ish: red 0x20, green 0x40, blue 0x80
  room->instance_records = {{16, 16, 0, 100001, ""}, {60, 80, 1, 100002, ""}};
  RTile tile;
  tile.x = 100;
  tile.y = 40;
  tile.background = 0;
  tile.width = 16;
  tile.height = 16;
  tile.id = 10000001;
  room->tiles = {tile};
  game.rooms = {{true, "rm_screen", room}};
  game.last_instance_id = 100002;
  game.last_tile_id = 10000001;
  return game;
}

using GameOnScreen = PackedGameRun;

TEST_F(GameOnScreen, XServerShowsTheRoomTheRunnerDraws) {
  const std::string xvfb = FindProgram("xvfb-run"), xwd = FindProgram("xwd"), xwininfo = FindProgram("xwininfo");
  if (xvfb.empty() || xwd.empty() || xwininfo.empty())
    GTEST_SKIP() << "xvfb-run, xwd and xwininfo (packages xvfb and x11-apps) are needed for the real-window test";
  const std::string exe = Pack(RoomGame());
  const std::string shot = (dir_ / "window.xwd").string();
  // The game runs about five seconds; once its window carries the room's
  // caption and has shown frames for a second, the window is dumped.
  const std::string script =
      "\"$E2E_GAME\" & game=$!\n"
      "i=0\n"
      "until xwininfo -name \"$E2E_CAPTION\" >/dev/null 2>&1; do\n"
      "  i=$((i+1)); [ $i -gt 600 ] && break; sleep 0.05\n"
      "done\n"
      "sleep 1\n"
      "xwd -name \"$E2E_CAPTION\" -silent -out \"$E2E_SHOT\"; shot=$?\n"
      "wait $game; status=$?\n"
      "[ $shot -eq 0 ] || exit 90\n"
      "exit $status\n";
  auto r = Run({xvfb, "-a", "-s", "-screen 0 640x480x24", "/bin/sh", "-c", script},
               Environment({"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "VANTREL_MAX_STEPS=150", "E2E_GAME=" + exe,
                            "E2E_SHOT=" + shot, std::string("E2E_CAPTION=") + kCaption}));
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;

  TBitmap32 window;
  std::string why;
  ASSERT_TRUE(ReadXwd(shot, window, why)) << why;
  window.SaveToFile(std::string(TEST_BUILD_DIR) + "/e2e_window.png");  // to look at
  ASSERT_EQ(window.Width(), 160);
  ASSERT_EQ(window.Height(), 120);
  struct Probe {
    const char* what;
    int x, y;
    uint32_t rgb;
  } const probes[] = {
      {"room colour, top left", 2, 2, 0x204080},
      {"room colour, bottom right", 157, 117, 0x204080},
      {"sprite", 16, 16, 0x00FF00},
      {"sprite", 31, 31, 0x00FF00},
      {"beside the sprite", 32, 32, 0x204080},
      {"tile", 100, 40, 0xFF0000},
      {"tile", 115, 55, 0xFF0000},
      {"below the tile", 108, 56, 0x204080},
      {"draw event", 61, 81, 0xFFFF00},
      {"draw event", 78, 88, 0xFFFF00},
      {"below the draw event", 70, 92, 0x204080},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(window.Pixel(p.x, p.y) & 0xFFFFFFu, p.rgb) << p.what << " at (" << p.x << ", " << p.y << ")";
}

}  // namespace
}  // namespace e2e
