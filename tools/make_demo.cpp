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
  code.scripts = {{true, "scr_add", script}, {false, "", nullptr}};
  code.objects = {{true, "obj", MakeObject("x = scr_add(1);", 0)}};
  code.library_init_code = {"a = 1;"};
  games.push_back({"code", code});
  for (auto& [name, game] : games) {
    game.filler_a = 1;
    game.filler_b = 1;
    game.resource_filler = 1;
    if (!WriteFile(dir + "/" + name, WriteGameData(game))) {
      std::fprintf(stderr, "make_demo: cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--corpus") return WriteCorpus(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo OUTPUT.dat | make_demo --corpus FOLDER\n");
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
