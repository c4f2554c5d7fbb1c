// A packed game run by the real runner on a display without a user: its
// messages, questions and input boxes show and, with no one to answer,
// close as a closed window does (no button, the input box's default).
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
var f;
message_alpha(0.5);
message_caption(1, "Asking");
message_position(-1, -1);
f = file_text_open_write("result.txt");
file_text_write_string(f, string(show_question("Quit?#Really?")) + " " + string(action_if_question("Sure?")) + " "
  + string(get_integer("How many?", 7.6)) + " [" + get_string("Name?", "Ann") + "] "
  + string(show_message_ext(2.5, "&A", "", "&B")) + " " + string(show_message("done")));
file_text_close(f);
game_end();
)";

TEST_F(PackedGame, MessageDialogShowsAndClosesUnattended) {
  GameDesc game;
  game.settings.show_errors = false;
  auto controller = std::make_shared<CObject>();
  controller->GetOrAddEvent(0, 0)->actions.push_back(CodeAction(kCreate));
  game.objects = {{true, "obj_controller", controller}};
  auto room = std::make_shared<CRoom>();
  room->instance_records = {{0, 0, 0, 100001, ""}};
  game.rooms = {{true, "rm_only", room}};
  game.last_instance_id = 100001;

  const auto r = Run(game);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  std::ifstream in(dir_ / "result.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "0 0 8 [Ann] 0 0");
}

}  // namespace
