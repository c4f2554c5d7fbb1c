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

// An event number out of its type's range is refused naming the object, the
// event and the range, for every event type; the highest number of each
// builds (and the game data loads: build_game loads what it wrote).
TEST_F(AuthorMistakes, AnEventNumberOutOfRangeIsRefusedNamingTheEvent) {
  const auto game = [](const std::string& events) {
    return R"({"triggers": {"t": {"condition": "return false;"}}, "objects": {"o": {"events": {)" + events +
           R"(}}, "o2": {}}, "rooms": {"rm": {"instances": [{"object": "o"}]}}})";
  };
  Write("game/game.json", game(R"("create:0": ["x = 1;"], "destroy:0": ["x = 1;"], "alarm:11": ["x = 1;"],
    "step:2": ["x = 1;"], "collision:1": ["x = 1;"], "keyboard:255": ["x = 1;"], "mouse:61": ["x = 1;"],
    "other:57": ["x = 1;"], "draw:0": ["x = 1;"], "keypress:255": ["x = 1;"], "keyrelease:255": ["x = 1;"],
    "trigger:0": ["x = 1;"])"));
  platform::RChildResult r = Build();
  ASSERT_EQ(r.exit_status, 0) << r.err;

  const struct {
    const char* event;
    const char* range;
  } cases[] = {
      {"create:1", "a create event has the one number 0 (write \"create\")"},
      {"destroy:1", "a destroy event has the one number 0 (write \"destroy\")"},
      {"alarm:12", "alarm events are numbered 0 to 11"},
      {"alarm:-1", "alarm events are numbered 0 to 11"},
      {"step:3", "step events are numbered 0 to 2"},
      {"collision:2", "the game's objects are numbered 0 to 1 (or name the object)"},
      {"keyboard:300", "key codes are 0 to 255"},
      {"mouse:99", "mouse events are numbered 0 to 61"},
      {"other:99", "other events are numbered 0 to 57"},
      {"draw:1", "a draw event has the one number 0 (write \"draw\")"},
      {"keypress:256", "key codes are 0 to 255"},
      {"keyrelease:-2", "key codes are 0 to 255"},
      {"trigger:5", "the game's triggers are numbered 0 only (or name the trigger)"},
  };
  for (const auto& c : cases) {
    Write("game/game.json", game("\"" + std::string(c.event) + "\": [\"x = 1;\"]"));
    r = Build();
    const std::string event(c.event);
    EXPECT_EQ(r.err, "build_game: " + PathOf("game/game.json") + ": objects.o.events." + event + ": event number " +
                         event.substr(event.find(':') + 1) + " is out of range: " + c.range + "\n");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_FALSE(Exists("game.exe.part"));
  }
  Write("game/game.json", R"({"objects": {"o": {"events": {"trigger:0": []}}}, "rooms": {"rm": {}}})");
  r = Build();
  EXPECT_NE(r.err.find("objects.o.events.trigger:0: event number 0 is out of range: the game has no triggers\n"),
            std::string::npos)
      << r.err;
}

// With the messages on standard error the highscore table opens no window:
// its name entry writes its line with the default name, as an input box
// does, and the entry keeps that name. Every route that shows the table
// does so; a score that enters no place says so.
TEST_F(AuthorMistakes, TheHighscoreEntryWritesItsLineAndKeepsTheDefaultName) {
  Write("game/game.json", R"({"objects": {"o": {"events": {"create": [
    "highscore_clear(); highscore_show(500); highscore_show_ext(600, -1, 1, 255, 0, 'Arial', 12); score = 700;",
    {"action": "action_highscore_show", "args": [-1, 1, 255, 0, "Arial,12,0,0,0,0,0"], "kinds": [0, 0, 0, 0, 1]},
    "highscore_show(0); show_message(highscore_name(1) + '/' + string(highscore_value(1)) + ' ' + highscore_name(2) + ' ' + highscore_name(3) + ' ' + highscore_name(4)); game_end();"]}}},
  "rooms": {"rm": {"instances": [{"object": "o"}]}}})");
  const platform::RChildResult built = Build();
  ASSERT_EQ(built.exit_status, 0) << built.err;
  const platform::RChildResult r = Run({PathOf("game.exe")}, {"VANTREL_MAX_STEPS=20"}, 60000);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "game: Top Ten Players: place 1 with 500, your name [player]\n"
                   "game: Top Ten Players: place 1 with 600, your name [player]\n"
                   "game: Top Ten Players: place 1 with 700, your name [player]\n"
                   "game: Top Ten Players: 0 reaches no place\n"
                   "game: player/700 player player <nobody>\n");

  // On the offscreen driver the window shows and closes by itself, nothing
  // typed; its line says so.
  const platform::RChildResult shown = Run({PathOf("game.exe")}, {"VANTREL_MAX_STEPS=20", "VANTREL_MESSAGES="}, 60000);
  EXPECT_EQ(shown.exit_status, 0) << shown.err;
  EXPECT_EQ(shown.err, "game: Top Ten Players: place 1 with 500, your name []\n"
                       "game: Top Ten Players: place 1 with 600, your name []\n"
                       "game: Top Ten Players: place 1 with 700, your name []\n"
                       "game: Top Ten Players: 0 reaches no place\n"
                       "game: /700   <nobody>\n");
}

// JSON that does not read is placed at the line and column of the byte the
// reader stopped at, in words: no library tag, no escaped echo of the bytes.
TEST_F(AuthorMistakes, JsonThatDoesNotReadIsPlacedInWords) {
  const struct {
    const char* json;
    const char* problem;
  } cases[] = {
      {"{\n \"objects\": {\n  \"o\": {}\n },\n}\n", "line 5, column 1: unexpected '}'; expected string literal (reading an object key)"},
      {"{\n \"rooms\": {\"rm\": {\"caption\": \"a\nb\"}}}\n",
       "line 2, column 32: invalid string: control character U+000A (LF) must be escaped to \\u000A or \\n (reading a "
       "value)"},
      {"{\"a\" 1}", "line 1, column 6: unexpected number literal; expected ':' (reading an object separator)"},
  };
  for (const auto& c : cases) {
    Write("game/game.json", c.json);
    const platform::RChildResult r = Build();
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "build_game: " + PathOf("game/game.json") + ": not valid JSON: " + c.problem + "\n");
  }
}

}  // namespace
}  // namespace toolstest
