// A packed game's messages, questions, input boxes and menus when its player's
// messages are asked for on standard error: they are written there and no
// window opens, not even on a real display; questions answer as a window
// closed without a button does. On a display without a user (the offscreen
// driver) the window shows, closes by itself, and its text reaches standard
// error too.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "core/world/room.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"
#include "tests/support/x11_screen.h"

namespace {

constexpr const char* kCreate = R"(
var a, b, c, d, e;
show_message("Hello#world");
show_message("read" + chr(13) + chr(10) + "from a file");
a = show_question("Go on?");
b = show_message_ext("Pick one", "&One", "", "T&wo");
c = get_string("Name?", "Ann");
d = get_integer("Count?", 7);
e = show_menu("Yes|-|No", 5);
show_debug_message("answers " + string(a) + " " + string(b) + " " + c + " " + string(d) + " " + string(e));
game_end();
)";

GameDesc MessageGame() {
  GameDesc game;
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(0, 0)->actions.push_back(CodeAction(kCreate));
  game.objects = {{true, "obj_asking", o}};
  auto room = std::make_shared<CRoom>();
  room->instance_records = {{0, 0, 0, 100001, ""}};
  game.rooms = {{true, "rm_only", room}};
  game.last_instance_id = 100001;
  return game;
}

// Each line break comes out as one, a CR LF too (the line end of text read
// from a file written elsewhere).
void ExpectMessagesOnStandardError(const platform::RChildResult& r) {
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(ShowedMessage(r, "game: Hello\nworld\n"));
  EXPECT_TRUE(ShowedMessage(r, "game: read\nfrom a file\n"));
  EXPECT_TRUE(ShowedMessage(r, "game: Go on? [none]\n"));
  EXPECT_TRUE(ShowedMessage(r, "game: Pick one [none]\n"));
  EXPECT_TRUE(ShowedMessage(r, "game: Name? [Ann]\n"));
  EXPECT_TRUE(ShowedMessage(r, "game: Count? [7]\n"));
  EXPECT_TRUE(ShowedMessage(r, "game: Yes|-|No [none]\n"));
  EXPECT_TRUE(ShowedMessage(r, "answers 0 0 Ann 7 5\n"));
}

using MessagesOnStandardError = PackedGame;

TEST_F(MessagesOnStandardError, EveryMessageWindowWritesThereInsteadOfShowing) {
  ExpectMessagesOnStandardError(Run(MessageGame()));
}

TEST_F(MessagesOnStandardError, AWindowWithNobodyToReadItWritesThereToo) {
  ExpectMessagesOnStandardError(Run(MessageGame(), {"VANTREL_MESSAGES="}));
}

// On a real display no window opens to wait for the player: the game ends
// by itself (a window would hold it until the time limit kills it). The
// limit is generous: on a machine with every core busy the sanitized game
// alone has taken over a minute.
TEST_F(MessagesOnStandardError, NoWindowWaitsOnARealDisplay) {
  if (!MissingXServer().empty()) SKIP_FOR_WANT_OF("Xvfb is needed for the real-display run");
  launcher_ = {"/bin/sh", "-c", XvfbScript("exec timeout 300 \"$1\"", dir_.string()), "sh"};
  run_timeout_ms_ = 330000;
  ExpectMessagesOnStandardError(Run(MessageGame(), {"SDL_VIDEODRIVER=x11"}));
}

}  // namespace
