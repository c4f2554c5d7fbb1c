// Mistakes an author makes in a game folder: each is refused by build_game
// with its place, or built the way the author meant it.
#include "tests/tools/tool_runs.h"

namespace toolstest {
namespace {

class AuthorMistakes : public ToolRun {
 protected:
  platform::RChildResult Build() { return Run({BUILD_GAME_EXE, PathOf("game"), PathOf("game.exe")}); }
};

// A number given for a text argument is that text, as written: the message
// shows 42, as show_message(42) does, whatever the argument's kind.
TEST_F(AuthorMistakes, ANumberGivenForATextIsThatText) {
  Write("game/game.json", R"({"objects": {"o": {"events": {"create": [
    {"action": "action_message", "args": [42]},
    {"action": "action_message", "args": [0.5], "kinds": [1]},
    {"action": "action_message", "args": [-3], "kinds": [2]},
    {"action": "action_message", "args": [1e-7]},
    "game_end();"]}}},
  "rooms": {"rm": {"instances": [{"object": "o"}]}}})");
  const platform::RChildResult built = Build();
  ASSERT_EQ(built.exit_status, 0) << built.err;
  const platform::RChildResult r = Run({PathOf("game.exe")}, {"VANTREL_MAX_STEPS=20"}, 60000);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "game: 42\ngame: 0.5\ngame: -3\ngame: 1e-07\n");
}

// A string never closed is reported where it opens, in a script file, in
// code and in an action's argument; one that spans lines and is closed is
// the language's own and builds, as do quotes in comments.
TEST_F(AuthorMistakes, AStringNeverClosedIsReportedWhereItOpens) {
  Write("game/scripts.gml",
        "#define scr_lines\nreturn \"two\nlines\";\n#define scr_hello\nx = 1;\nshow_message(\"hello);\ny = 2;\n");
  Write("game/game.json", R"({"scripts": ["scripts.gml"],
  "objects": {"o": {"events": {"create": [
    "a = 1;\nx = 'it's';",
    {"action": "action_message", "args": ["\"Hello"]}]}}},
  "rooms": {"rm": {"instances": [{"object": "o"}]}}})");
  const std::string message = "The string that starts here is not closed: it runs to the end of the code.";
  platform::RChildResult r = Build();
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "build_game: " + PathOf("game/scripts.gml") + ":6:14: script scr_hello: " + message + "\n" +
                       "build_game: object o, Create Event, action 1: line 2, column 10: " + message + "\n" +
                       "build_game: object o, Create Event, action 2, argument 1: line 1, column 1: " + message +
                       " (a text is written in quotes inside the JSON string, or passed as it stands with kind 1)\n");
  EXPECT_FALSE(Exists("game.exe"));

  Write("game/scripts.gml", "#define scr_lines\nreturn \"two\nlines\";\n");
  Write("game/game.json", R"({"scripts": ["scripts.gml"],
  "objects": {"o": {"events": {"create": ["show_message(scr_lines()); // don't\ngame_end(); /* it's */"]}}},
  "rooms": {"rm": {"instances": [{"object": "o"}]}}})");
  r = Build();
  ASSERT_EQ(r.exit_status, 0) << r.err;
  r = Run({PathOf("game.exe")}, {"VANTREL_MAX_STEPS=20"}, 60000);
  EXPECT_EQ(r.err, "game: two\nlines\n");
}

// A comment never closed makes the rest of its code a comment: the language
// takes it, so the game builds, but build_game warns where it opens, in a
// script file and in an event's code. A closed one, "/**/" too, is quiet.
TEST_F(AuthorMistakes, ACommentNeverClosedIsWarnedAboutWhereItOpens) {
  Write("game/scripts.gml", "#define scr_quiet\nreturn 1; /**/ /* a\nb */\n#define scr_open\nx = 1;\n  y = 2; /* z = 3;\n"
                            "#define scr_slash\nreturn 0; /*/\n");
  Write("game/game.json", R"({"scripts": ["scripts.gml"],
  "objects": {"o": {"events": {"create": ["game_end();\n/* show_message('never');"]}}},
  "rooms": {"rm": {"instances": [{"object": "o"}]}}})");
  const std::string message = "The comment that starts here is not closed: the rest of the code is part of it.";
  platform::RChildResult r = Build();
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "build_game: warning: " + PathOf("game/scripts.gml") + ":6:10: script scr_open: " + message + "\n" +
                       "build_game: warning: " + PathOf("game/scripts.gml") + ":8:11: script scr_slash: " + message +
                       "\n" + "build_game: warning: object o, Create Event, action 1: line 2, column 1: " + message +
                       "\n");
  r = Run({PathOf("game.exe")}, {"VANTREL_MAX_STEPS=20"}, 60000);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace toolstest
