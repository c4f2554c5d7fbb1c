// Builds the demo game's data: a walled room in which coloured balls bounce,
// a controller that draws texts over them and counts the bounces in the
// caption, a script, constants, the game information and an included file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "core/background.h"
#include "core/event.h"
#include "core/object.h"
#include "core/room.h"
#include "core/sprite.h"
#include "core/sprite_mask.h"
#include "graphics/bitmap.h"
#include "script/script.h"
#include "tests/support/game_writer.h"

namespace {

// Builds an object with one code action, in event (0, 0), and the given depth.
std::shared_ptr<CObject> MakeObject(const std::string& create_code, int32_t depth) {
  auto o = std::make_shared<CObject>();
  o->depth = depth;
  o->GetOrAddEvent(0, 0)->AddCodeAction(create_code);
  return o;
}

// Packs four 0-255 channels into one 32-bit value with alpha in the top byte: Argb(255, 170, 80,
// 50) gives 0xFFAA5032.
uint32_t Argb(int a, int r, int g, int b) { return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// A white ball with a soft edge and a highlight; instances tint it with
// image_blend.
std::shared_ptr<CSprite> BallSprite(int32_t size) {
  auto s = std::make_shared<CSprite>();
  s->frame_count = 1;
  auto frame = std::make_unique<TBitmap32>(size, size);
  auto mask = std::make_unique<TMask>();
  mask->Allocate(size, size);
  // Pixels are measured from their own centres: for size 32, c = 15.5 and radius = 16.
  const double c = (size - 1) / 2.0, radius = size / 2.0;
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) {
      const double d = std::hypot(x - c, y - c);
      // Alpha falls from full to none across the rim's last pixel: a pixel at d = 15.5 gets edge
      // 0.5, alpha 127, and past d = 16 it is clear.
      const double edge = std::clamp(radius - d, 0.0, 1.0);
      // The highlight sits at 0.6 of the centre toward the top-left (9.3, 9.3 for size 32);
      // brightness falls linearly with distance from it, down to 0.55 at a distance of size or
      // more.
      const double light = 1.0 - 0.45 * std::clamp(std::hypot(x - c * 0.6, y - c * 0.6) / size, 0.0, 1.0);
      const int v = int(255 * light);
      frame->Pixels()[y * size + x] = Argb(int(255 * edge), v, v, v);
      // The collision mask holds only pixels whose centres lie strictly inside the circle,
      // whatever their alpha.
      mask->SetBit(x, y, d < radius);
    }
  mask->bbox = {0, 0, size - 1, size - 1};
  s->frames.push_back(std::move(frame));
  s->masks.push_back(std::move(mask));
  // The origin is the middle, 16 for size 32, so the step code's x and y tests against WALL + r
  // measure the ball's edge.
  s->xorigin = s->yorigin = size / 2;
  return s;
}

// A 64 x 64 floor pattern: a faint grid over the room's colour.
std::shared_ptr<CBackground> GridBackground() {
  auto b = std::make_shared<CBackground>();
  b->image = TBitmap32::CreateSized(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x)
      b->image->Pixels()[y * 64 + x] = (x == 0 || y == 0) ? Argb(60, 255, 255, 255) : Argb(0, 0, 0, 0);
  return b;
}

// A 32 x 32 brick for the walls.
std::shared_ptr<CBackground> BrickBackground() {
  auto b = std::make_shared<CBackground>();
  b->image = TBitmap32::CreateSized(32, 32);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      // Each 16-row course ends in a mortar row, and vertical joints fall every 32 pixels, shifted
      // by 16 on odd courses: on y = 5 the joint is at x = 31, on y = 20 at x = 15.
      const bool mortar = y % 16 == 15 || (x + (y / 16) * 16) % 32 == 31;
      b->image->Pixels()[y * 32 + x] = mortar ? Argb(255, 70, 50, 40) : Argb(255, 170, 80, 50);
    }
  return b;
}

constexpr int32_t kRoomWidth = 640, kRoomHeight = 480, kWall = 32;

GameDesc DemoGame() {
  GameDesc game;
  game.game_id = 20261212;
  game.settings.show_progress_bar = true;
  game.settings.loading_image = SolidPicture(332, 92, 0xFF1F3A5F);
  game.settings.bar_back = SolidPicture(16, 16, 0xFF202020);
  game.settings.bar_front = SolidPicture(16, 16, 0xFF40C040);
  game.settings.window_color = 0x000000;
  game.settings.interpolate = true;

  // Constant values are code texts: DEMO_TITLE carries its own quotes so it reads as a string, and
  // WALL is kWall written out, 32.
  game.constants = {{"DEMO_SPEED", "4"}, {"DEMO_TITLE", "\"Vantrel demo\""}, {"WALL", std::to_string(kWall)}};

  auto script = std::make_shared<CScript>();
  // The ball's code calls this with 0.5 + random(1), so its speed lies between 2 and 6.
  script->source = "return argument0 * DEMO_SPEED;";
  game.scripts = {{true, "scr_speed", script}};

  game.sprites = {{true, "spr_ball", BallSprite(32)}};
  game.backgrounds = {{true, "bg_grid", GridBackground()}, {true, "bg_brick", BrickBackground()}};

  // The controller makes the balls and draws the texts on top of them.
  auto controller = MakeObject(
      "score = 0;"
      "repeat (6) instance_create(WALL + 32 + random(room_width - 2 * WALL - 64),"
      "                           WALL + 32 + random(room_height - 2 * WALL - 64), obj_ball);",
      -100);
  controller->GetOrAddEvent(8, 0)->AddCodeAction(
      "draw_set_color(c_white);"
      "draw_text(WALL + 12, WALL + 8, DEMO_TITLE + \" - \" + string(instance_number(obj_ball)) + \" balls\");"
      "draw_set_color(c_yellow);"
      "draw_text(WALL + 12, WALL + 28, \"Bounces: \" + string(score));"
      "draw_set_color(c_ltgray);"
      "draw_text(WALL + 12, room_height - WALL - 28, \"Press Esc to end\");");
  // A ball moves at its own speed and colour and turns back at the walls.
  auto ball = MakeObject(
      "speed = scr_speed(0.5 + random(1)); direction = random(360);"
      "image_blend = choose(c_red, c_yellow, c_lime, c_aqua, c_fuchsia, c_orange);"
      "image_speed = 0;",
      0);
  // Resources are named by their position in the lists above: sprite 0 is spr_ball, the room
  // background 0 is bg_grid and the tiles' background 1 is bg_brick.
  ball->sprite = 0;
  // With r = 16 a ball's x is held at 48 or more, its direction's sign is flipped, and each wall
  // it touches adds 1 to score, so a corner hit counts 2.
  ball->GetOrAddEvent(3, 0)->AddCodeAction(
      "var r; r = sprite_width / 2;"
      "if (x < WALL + r) { x = WALL + r; hspeed = abs(hspeed); score += 1; }"
      "if (x > room_width - WALL - r) { x = room_width - WALL - r; hspeed = -abs(hspeed); score += 1; }"
      "if (y < WALL + r) { y = WALL + r; vspeed = abs(vspeed); score += 1; }"
      "if (y > room_height - WALL - r) { y = room_height - WALL - r; vspeed = -abs(vspeed); score += 1; }"
      "image_angle += hspeed;");
  game.objects = {{true, "obj_controller", controller}, {true, "obj_ball", ball}};

  auto room = std::make_shared<CRoom>();
  room->caption = "Vantrel demo";
  room->width = kRoomWidth;
  room->height = kRoomHeight;
  room->speed = 30;
  room->background_color = 0x503010;
  room->GetBack(0)->visible = true;
  room->GetBack(0)->background = 0;
  // The record's 100001 is the same number written to last_instance_id below.
  room->instance_records = {{0, 0, 0, 100001, ""}};
  // A wall of bricks around the room.
  int32_t tile_id = 10000000;
  auto add_tile = [&](int32_t x, int32_t y) {
    RTile t;
    t.x = x;
    t.y = y;
    t.background = 1;
    t.width = t.height = kWall;
    t.depth = 1000;
    t.id = ++tile_id;
    room->tiles.push_back(t);
  };
  // Top and bottom rows span the full width, 20 tiles each; the side columns run from y = 32 to
  // 416, 13 tiles each, so no corner is covered twice: 66 tiles, ids 10000001 to 10000066.
  for (int32_t x = 0; x < kRoomWidth; x += kWall) {
    add_tile(x, 0);
    add_tile(x, kRoomHeight - kWall);
  }
  for (int32_t y = kWall; y < kRoomHeight - kWall; y += kWall) {
    add_tile(0, y);
    add_tile(kRoomWidth - kWall, y);
  }
  game.rooms = {{true, "rm_main", room}};
  game.last_instance_id = 100001;
  // The last id add_tile handed out, 10000066.
  game.last_tile_id = tile_id;
  game.room_order = {0};

  game.game_information.caption = "About the demo";
  game.game_information.rich_text = "{\\rtf1\\ansi A small demo game built by make_demo.\\par}";
  game.included_files = {MakeIncludedFile("demo_readme.txt", "This file was carried in the game data.\n", 1)};
  return game;
}

// False when the file cannot be opened or written; a failed open also fails the write, and the
// stream state shows both.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  return bool(out);
}

// Small games for the game-data fuzzer's seed corpus.
int WriteCorpus(const std::string& dir) {
  std::vector<std::pair<std::string, GameDesc>> games;
  games.push_back({"empty", GameDesc()});
  GameDesc files;
  files.debug = true;
  files.included_files = {MakeIncludedFile("a.txt", "abc", 0), MakeIncludedFile("b\\c.dat", "", 3)};
  games.push_back({"included_files", files});
  GameDesc pictures;
  pictures.settings.loading_image = SolidPicture(4, 3, 0xFF102030);
  pictures.settings.bar_back = SolidPicture(2, 2, 0xFF000000);
  pictures.settings.bar_front = SolidPicture(2, 2, 0xFFFFFFFF);
  games.push_back({"settings_pictures", pictures});
  GameDesc code;
  code.constants = {{"SPEED", "3"}};
  auto script = std::make_shared<CScript>();
  script->source = "return argument0 + SPEED;";
  // The second entry is a slot with no name and no script, so the corpus holds such an entry.
  code.scripts = {{true, "scr_add", script}, {false, "", nullptr}};
  code.objects = {{true, "obj", MakeObject("x = scr_add(1);", 0)}};
  code.library_init_code = {"a = 1;"};
  games.push_back({"code", code});
  for (auto& [name, game] : games) {
    // Every corpus game, the empty one included, gets these three values set to 1 before it is
    // written.
    game.filler_a = 1;
    game.filler_b = 1;
    game.resource_filler = 1;
    // Each game goes to a file named after it in dir; the first write that fails ends the run with
    // 1, leaving the files already written.
    if (!WriteFile(dir + "/" + name, WriteGameData(game))) {
      std::fprintf(stderr, "make_demo: cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The corpus form is checked first; any other use needs exactly one output path, else usage text
  // and exit code 2.
  if (argc == 3 && std::string(argv[1]) == "--corpus") return WriteCorpus(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo OUTPUT.dat | make_demo --corpus FOLDER\n");
    return 2;
  }
  std::vector<uint8_t> data = WriteGameData(DemoGame());
  // Writes the demo the way WriteFile does, with exit code 1 on failure.
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  if (!out) {
    std::fprintf(stderr, "make_demo: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
