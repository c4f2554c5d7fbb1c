// The game information page in the runner: shown inside the game window it
// holds the game until Escape is released, and Escape never reaches the
// game; F1 shows it beside the running game; load_info replaces its text.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "core/loop/game_information_window.h"
#include "core/world/room.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"

namespace {

// Escape is pressed and released while the page shows: with "Esc ends the
// game" on, a game that saw it would end before step 6.
constexpr const char* kStep = R"(
global.steps += 1;
if (global.steps == 3) {
  global.loaded = string(load_info("missing.rtf")) + string(load_info("page.rtf"));
  keyboard_key_press(vk_escape);
  keyboard_key_release(vk_escape);
  show_info();
  global.back = global.steps;
}
if (global.steps == 4) {
  keyboard_key_press(vk_f1);
}
if (global.steps == 6) {
  var f;
  f = file_text_open_write("result.txt");
  file_text_write_string(f, global.loaded + " " + string(global.back) + " " + string(keyboard_lastkey) + " "
    + string(keyboard_check(vk_escape)) + string(keyboard_check_released(vk_escape)) + string(keyboard_check(vk_f1)));
  file_text_close(f);
  game_end();
}
)";

GameDesc InfoGame(bool in_game_window) {
  GameDesc game;
  
  game.game_information.in_game_window = in_game_window;
  game.game_information.pause_game = false;
  game.game_information.rich_text = "{\\rtf1 {\\b Help} page}";
  auto controller = std::make_shared<CObject>();
  controller->GetOrAddEvent(0, 0)->actions.push_back(CodeAction("global.steps = 0; global.back = -1;"));
  controller->GetOrAddEvent(3, 0)->actions.push_back(CodeAction(kStep));
  game.objects = {{true, "obj_controller", controller}};
  auto room = std::make_shared<CRoom>();
  room->instance_records = {{0, 0, 0, 100001, ""}};
  game.rooms = {{true, "rm_only", room}};
  game.last_instance_id = 100001;
  return game;
}

class GameInformationRun : public PackedGame {
 protected:
  std::string RunAndRead(const GameDesc& game) {
    std::ofstream(dir_ / "page.rtf") << "{\\rtf1 Loaded}";
    auto r = Run(game, {"VANTREL_MAX_STEPS=20"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    err_ = r.err;
    std::ifstream in(dir_ / "result.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string err_;
};

TEST_F(GameInformationRun, InsideTheGameWindowEscapeResumesTheGameUnseen) {
  // Back in step 3 where it was. F1 is off here: inside the window nothing
  // could close the page it would show (F1 is the next test's).
  GameDesc game = InfoGame(true);
  game.settings.key_f1_info = false;
  EXPECT_EQ(RunAndRead(game), "01 3 112 001") << err_;
}

TEST_F(GameInformationRun, F1ShowsThePageBesideTheGameAndClearsTheInput) {
  // Beside the game the page holds nothing: Escape reaches the game, which
  // must not end by it here.
  GameDesc game = InfoGame(false);
  game.settings.key_esc_end = false;
  EXPECT_EQ(RunAndRead(game), "01 3 0 000") << err_;
}

TEST(GameInformationFile, LoadReplacesTheTextOnlyForAReadableFile) {
  const RGameInformation saved = g_game_information;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "game_information_file";
  std::filesystem::create_directories(dir / "folder.rtf");
  std::ofstream(dir / "plain.txt") << "plain page";
  g_game_information.text = "before";
  g_game_information.caption = "Kept";
  EXPECT_FALSE(LoadGameInformationFile((dir / "missing.rtf").string()));
  EXPECT_FALSE(LoadGameInformationFile((dir / "folder.rtf").string()));
  EXPECT_EQ(g_game_information.text, "before");
  EXPECT_TRUE(LoadGameInformationFile((dir / "plain.txt").string()));
  EXPECT_EQ(g_game_information.text, "plain page");
  EXPECT_EQ(g_game_information.caption, "Kept");
  std::filesystem::remove_all(dir);
  g_game_information = saved;
}

}  // namespace
