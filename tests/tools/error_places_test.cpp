// The errors a packed game reports name their place in the code, once: the
// script frames of a call chain that repeats itself are said once with their
// count, and an error a built-in reports carries the place of its call.
#include "tests/tools/tool_runs.h"

namespace toolstest {
namespace {

class ErrorPlaces : public ToolRun {};

struct RErrorCase {
  const char* scripts;  // the game's script file
  const char* objects;  // game.json's objects: "o" is in the room
  std::vector<std::string> report;  // pieces of the report, in order
};

// Each game reports one error on standard error, answered with Abort: its
// place in the code is said once, and the whole report stays short however
// deep the calls went. Lines and positions are those of the error window:
// lines from the script's first line after its #define, positions counting
// the line feed that starts each line but the first.
TEST_F(ErrorPlaces, AReportNamesItsPlaceOnceAndStaysShort) {
  const std::string deep = "Script calls are nested too deeply (more than 512 levels).\n";
  const RErrorCase cases[] = {
      {"#define scr_r\nvar a;\na = 1;\nreturn scr_r() + a;\n", R"({"o": {"events": {"create": ["scr_r();"]}}})",
       {"ERROR in\naction number 1\nof Create Event\nfor object o:\n\n",
        "In script scr_r (512 times):\nError in code at line 3:\n", "at position 9: " + deep}},
      {"#define scr_a\nreturn scr_b();\n#define scr_b\nreturn 1 + scr_a();\n",
       R"({"o": {"events": {"create": ["scr_a();"]}}})",
       {"In scripts scr_a, scr_b (256 times):\nError in code at line 1:\n", "at position 12: " + deep}},
      // A chain that is two rounds of a pair, no more: the last round counts.
      {"#define scr_a\nreturn scr_b(argument0);\n#define scr_b\nif (argument0 > 1) return nope;\nreturn scr_a(2);\n",
       R"({"o": {"events": {"create": ["scr_a(1);"]}}})",
       {"for object o:\n\nIn scripts scr_a, scr_b (2 times):\nError in code at line 1:\n",
        "at position 27: Unknown variable nope\n"}},
      // A recursion whose last level calls another script.
      {"#define scr_r\nif (argument0 < 3) return scr_r(argument0 + 1);\nreturn scr_bad();\n#define scr_bad\nreturn nope;\n",
       R"({"o": {"events": {"create": ["scr_r(1);"]}}})",
       {"for object o:\n\nIn script scr_r (3 times):\nIn script scr_bad:\nError in code at line 1:\n",
        "at position 8: Unknown variable nope\n"}},
      // A built-in's own error, in a script and in an event's code.
      {"#define scr_go\nv = 1;\nroom_goto(argument0);\n", R"({"o": {"events": {"create": ["scr_go(7);"]}}})",
       {"FATAL ERROR in\naction number 1\nof Create Event\nfor object o:\n\n",
        "In script scr_go:\nError in code at line 2:\n", "at position 2: Unexisting room number: 7\n"}},
      {"#define scr_unused\nreturn 0;\n", R"({"o": {"events": {"create": ["v = 1;\nroom_goto(7);"]}}})",
       {"FATAL ERROR in\n", "for object o:\n\nError in code at line 2:\n", "at position 2: Unexisting room number: 7\n"}},
      // Code a built-in runs names its own place, not the built-in's call.
      {"#define scr_bad\nv = 1;\nreturn nope;\n",
       R"({"o": {"events": {"create": ["v = 1;\nscript_execute(scr_bad);"]}}})",
       {"for object o:\n\nIn script scr_bad:\nError in code at line 2:\n", "at position 9: Unknown variable nope\n"}},
      {"#define scr_unused\nreturn 0;\n",
       R"({"o2": {"events": {"create": ["v = 1;\nv = nope;"]}}, "o": {"events": {"create": ["instance_create(0, 0, o2);"]}}})",
       {"for object o2:\n\nError in code at line 2:\n", "at position 6: Unknown variable nope\n"}},
      // A function action is called from no code: a built-in's error in it
      // names the action alone, not the code whose call led to it.
      {"#define scr_unused\nreturn 0;\n",
       R"({"o2": {"events": {"create": [{"action": "room_goto", "args": [7]}]}},
           "o": {"events": {"create": ["v = 1;\nw = 2;\ninstance_create(0, 0, o2);"]}}})",
       {"FATAL ERROR in\naction number 1\nof Create Event\nfor object o2:\n\nUnexisting room number: 7\n"}},
      // What a built-in variable's setter refuses is placed at the assignment.
      {"#define scr_unused\nreturn 0;\n", R"({"o": {"events": {"create": ["v = 1;\nroom_speed = 0;"]}}})",
       {"ERROR in\naction number 1\nof Create Event\nfor object o:\n\nError in code at line 2:\n",
        "at position 2: Trying to set the room speed to a value <= 0.\n"}},
      {"#define scr_speed\nv = 1;\n  room_speed = '0';\n", R"({"o": {"events": {"create": ["scr_speed();"]}}})",
       {"In script scr_speed:\nError in code at line 2:\n",
        "at position 4: Trying to set the room speed to a value <= 0.\n"}},
      // A runaway recursion through script_execute names the call's line.
      {"#define scr_s\nv = 1;\nreturn script_execute(scr_s);\n", R"({"o": {"events": {"create": ["scr_s();"]}}})",
       {"In script scr_s:\nError in code at line 2:\n", "at position 9: " + deep}},
      // On the first line of a piece of code the caret stands under the
      // fault as on the others; the plain step is "Step Event".
      {"#define scr_unused\nreturn 0;\n", R"({"o": {"events": {"step": ["v = nope;"]}}})",
       {"ERROR in\naction number 1\nof Step Event\nfor object o:\n\nError in code at line 1:\n   v = nope;\n"
        "       ^\nat position 5: Unknown variable nope\n"}},
      {"#define scr_line\nv = 1;\n  v = nope;\n", R"({"o": {"events": {"create": ["scr_line();"]}}})",
       {"Error in code at line 2:\n     v = nope;\n         ^\nat position 8: Unknown variable nope\n"}},
  };
  for (const RErrorCase& c : cases) {
    Write("game/s.gml", c.scripts);
    Write("game/game.json", std::string(R"({"scripts": ["s.gml"], "objects": )") + c.objects +
                                R"(, "rooms": {"rm": {"instances": [{"object": "o"}]}}})");
    platform::RChildResult r = Run({BUILD_GAME_EXE, PathOf("game"), PathOf("game.exe")});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    r = Run({PathOf("game.exe")}, {"VANTREL_MAX_STEPS=20"}, 120000);
    EXPECT_EQ(r.exit_status, 1) << c.objects;
    EXPECT_LT(r.err.size(), 1024u) << r.err;
    size_t at = 0;
    for (const std::string& piece : c.report) {
      const size_t found = r.err.find(piece, at);
      EXPECT_NE(found, std::string::npos) << c.objects << ": no \"" << piece << "\" in order in:\n" << r.err;
      if (found != std::string::npos) at = found + piece.size();
    }
    EXPECT_EQ(r.err.find("Error in code"), r.err.rfind("Error in code")) << r.err;
  }
}

}  // namespace
}  // namespace toolstest
