// A colour argument of an action takes the forms a colour takes, checked
// when the game is built as text arguments are: a text or a name the game
// does not have is refused with every form named; each accepted form
// reaches the game as the colour it names.
#include "tests/tools/tool_runs.h"

namespace toolstest {
namespace {

constexpr const char* kForms =
    "a colour is \"#RRGGBB\", a colour constant such as c_red, a number such as 255 (red) or $FF0000 (blue: "
    "$BBGGRR), or code that gives one, such as make_color_rgb(255, 0, 0)";

class ColourArguments : public ToolRun {
 protected:
  platform::RChildResult Build() { return Run({BUILD_GAME_EXE, PathOf("game"), PathOf("game.exe")}); }
  // A game whose one object's create event is the given list of actions.
  void WriteGame(const std::string& actions) {
    Write("game/game.json", R"({"constants": {"COL_BACK": "c_lime"},
  "objects": {"o": {"events": {"create": [)" + actions + R"(]}}},
  "rooms": {"rm": {"instances": [{"object": "o"}]}}})");
  }
};

TEST_F(ColourArguments, WhatCannotBeAColourIsRefusedNamingEveryForm) {
  const struct {
    const char* argument;  // as JSON
    std::string problem;
  } cases[] = {
      {R"("\"#ff0000\"")", "\"#ff0000\" is a text, not a colour; "},
      {R"("'red'")", "'red' is a text, not a colour; "},
      {R"("red")", "\"red\" is no colour constant, nor a variable, constant or resource of the game; "},
      {R"("c_redd")", "\"c_redd\" is no colour constant, nor a variable, constant or resource of the game; "},
      {R"("#00F")", "\"#00F\" is no colour; "},
      {R"("#ff00zz")", "\"#ff00zz\" is no colour; "},
  };
  for (const auto& c : cases) {
    WriteGame(std::string(R"({"action": "action_color", "args": [)") + c.argument + "]}");
    const platform::RChildResult r = Build();
    EXPECT_EQ(r.exit_status, 1) << c.argument;
    EXPECT_EQ(r.err, "build_game: " + PathOf("game/game.json") +
                         ": objects.o.events.create[1].args: argument 1 (color) of action_color: " + c.problem +
                         kForms + "\n")
        << c.argument;
    EXPECT_FALSE(Exists("game.exe")) << c.argument;
  }
}

TEST_F(ColourArguments, EveryFormOfAColourReachesTheGame) {
  const struct {
    const char* argument;  // as JSON
    const char* colour;    // what draw_get_color() then gives
  } cases[] = {
      {R"("#FF0000")", "255"},
      {R"("#0000ff")", "16711680"},
      {R"("c_red")", "255"},
      {R"(255)", "255"},
      {R"("$FF0000")", "16711680"},
      {R"j("make_color_rgb(0, 255, 0)")j", "65280"},
      {R"("COL_BACK")", "65280"},           // a constant of the game
      {R"("my_colour")", "8421504"},        // a variable the game's code sets
      {R"("background_color")", "12632256"},  // a built-in variable
  };
  std::string actions = R"("my_colour = c_gray; background_color = c_silver;")", expected;
  for (const auto& c : cases) {
    actions += std::string(R"(, {"action": "action_color", "args": [)") + c.argument +
               R"(]}, "show_debug_message(string(draw_get_color()));")";
    expected += std::string(c.colour) + "\n";
  }
  WriteGame(actions + R"(, "game_end();")");
  const platform::RChildResult built = Build();
  ASSERT_EQ(built.exit_status, 0) << built.err;
  const platform::RChildResult r = Run({PathOf("game.exe")}, {}, 60000);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, expected);
}

}  // namespace
}  // namespace toolstest
