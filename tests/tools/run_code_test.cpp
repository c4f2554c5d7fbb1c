// run_code end to end: pieces of code run by the tool in a process of their
// own, one output line each.
#include <cmath>
#include <cstdio>

#include "tests/tools/tool_runs.h"

namespace toolstest {
namespace {

class RunCode : public ToolRun {
 protected:
  // Runs the code (written to a file) with extra arguments; the exit status
  // must be 0 and the output one line, returned without its line feed.
  std::string Line(const std::string& code, std::vector<std::string> args = {"--seed", "1"}) {
    Write("code.txt", code);
    std::vector<std::string> argv = {RUN_CODE_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(PathOf("code.txt"));
    argv.insert(argv.end(), scripts_.begin(), scripts_.end());
    const platform::RChildResult r = Run(argv);
    EXPECT_EQ(r.exit_status, 0) << code << "\n" << r.err;
    EXPECT_TRUE(!r.out.empty() && r.out.back() == '\n' && r.out.find('\n') == r.out.size() - 1)
        << "not one line: " << r.out;
    return r.out.empty() ? r.out : r.out.substr(0, r.out.size() - 1);
  }
  std::vector<std::string> scripts_;
};

struct RCase {
  const char* code;
  const char* line;
};

TEST_F(RunCode, PrintsOneLineOfEachKind) {
  const RCase cases[] = {
      {"return 1 + 2;", "real 3"},
      {"return 0.1;", "real 0.10000000000000001"},
      {"return 2 / 3;", "real 0.66666666666666663"},
      {"return -7 / 2;", "real -3.5"},
      {"a = 5;", "real 5"},  // a program's value is its last assignment's
      {"return \"\";", R"(string "")"},
      {R"(return "a" + chr(10) + "b" + chr(13) + chr(9) + '"' + "\";)", R"(string "a\nb\r\t\"\\")"},
      {"return instance_number(obj_self) + room_width;", "real 641"},
      {"x = ;", R"x(compile-error "line 1, column 5: Unexpected symbol in expression. (the symbol \";\")")x"},
      {"x = 1 + ) * 2;", R"x(compile-error "line 1, column 9: Unexpected symbol in expression. (the symbol \")\")")x"},
      {"x = 1;\ny = 2 #;", R"x(compile-error "line 2, column 7: Unexpected symbol. (the symbol \"#\")")x"},
      {"x = 1 +", R"x(compile-error "line 1, column 7: Unexpected symbol in expression. (the end of the code)")x"},
      {"x = 1 +\n", R"x(compile-error "line 2, column 1: Unexpected symbol in expression. (the end of the code)")x"},
      {"x = 1 +\r\n", R"x(compile-error "line 2, column 1: Unexpected symbol in expression. (the end of the code)")x"},
      {"a = 1;\nreturn string_copy();",
       R"x(compile-error "line 2, column 20: Wrong number of arguments to function or script. (string_copy)")x"},
      // Every other control byte, the zero byte too, is written as \xNN.
      {"return 'a' + chr(0) + chr(1) + chr(127) + 'z';", R"(string "a\x00\x01\x7Fz")"},
      {"return q;", R"(runtime-error "line 1, column 8: Unknown variable q")"},  // uninitialised variables are errors
      {"return global.g;", R"(runtime-error "line 1, column 15: Unknown variable g")"},
      {"return sqrt(-1);", R"(runtime-error "line 1, column 8: Cannot apply sqrt to negative number.")"},
      // The first error wins: the built-in's, not the later unknown variable.
      {"a = ln(-1); return q;", R"(runtime-error "line 1, column 5: Error in function ln().")"},
  };
  for (const RCase& c : cases) EXPECT_EQ(Line(c.code), c.line) << c.code;
}

// The column counts the characters of the line, whatever ends the lines
// before it: the same call at the start of line 3 is at column 1 with LF, CR
// LF and CR alike.
TEST_F(RunCode, ColumnsCountTheLineWithoutItsLineEnd) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    const std::string e = end;
    EXPECT_EQ(Line("a = 1;" + e + "b = 2;" + e + "nosuch(1);"),
              R"(compile-error "line 3, column 1: Unknown function or script: nosuch")")
        << int(e.size());
    EXPECT_EQ(Line("a = 1;" + e + "  b = string_copy();"),
              R"x(compile-error "line 2, column 19: Wrong number of arguments to function or script. (string_copy)")x")
        << int(e.size());
    // An error at the very end, after the last line end, is at the first
    // column of the line after it.
    EXPECT_EQ(Line("a = 1;" + e + "if (a) {" + e), R"(compile-error "line 3, column 1: Symbol } expected.")")
        << int(e.size());
  }
  // A line feed alone first ends a line of its own, and one before a
  // carriage return ends a line too: the lines after them count it.
  EXPECT_EQ(Line("\na = 1;\r\n  b = string_copy();"),
            R"x(compile-error "line 3, column 19: Wrong number of arguments to function or script. (string_copy)")x");
  EXPECT_EQ(Line("a = 1;\n\r\r\n  b = string_copy();"),
            R"x(compile-error "line 4, column 19: Wrong number of arguments to function or script. (string_copy)")x");
}

// Each process starts from the start-up state: what one run leaves in the
// global scope is gone in the next.
TEST_F(RunCode, EveryRunStartsFromTheStartUpState) {
  EXPECT_EQ(Line("global.kept = 1; return global.kept;"), "real 1");
  EXPECT_EQ(Line("return global.kept;"), R"(runtime-error "line 1, column 15: Unknown variable kept")");
}

// The generator's first step from seed s is s * 134775813 + 1 modulo 2^32,
// and random(n) is that seed / 2^32 * n.
TEST_F(RunCode, SeedFixesTheRandomGenerator) {
  for (uint32_t seed : {0u, 1u, 4000000000u}) {
    const uint32_t next = seed * 134775813u + 1u;
    char expected[64];
    std::snprintf(expected, sizeof expected, "real %.17g", double(next) / 4294967296.0 * 100.0);
    EXPECT_EQ(Line("return random(100);", {"--seed", std::to_string(seed)}), expected) << seed;
  }
  EXPECT_EQ(Line("return random_get_seed();", {"--seed", "77"}), "real 77");
}

TEST_F(RunCode, DefineFilesAreLoadedAsTheGameScripts) {
  Write("math.gml", "#define add\nreturn argument0 + argument1;\n#define twice\nreturn add(argument0, argument0);\n");
  Write("text.gml", "\n\n#define greet\nreturn \"hi \" + argument0;\n");
  scripts_ = {PathOf("math.gml"), PathOf("text.gml")};
  EXPECT_EQ(Line("return twice(4) + add(1, 2);"), "real 11");
  EXPECT_EQ(Line("return greet(\"you\");"), R"(string "hi you")");
  EXPECT_EQ(Line("return add(1, nope);"), R"(runtime-error "line 1, column 15: Unknown variable nope")");
}

// A script file's compile error names the script, the line of its file and
// the column, as build_game does for the same file.
TEST_F(RunCode, CompileErrorsInScriptFilesNameTheirPlace) {
  const RCase cases[] = {
      {"#define scr_s\nvar a;\na = ;\nreturn a;\n",
       R"x(compile-error "script scr_s, line 3, column 5: Unexpected symbol in expression. (the symbol \";\")")x"},
      {"\n#define scr_ok\nreturn 1;\n#define scr_t\r\nx = 1;\r\n  y = string_copy();\r\n",
       R"x(compile-error "script scr_t, line 6, column 19: Wrong number of arguments to function or script. (string_copy)")x"},
      {"#define scr_u\nif (x) {\n", R"(compile-error "script scr_u, line 3, column 1: Symbol } expected.")"},
  };
  for (const RCase& c : cases) {
    Write("bad.gml", c.code);
    scripts_ = {PathOf("bad.gml")};
    EXPECT_EQ(Line("return 1;"), c.line) << c.code;
  }
}

// A runaway recursion stops at the nesting limit with one short line: the
// call that went one level too deep, in the script that made it.
TEST_F(RunCode, RunawayRecursionNamesTheCallThatWentTooDeep) {
  Write("r.gml", "#define scr_r\nvar a;\na = 1;\nreturn scr_r() + a;\n"
                 "#define scr_a\nreturn scr_b();\n#define scr_b\nreturn 1 + scr_a();\n");
  scripts_ = {PathOf("r.gml")};
  const std::string message = ": Script calls are nested too deeply (more than 512 levels).\"";
  EXPECT_EQ(Line("return scr_r();"), "runtime-error \"script scr_r, line 4, column 8" + message);
  // Level 512, where the call fails, is scr_b's.
  EXPECT_EQ(Line("x = 0;\nreturn scr_a();"), "runtime-error \"script scr_b, line 8, column 12" + message);
  // Through a built-in that runs the script, the built-in's call is the place.
  Write("e.gml", "#define scr_e\nv = 1;\nreturn 1 + script_execute(scr_e);\n");
  scripts_ = {PathOf("e.gml")};
  EXPECT_EQ(Line("return scr_e();"), "runtime-error \"script scr_e, line 3, column 12" + message);
}

// A run-time error names its line and column as a compile error does; inside
// a script, the script and the line of its file. An error a built-in reports
// by itself names the call's place.
TEST_F(RunCode, RunTimeErrorsNameTheirPlace) {
  Write("math.gml", "#define half\nvar d;\nd = argument1;\nreturn argument0 / d;\n#define outer\nreturn half(argument0, 0);\n"
                    "#define scr_goto\n  room_goto(argument0);\n");
  scripts_ = {PathOf("math.gml")};
  const RCase cases[] = {
      {"z = 0;\nx = 1;\n  y = 5 / z;", R"(runtime-error "line 3, column 11: Division by 0.")"},
      {"z = 0;\r\nx = 1;\r\n  y = 5 / z;", R"(runtime-error "line 3, column 11: Division by 0.")"},
      // "position " in the line itself does not count as the place.
      {"a = 1;\nb = \"at position 9: \" + nope;", R"(runtime-error "line 2, column 25: Unknown variable nope")"},
      {"x = 1;\nreturn outer(3);", R"(runtime-error "script half, line 4, column 20: Division by 0.")"},
      {"return sqrt(-1);", R"(runtime-error "line 1, column 8: Cannot apply sqrt to negative number.")"},
      {"x = 0;\n  room_goto(7);", R"(runtime-error "line 2, column 3: Unexisting room number: 7")"},
      {"return scr_goto(9);", R"(runtime-error "script scr_goto, line 8, column 3: Unexisting room number: 9")"},
      // A built-in variable's setter that refuses a value names the assignment.
      {"x = 0;\n  room_speed = 0;", R"(runtime-error "line 2, column 3: Trying to set the room speed to a value <= 0.")"},
      {"x = 0;\nroom_speed = '0';", R"(runtime-error "line 2, column 1: Trying to set the room speed to a value <= 0.")"},
      {"instance_count = 1;", R"(runtime-error "line 1, column 1: Cannot assign to the variable instance_count")"},
      {"noone.x = 1;", R"(runtime-error "line 1, column 1: Cannot assign to the variable x")"},
  };
  for (const RCase& c : cases) EXPECT_EQ(Line(c.code), c.line) << c.code;
}

// run_code reads code as build_game does: a string never closed is refused
// where it opens, in the code and in a script file, and a comment never
// closed is warned about. Code the game compiles while it runs takes such a
// string as running to the end of its code, and not a character further.
TEST_F(RunCode, ReadsUnclosedTextAsBuildGameDoes) {
  const std::string open = "The string that starts here is not closed: it runs to the end of the code.";
  const RCase cases[] = {
      {"return \"abc", "line 1, column 8: "},
      {"x = 1;\nreturn 'abc\n", "line 2, column 8: "},
      {"s = \"a\" + \"b;\r\nreturn s;", "line 1, column 11: "},
      {"s = 'it's';", "line 1, column 10: "},
  };
  for (const RCase& c : cases) EXPECT_EQ(Line(c.code), "compile-error \"" + std::string(c.line) + open + "\"") << c.code;
  EXPECT_EQ(Line("return execute_string(\"return 'abc\");"), "string \"abc\"");
  EXPECT_EQ(Line("return execute_string('return \"x' + chr(10) + 'y ');"), "string \"x\\ny \"");

  // In a script file, at the line of the file where it opens, as build_game says.
  const std::string scripts = "#define scr_ok\nreturn 1;\n#define scr_open\nx = 1;\ny = \"abc;\nz = 2;\n\n";
  Write("s.gml", scripts);
  scripts_ = {PathOf("s.gml")};
  EXPECT_EQ(Line("return 1;"), "compile-error \"script scr_open, line 5, column 5: " + open + "\"");
  Write("game/s.gml", scripts);
  Write("game/game.json", R"({"scripts": ["s.gml"], "rooms": {"rm": {}}})");
  const platform::RChildResult built = Run({BUILD_GAME_EXE, PathOf("game"), PathOf("game.exe")});
  EXPECT_EQ(built.err, "build_game: " + PathOf("game/s.gml") + ":5:5: script scr_open: " + open + "\n");

  // A comment never closed: a warning where it opens, and the code runs.
  const std::string comment = "The comment that starts here is not closed: the rest of the code is part of it.";
  Write("c.gml", "#define scr_c\nreturn 1; /* open\n");
  Write("code.txt", "x = 1;\n  /* y = 2;");
  const platform::RChildResult r = Run({RUN_CODE_EXE, PathOf("code.txt"), PathOf("c.gml")});
  EXPECT_EQ(r.out, "real 1\n");
  EXPECT_EQ(r.err, "run_code: warning: script scr_c, line 2, column 11: " + comment + "\n" +
                       "run_code: warning: line 2, column 3: " + comment + "\n");
}

// run_code opens no window: code that draws or asks about the display is
// told so in one line on standard error, once, before it runs; other code
// hears nothing of it.
TEST_F(RunCode, SaysOnceThatItHasNoDisplay) {
  const std::string line =
      "run_code: no display: run_code opens no window, so drawing shows nothing, surface_create gives -1 and "
      "display_get_width() 1024\n";
  Write("code.txt", "s = surface_create(8, 8); draw_rectangle(0, 0, 4, 4, false); return display_get_width();");
  platform::RChildResult r = Run({RUN_CODE_EXE, PathOf("code.txt")});
  EXPECT_EQ(r.out, "real 1024\n");
  EXPECT_EQ(r.err, line);
  // A call from a script counts as well.
  Write("draw.gml", "#define scr_draw\ndraw_point(1, 1);\n");
  Write("code.txt", "show_message('hi'); scr_draw(); return 1;");
  r = Run({RUN_CODE_EXE, PathOf("code.txt"), PathOf("draw.gml")});
  EXPECT_EQ(r.out, "real 1\n");
  EXPECT_EQ(r.err, line + "Vantrel: hi\n");
  Write("code.txt", "draw_thing = 1; return draw_thing;");
  r = Run({RUN_CODE_EXE, PathOf("code.txt")});
  EXPECT_EQ(r.out, "real 1\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(RunCode, ReadsTheCodeFromStandardInput) {
  Write("in.txt", "return \"from stdin\";");
  const platform::RChildResult r =
      Run({"/bin/sh", "-c", std::string("exec \"") + RUN_CODE_EXE + "\" < \"" + PathOf("in.txt") + "\""});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "string \"from stdin\"\n");
}

// Only a tool that cannot run fails: no output line, a message, status 2.
TEST_F(RunCode, ToolFailuresExitNonZeroWithAMessage) {
  Write("code.txt", "return 1;");
  Write("prose.gml", "some words\n#define s\nreturn 1;\n");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{PathOf("missing.txt")}, "cannot read"},
      {{"--seed", "minus", PathOf("code.txt")}, "--seed needs a number"},
      {{"--frobnicate", PathOf("code.txt")}, "unknown option --frobnicate"},
      {{PathOf("code.txt"), PathOf("prose.gml")}, "prose.gml: text before the first #define line"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {RUN_CODE_EXE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const platform::RChildResult r = Run(argv);
    EXPECT_EQ(r.exit_status, 2) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// Both tools answer --help with their usage on standard output and status 0.
TEST_F(RunCode, BothToolsPrintTheirUsageForHelp) {
  for (const char* tool : {RUN_CODE_EXE, BUILD_GAME_EXE}) {
    const platform::RChildResult r = Run({tool, "--help"});
    EXPECT_EQ(r.exit_status, 0) << tool << r.err;
    EXPECT_EQ(r.out.rfind("usage: ", 0), 0u) << tool << r.out;
    EXPECT_EQ(r.err, "") << tool;
  }
}

}  // namespace
}  // namespace toolstest
