// A packed game on a real X server: on a private Xvfb the runner opens its
// window, draws the room each step, and xwd takes the window's pixels from
// the X server while the game runs.
#include <filesystem>
#include <fstream>
#include <random>

#include "core/world/room.h"
#include "graphics/bitmap.h"
#include "tests/support/fixtures/e2e_game.h"
#include "tests/support/x11_screen.h"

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
      {true, "obj_sprite", ObjectWith(0, 0, {})},
      {true, "obj_drawer",
       ObjectWith(-1, -5,
                  {{0, 0, "steps = 0;"},
                   // Frames have been shown: the window tests take their dumps from now on.
                   {3, 0, "steps += 1; if (steps == 5) { var f; f = file_text_open_write('drawn.txt'); "
                          "file_text_close(f); }"},
                   {8, 0, "draw_set_color(c_yellow); draw_rectangle(x, y, x + 19, y + 9, false);"}})},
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

// What the room shows, in window (and region) pixels.
struct Probe {
  const char* what;
  int x, y;
  uint32_t rgb;
} const kProbes[] = {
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

void ExpectRoomPicture(const TBitmap32& picture, const std::string& source) {
  ASSERT_EQ(picture.Width(), 160) << source;
  ASSERT_EQ(picture.Height(), 120) << source;
  for (const Probe& p : kProbes)
    EXPECT_EQ(picture.Pixel(p.x, p.y) & 0xFFFFFFu, p.rgb)
        << source << ": " << p.what << " at (" << p.x << ", " << p.y << ")";
}

class GameOnScreen : public PackedGameRun {
 protected:
  // Plays the game on a private X server and dumps its window from the
  // server once the window carries the room's caption and the game has
  // shown five frames (it writes drawn.txt then; waited for up to two
  // minutes): at once and 1, 3 and 7 seconds later, and the first dump that
  // shows the room's colour is taken. The game is then stopped:
  // any fixed length of play could end before the window is found. (Clean
  // ends are shown by the other packed-game tests.) On a loaded machine the
  // X server's OpenGL can refuse a context now and then; a game that ends
  // before its window shows is started again, up to three times.
  void ShootWindow(const GameDesc& game, TBitmap32& window) {
    const std::string exe = Pack(game);
    const std::string shot = (dir_ / "window.xwd").string();
    const std::string script =
        "for attempt in 1 2 3; do\n"
        "  \"$E2E_GAME\" & game=$!\n"
        "  i=0\n"
        "  until xwininfo -name \"$E2E_CAPTION\" >/dev/null 2>&1; do\n"
        "    kill -0 $game 2>/dev/null || break\n"
        "    i=$((i+1)); [ $i -gt 2400 ] && break; sleep 0.05\n"
        "  done\n"
        "  kill -0 $game 2>/dev/null && break\n"
        "  wait $game; echo \"the game ended (status $?) before its window showed (attempt $attempt)\" >&2\n"
        "  [ $attempt = 3 ] && exit 91\n"
        "done\n"
        "i=0\n"
        "until [ -e drawn.txt ]; do\n"
        "  kill -0 $game 2>/dev/null || break\n"
        "  i=$((i+1)); [ $i -gt 2400 ] && break; sleep 0.05\n"
        "done\n"
        "n=0\n"
        "for pause in 0 1 2 4; do\n"
        "  sleep $pause; n=$((n+1))\n"
        "  xwd -name \"$E2E_CAPTION\" -silent -out \"$E2E_SHOT.$n\"\n"
        "done\n"
        "kill $game 2>/dev/null; wait $game\n"
        "exit 0\n";
    auto r = Run({"/bin/sh", "-c", XvfbScript(script, dir_.string())},
                 Environment({"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "VANTREL_MAX_STEPS=100000",
                              "tmp=" + dir_.string(),  // the stopped game's temporary folder stays in ours
                              "E2E_GAME=" + exe, "E2E_SHOT=" + shot, std::string("E2E_CAPTION=") + kCaption}),
                 240000);
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    std::string why = "no window dump";
    bool read = false;
    for (int n = 1; n <= 4; ++n) {
      TBitmap32 dump;
      if (!ReadXwd(shot + "." + std::to_string(n), dump, why)) continue;
      window.Assign(&dump);
      read = true;
      if (dump.Width() > 4 && dump.Height() > 4 && (dump.Pixel(4, 4) & 0xFFFFFFu) == 0x204080) break;
    }
    ASSERT_TRUE(read) << why << "\n" << r.out << r.err;
  }
  static bool HaveX() { return MissingXServer().empty(); }
};

constexpr const char* kNoX = "Xvfb, xwd and xwininfo (packages xvfb, x11-apps and x11-utils) are needed for real-window tests";

TEST_F(GameOnScreen, XServerShowsTheRoomTheRunnerDraws) {
  if (!HaveX()) SKIP_FOR_WANT_OF(kNoX);
  TBitmap32 window;
  ASSERT_NO_FATAL_FAILURE(ShootWindow(RoomGame(), window));
  window.SaveToFile(std::string(TEST_BUILD_DIR) + "/e2e_window.png");  // to look at
  ExpectRoomPicture(window, "window");
}

TEST_F(GameOnScreen, RegionScaleOfTheSettingsEnlargesTheWindow) {
  if (!HaveX()) SKIP_FOR_WANT_OF(kNoX);
  GameDesc game = RoomGame();
  game.settings.scaling = 200;
  TBitmap32 window;
  ASSERT_NO_FATAL_FAILURE(ShootWindow(game, window));
  ASSERT_EQ(window.Width(), 320);
  ASSERT_EQ(window.Height(), 240);
  // Inside each area, away from the edges that filtering blends.
  for (const Probe& p : {Probe{"room colour", 4, 4, 0x204080}, Probe{"sprite", 48, 48, 0x00FF00},
                         Probe{"tile", 216, 96, 0xFF0000}, Probe{"draw event", 140, 168, 0xFFFF00}})
    EXPECT_EQ(window.Pixel(p.x, p.y) & 0xFFFFFFu, p.rgb) << p.what << " at (" << p.x << ", " << p.y << ")";
}

TEST_F(GameOnScreen, F9SavesNumberedScreenShotsOfTheFrame) {
  // keyboard_lastkey set to F9 (120) is taken as the key at the next step.
  GameDesc game = RoomGame();
  game.objects.push_back({true, "obj_keys", ObjectWith(-1, 0, {{0, 0, "alarm[0] = 3;"},
                                                               {2, 0, "keyboard_lastkey = 120; alarm[1] = 2;"},
                                                               {2, 1, "keyboard_lastkey = 120;"}})});
  game.rooms[0].res->instance_records.push_back({0, 0, 2, 100003, ""});
  game.last_instance_id = 100003;
  const std::string exe = Pack(game);
  { std::ofstream(dir_ / "screenshot100.png") << "taken before"; }
  auto r = Run({exe}, Environment({"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "VANTREL_MAX_STEPS=12"}));
  ASSERT_EQ(r.exit_status, 0) << r.err;
  std::ifstream before(dir_ / "screenshot100.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), {}), "taken before");
  for (const char* name : {"screenshot101.png", "screenshot102.png"}) {
    TBitmap32 shot;
    ASSERT_TRUE(shot.LoadFromFile((dir_ / name).string())) << name;
    ExpectRoomPicture(shot, name);
  }
  EXPECT_FALSE(fs::exists(dir_ / "screenshot103.png"));
}

}  // namespace
}  // namespace e2e
