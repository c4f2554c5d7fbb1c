// The errors a packed game reports name their place in the code, once: the
// script frames of a call chain that repeats itself are said once with their
// count, and an error a built-in reports carries the place of its call.
#include <regex>

#include "tests/tools/tool_runs.h"

namespace toolstest {
namespace {

class ErrorPlaces : public ToolRun {};

struct RErrorCase {
  const char* scripts;  // the game's script file
  const char* create;   // the create event's code
  std::vector<std::string> report;  // pieces of the report, in order
};

// Each game reports one error on standard error, answered with Abort; the
// whole report stays short however deep the calls went. Lines and positions
// are those of the error window: lines from the script's first line after
// its #define, positions counting the line feed that starts each line.
TEST_F(ErrorPlaces, AReportNamesItsPlaceOnceAndStaysShort) {
  const std::string deep = "Script calls are nested too deeply (more than 512 levels).\n";
  const RErrorCase cases[] = {
      {"#define scr_r\nvar a;\na = 1;\nreturn scr_r() + a;\n", "scr_r();",
       {"ERROR in\naction number 1\nof Create Event\nfor object o:\n\n",
        "In script scr_r (512 times):\nError in code at line 3:\n", "at position 9: " + deep}},
      {"#define scr_a\nreturn scr_b();\n#define scr_b\nreturn 1 + scr_a();\n", "scr_a();",
       {"In scripts scr_a, scr_b (256 times):\nError in code at line 1:\n", "at position 12: " + deep}},
      {"#define scr_go\nx = 1;\nroom_goto(argument0);\n", "scr_go(7);",
       {"FATAL ERROR in\naction number 1\nof Create Event\nfor object o:\n\n",
        "In script scr_go:\nError in code at line 2:\n", "at position 2: Unexisting room number: 7\n"}},
      {"#define scr_unused\nreturn 0;\n", "x = 1;\nroom_goto(7);",
       {"FATAL ERROR in\n", "for object o:\n\nError in code at line 2:\n", "at position 2: Unexisting room number: 7\n"}},
  };
  for (const RErrorCase& c : cases) {
    Write("game/s.gml", c.scripts);
    Write("game/game.json", std::string(R"({"scripts": ["s.gml"], "objects": {"o": {"events": {"create": [)") +
                                "\"" + std::regex_replace(c.create, std::regex("\n"), "\\n") + "\"" +
                                R"(]}}}, "rooms": {"rm": {"instances": [{"object": "o"}]}}})");
    platform::RChildResult r = Run({BUILD_GAME_EXE, PathOf("game"), PathOf("game.exe")});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    r = Run({PathOf("game.exe")}, {"VANTREL_MAX_STEPS=20"}, 120000);
    EXPECT_EQ(r.exit_status, 1) << c.create;
    EXPECT_LT(r.err.size(), 1024u) << r.err;
    size_t at = 0;
    for (const std::string& piece : c.report) {
      const size_t found = r.err.find(piece, at);
      EXPECT_NE(found, std::string::npos) << c.create << ": no \"" << piece << "\" in order in:\n" << r.err;
      if (found != std::string::npos) at = found + piece.size();
    }
  }
}

}  // namespace
}  // namespace toolstest
