// A packed game run twice by the real runner: its code compiles against the
// interaction family, synthesised keys reach it through the runner's own
// message handling (the key map and a wait included), the joysticks answer
// for none, its highscore table outlives the first run, and the menu and
// dialogs, with nobody to answer them, give their cancel answers.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "core/world/room.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"

namespace {

constexpr const char* kCreate = R"(
var f, next;
keyboard_set_map(vk_left, vk_right);
keyboard_key_press(vk_left);
io_handle();
keyboard_key_press(ord("Z"));
keyboard_wait();
f = file_text_open_write("result.txt");
file_text_write_string(f, string(keyboard_check(vk_right)) + " " + string(keyboard_check(vk_left)) + " "
  + string(keyboard_lastkey) + " " + string(keyboard_get_map(300)) + " " + string(mouse_check_button(mb_none)));
file_text_writeln(f);
file_text_write_string(f, string(joystick_exists(1)) + " " + string(joystick_direction(2)) + " "
  + string(joystick_pov(1)) + " [" + joystick_name(1) + "]");
file_text_writeln(f);
next = highscore_value(1) + 1;
highscore_add("run" + string(next), next);
file_text_write_string(f, highscore_name(1) + " " + highscore_name(2) + " " + highscore_name(3));
file_text_writeln(f);
file_text_write_string(f, string(show_menu_pos(0, 0, "a|b", 7)) + " " + string(get_color(255)) + " ["
  + get_open_filename("Text|*.txt", "x") + "][" + get_directory_alt("Where?", "") + "]");
file_text_close(f);
game_end();
)";

TEST_F(PackedGame, InputJoystickAndHighscoreBuiltinsInTheRunner) {
  GameDesc game;
  game.settings.show_errors = false;
  auto controller = std::make_shared<CObject>();
  controller->GetOrAddEvent(0, 0)->actions.push_back(CodeAction(kCreate));
  game.objects = {{true, "obj_controller", controller}};
  auto room = std::make_shared<CRoom>();
  room->instance_records = {{0, 0, 0, 100001, ""}};
  game.rooms = {{true, "rm_only", room}};
  game.last_instance_id = 100001;

  auto result = [&] {
    std::ifstream in(dir_ / "result.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  auto r = Run(game);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(result(), "1 0 90 300 1\r\n0 101 -1 []\r\nrun1 <nobody> <nobody>\r\n7 -1 [][]");
  r = Run(game);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(result(), "1 0 90 300 1\r\n0 101 -1 []\r\nrun2 run1 <nobody>\r\n7 -1 [][]");
}

}  // namespace
