// Builds the demo game's data: a room with a few objects, a script, a
// constant, the game information and an included file.
#include <cstdio>
#include <fstream>

#include "core/event_class.h"
#include "core/object_class.h"
#include "core/room_class.h"
#include "script/script_class.h"
#include "tests/support/game_writer.h"

namespace {

std::shared_ptr<CObject> MakeObject(const std::string& create_code, int32_t depth) {
  auto o = std::make_shared<CObject>();
  o->depth = depth;
  o->GetOrAddEvent(0, 0)->AddCodeAction(create_code);
  return o;
}

GameDesc DemoGame() {
  GameDesc game;
  game.game_id = 20261212;
  game.settings.show_progress_bar = true;
  game.settings.loading_image = SolidPicture(332, 92, 0xFF1F3A5F);
  game.settings.bar_back = SolidPicture(16, 16, 0xFF202020);
  game.settings.bar_front = SolidPicture(16, 16, 0xFF40C040);

  game.constants = {{"DEMO_SPEED", "4"}, {"DEMO_TITLE", "\"Vantrel demo\""}};

  auto script = std::make_shared<CScript>();
  script->source = "return argument0 * DEMO_SPEED;";
  game.scripts = {{true, "scr_speed", script}};

  game.objects = {
      {true, "obj_controller", MakeObject("score = 0; lives = 3;", 0)},
      {true, "obj_ball", MakeObject("hspeed = scr_speed(1); vspeed = 2;", -1)},
      {false, "", nullptr},
      {true, "obj_wall", MakeObject("solid = true;", 10)},
  };

  auto room = std::make_shared<CRoom>();
  room->caption = "Vantrel demo";
  room->width = 640;
  room->height = 480;
  room->speed = 30;
  room->background_color = 0x503010;
  room->instance_records = {{32, 32, 0, 100001, ""}, {320, 240, 1, 100002, ""}, {0, 448, 3, 100003, ""}};
  game.rooms = {{true, "rm_main", room}};
  game.last_instance_id = 100003;
  game.room_order = {0};

  game.game_information.caption = "About the demo";
  game.game_information.rich_text = "{\\rtf1\\ansi A small demo game built by make_demo.\\par}";
  game.included_files = {MakeIncludedFile("demo_readme.txt", "This file was carried in the game data.\n", 1)};
  return game;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo OUTPUT.dat\n");
    return 2;
  }
  std::vector<uint8_t> data = WriteGameData(DemoGame());
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  if (!out) {
    std::fprintf(stderr, "make_demo: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
