// A game made of actions only, built into a packed game and played headless:
// a time line creates a coin over the moving player, the collision scores
// and destroys it and costs a life, the draw event shows score, lives and
// the player and takes a screen shot, an alarm saves, spoils the score and
// loads, and a second alarm checks the score came back and ends the game.
// Keys are not pressed: the game moves its player by speed.
#include <sstream>

#include "graphics/bitmap.h"
#include "graphics/png.h"
#include "tests/tools/tool_runs.h"

namespace toolstest {
namespace {

class ActionGame : public ToolRun {
 protected:
  void WritePng(const std::string& name, int32_t size, uint32_t argb) {
    std::filesystem::create_directories((dir_ / name).parent_path());
    TBitmap32 b(size, size);
    for (int32_t i = 0; i < size * size; ++i) b.Pixels()[i] = argb;
    ASSERT_TRUE(SavePNGFile(b, PathOf(name)));
  }
  // The events of the trace as "type number object" lines.
  std::vector<std::string> TraceLines() {
    std::istringstream in(Read("trace.txt"));
    std::vector<std::string> out;
    std::string type, number, object, owner, id;
    while (in >> type >> number >> object >> owner >> id) out.push_back(type + " " + number + " " + object);
    return out;
  }
  int Count(const std::vector<std::string>& lines, const std::string& line) {
    return int(std::count(lines.begin(), lines.end(), line));
  }
};

TEST_F(ActionGame, PlaysWithActionsOnly) {
  WritePng("game/player.png", 16, 0xFF00FF00);
  WritePng("game/coin.png", 8, 0xFFFFFF00);
  Write("game/game.json", R"({
  "sprites": {"spr_player": {"file": "player.png"}, "spr_coin": {"file": "coin.png"}},
  "timelines": {"tl_spawn": {"3": [{"action": "action_create_object", "args": ["obj_coin", 4, 4], "relative": true}]}},
  "objects": {
    "obj_player": {
      "sprite": "spr_player",
      "events": {
        "create": [
          {"action": "action_set_score", "args": [5]},
          {"action": "action_set_life", "args": [3]},
          {"action": "action_set_caption", "args": [1, "Score: ", 1, "Lives: ", 0, ""], "kinds": [0, 1, 0, 1, 0, 1]},
          {"action": "action_timeline_set", "args": ["tl_spawn", 0, 0, 0]},
          {"action": "action_set_alarm", "args": [12, 0]},
          {"action": "action_set_hspeed", "args": [2]}
        ],
        "collision:obj_coin": [
          {"action": "action_set_score", "args": [10], "relative": true},
          {"action": "action_kill_object", "applies_to": "other"},
          {"action": "action_set_life", "args": [-1], "relative": true}
        ],
        "draw": [
          {"action": "action_color", "args": [16777215]},
          {"action": "action_draw_score", "args": [0, 0, "S"], "kinds": [0, 0, 1]},
          {"action": "action_draw_life", "args": [0, 20, "L"], "kinds": [0, 0, 1]},
          {"action": "action_draw_sprite", "args": ["spr_player", 0, 0, -1], "relative": true},
          {"action": "action_if_life", "args": [2, 0], "question": true},
          {"action": "action_snapshot", "args": ["shot.png"], "kinds": [1]}
        ],
        "alarm:0": [
          {"action": "action_set_alarm", "args": [5, 1]},
          {"action": "action_save_game", "args": ["save.sav"], "kinds": [1]},
          {"action": "action_set_score", "args": [100]},
          {"action": "action_load_game", "args": ["save.sav"], "kinds": [1]}
        ],
        "alarm:1": [
          {"action": "action_if_score", "args": [16, 0], "question": true},
          {"action": "action_create_object", "args": ["obj_marker", 0, 0]},
          {"action": "action_message", "args": ["Game over#well played"], "kinds": [1]},
          {"action": "action_highscore_show", "args": [-1, 1, 255, 0, "Arial,12,0,0,0,0,0"], "kinds": [0, 0, 0, 0, 1]},
          {"action": "action_end_game"}
        ]
      }
    },
    "obj_marker": {"events": {"create": [{"action": "action_set_life", "args": [5]}]}},
    "obj_coin": {"sprite": "spr_coin",
                 "events": {"destroy": [{"action": "action_set_score", "args": [1], "relative": true}]}}
  },
  "rooms": {"rm": {"width": 160, "height": 120, "speed": 60, "color": "#000000",
                   "instances": [{"object": "obj_player", "x": 40, "y": 60}]}}
})");
  const platform::RChildResult built = Run({BUILD_GAME_EXE, PathOf("game"), PathOf("game.exe")});
  ASSERT_EQ(built.exit_status, 0) << built.err;
  const platform::RChildResult r =
      Run({PathOf("game.exe")}, {"VANTREL_EVENT_TRACE=" + PathOf("trace.txt"), "VANTREL_MAX_STEPS=200"}, 60000);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // On standard error are the message and the highscore entry nobody could
  // answer, and nothing else.
  EXPECT_EQ(r.err, "game: Game over\nwell played\ngame: Top Ten Players: place 1 with 16, your name [player]\n");

  // Objects: 0 the player, 1 the marker, 2 the coin. One coin was made, hit, destroyed.
  const std::vector<std::string> trace = TraceLines();
  EXPECT_EQ(Count(trace, "0 0 0"), 1);  // the player's create event
  EXPECT_EQ(Count(trace, "4 2 0"), 1) << "one collision with the coin";
  EXPECT_EQ(Count(trace, "1 0 2"), 1) << "the coin's destroy event";
  EXPECT_EQ(Count(trace, "2 0 0"), 1) << "the alarm that saves and loads";
  EXPECT_TRUE(Exists("save.sav"));
  // The score the save held (5 + 10 + 1) came back with the load, so the
  // marker was made.
  EXPECT_EQ(Count(trace, "2 1 0"), 1);
  EXPECT_EQ(Count(trace, "0 0 1"), 1) << "the marker's create event";

  // The shot shows the texts in white at the top left and the player in
  // green where it had moved to.
  TBitmap32 shot(1, 1);
  ASSERT_TRUE(shot.LoadFromFile(PathOf("shot.png")));
  int white = 0, green = 0, green_left = 200;
  for (int32_t y = 0; y < shot.Height(); ++y)
    for (int32_t x = 0; x < shot.Width(); ++x) {
      const uint32_t p = shot.Pixel(x, y) & 0xFFFFFF;
      if (p == 0xFFFFFF && y < 40) ++white;
      if (p == 0x00FF00) {
        ++green;
        green_left = std::min(green_left, x);
      }
    }
  EXPECT_GT(white, 10) << "score and lives drawn";
  EXPECT_EQ(green, 16 * 16);
  EXPECT_GT(green_left, 40) << "the player moved right";
}

}  // namespace
}  // namespace toolstest
