// Games built without "game_id" each get an id of their own, so they keep
// their highscore tables and their F5/F6 save files apart; build_game says
// which id it used.
#include <regex>

#include "tests/tools/tool_runs.h"

namespace toolstest {
namespace {

// A game that, on its first run, reads its highscore table, enters a score,
// sets x to its own mark and saves with F5; on a later run it loads with F6.
// Either way the instance says x and its table's best once the save is
// played on.
std::string GameJson(const std::string& player, int32_t score, int32_t mark) {
  const std::string create =
      "if (file_exists('_save' + string(game_id) + '.sav')) {"
      "  keyboard_key_press(vk_f6); keyboard_key_release(vk_f6); alarm[1] = 60; exit; }"
      "show_debug_message('id ' + string(game_id) + ', top ' + highscore_name(1) + ' ' + "
      "string(highscore_value(1)));"
      "highscore_add('" + player + "', " + std::to_string(score) + ");"
      "x = " + std::to_string(mark) + ";"
      "keyboard_key_press(vk_f5); keyboard_key_release(vk_f5); alarm[0] = 5;";
  return R"({"objects": {"obj": {"events": {
    "create": [")" + create + R"("],
    "alarm:0": ["show_debug_message('x ' + string(x) + ', top ' + highscore_name(1)); game_end();"],
    "alarm:1": ["show_debug_message('no saved game loaded'); game_end();"]}}},
  "rooms": {"rm": {"instances": [{"object": "obj", "x": 1}]}}})";
}

class GameIds : public ToolRun {
 protected:
  // Builds the folder and gives the id build_game says it used (-1 if none).
  int64_t Build(const std::string& folder) {
    return IdSaid(Run({BUILD_GAME_EXE, PathOf(folder), PathOf(folder + ".exe")}), folder);
  }
  // The id build_game says it made from the folder's name, saying too that
  // any other folder of that name gets it (-1 if it says otherwise).
  static int64_t IdSaid(const platform::RChildResult& r, const std::string& name) {
    EXPECT_EQ(r.exit_status, 0) << r.err;
    std::smatch m;
    const std::regex said("^build_game: game id ([0-9]+), made from the folder's name \"" + name +
                          "\" \\(shared with every folder of that name; \"game_id\" sets one of its own\\)\n$");
    return std::regex_match(r.out, m, said) ? std::stoll(m[1]) : (ADD_FAILURE() << r.out, -1);
  }
  std::string Play(const std::string& folder) {
    const platform::RChildResult r = Run({PathOf(folder + ".exe")}, {"VANTREL_MAX_STEPS=300"}, 60000);
    EXPECT_EQ(r.exit_status, 0) << folder << ": " << r.err;
    return r.err;
  }
};

TEST_F(GameIds, TwoGamesWithoutAnIdKeepTheirOwnHighscoresAndSaves) {
  Write("walls/game.json", GameJson("alpha", 300, 111));
  Write("shooter/game.json", GameJson("beta", 200, 222));
  const int64_t walls = Build("walls"), shooter = Build("shooter");
  EXPECT_NE(walls, shooter);
  EXPECT_NE(walls, 424242);
  EXPECT_NE(shooter, 424242);
  // A rebuild keeps the id, and with it the player's saves and scores.
  EXPECT_EQ(Build("walls"), walls);

  // One player (one configuration folder, one working folder) plays both.
  EXPECT_EQ(Play("walls"), "id " + std::to_string(walls) + ", top <nobody> 0\nx 111, top alpha\n");
  EXPECT_EQ(Play("shooter"), "id " + std::to_string(shooter) + ", top <nobody> 0\nx 222, top beta\n");
  EXPECT_TRUE(Exists("_save" + std::to_string(walls) + ".sav"));
  EXPECT_TRUE(Exists("_save" + std::to_string(shooter) + ".sav"));
  // F6 loads each game's own save, and each table kept its own best.
  EXPECT_EQ(Play("walls"), "x 111, top alpha\n");
  EXPECT_EQ(Play("shooter"), "x 222, top beta\n");
}

// A folder named with a trailing separator (as tab completion writes it), or
// as "." from inside it, is the folder it names: its id is made from its name.
TEST_F(GameIds, AFolderNamedWithATrailingSeparatorOrAsDotGetsItsNamesId) {
  Write("walls/game.json", R"({"rooms": {"rm": {}}})");
  Write("shooter/game.json", R"({"rooms": {"rm": {}}})");
  const int64_t walls = Build("walls"), shooter = Build("shooter");
  EXPECT_NE(walls, shooter);
  EXPECT_EQ(IdSaid(Run({BUILD_GAME_EXE, "walls/", "a.exe"}), "walls"), walls);
  EXPECT_EQ(IdSaid(Run({BUILD_GAME_EXE, "shooter//", "b.exe"}), "shooter"), shooter);
  EXPECT_EQ(IdSaid(Run({BUILD_GAME_EXE, PathOf("shooter") + "/", "c.exe"}), "shooter"), shooter);
  EXPECT_EQ(IdSaid(Run({BUILD_GAME_EXE, "walls/.", "d.exe"}), "walls"), walls);
  EXPECT_EQ(IdSaid(Run({"/bin/sh", "-c", "cd walls && exec \"$0\" . ../e.exe", BUILD_GAME_EXE}), "walls"), walls);
}

// Two games in folders of the same name get the same id: build_game says so
// each time (above), and an id given in game.json keeps them apart.
TEST_F(GameIds, FoldersOfTheSameNameShareTheIdUnlessOneIsGiven) {
  Write("p1/mygame/game.json", R"({"rooms": {"rm": {}}})");
  Write("p2/mygame/game.json", R"({"rooms": {"rm": {}}})");
  const int64_t first = IdSaid(Run({BUILD_GAME_EXE, "p1/mygame", "p1.exe"}), "mygame");
  EXPECT_EQ(IdSaid(Run({BUILD_GAME_EXE, "p2/mygame", "p2.exe"}), "mygame"), first);
  Write("p2/mygame/game.json", R"({"game_id": 7, "rooms": {"rm": {}}})");
  EXPECT_EQ(Run({BUILD_GAME_EXE, "p2/mygame", "p2.exe"}).out, "build_game: game id 7 (game.json's game_id)\n");
}

// An id given in game.json is the game's, and build_game says so.
TEST_F(GameIds, AnIdGivenIsKept) {
  Write("game/game.json", R"({"game_id": 424242, "rooms": {"rm": {}}})");
  const platform::RChildResult r = Run({BUILD_GAME_EXE, PathOf("game"), PathOf("game.exe")});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "build_game: game id 424242 (game.json's game_id)\n");
}

}  // namespace
}  // namespace toolstest
