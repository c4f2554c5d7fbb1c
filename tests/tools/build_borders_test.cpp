// What build_game takes in at its borders: the constants as the game's start
// defines them, the text of game.json and the script files in the game's
// code page, event numbers, number arguments, pictures and MIDI files, and
// the runner it packs behind. A mistake is refused with its place; what
// passes reaches the game as the author meant it.
#include "graphics/bitmap.h"
#include "graphics/png.h"
#include "tests/tools/tool_runs.h"

namespace toolstest {
namespace {

const std::string kBom = "\xEF\xBB\xBF";

// A MIDI file whose header chunk says how long it is and whose track holds
// the bytes given.
std::string Midi(const std::string& header_length, const std::string& track_length, const std::string& track) {
  return "MThd" + header_length + std::string("\x00\x00\x00\x01\x00\x60", 6) + "MTrk" + track_length + track;
}

class BuildBorders : public ToolRun {
 protected:
  platform::RChildResult Build(const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {BUILD_GAME_EXE};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(PathOf("game"));
    argv.push_back(PathOf("game.exe"));
    return Run(argv);
  }
  std::string Refusal(const std::string& problem) const {
    return "build_game: " + PathOf("game/game.json") + ": " + problem + "\n";
  }
};

TEST_F(BuildBorders, EachMistakeIsRefusedWithItsPlace) {
  Write("game/polish.gml", "#define scr_a\nreturn 'Łódź';\n");
  Write("game/latin1.gml", "#define scr_b\nreturn '\xE9t\xE9';\n");
  TBitmap32 wide(17000, 1);
  ASSERT_TRUE(SavePNGFile(wide, PathOf("game/wide.png")));
  const std::string end_of_track("\x00\xFF\x2F\x00", 4);
  Write("game/long_header.mid", Midi(std::string("\x00\x00\x10\x00", 4), std::string("\x00\x00\x00\x04", 4),
                                     end_of_track));
  Write("game/long_track.mid", Midi(std::string("\x00\x00\x00\x06", 4), std::string("\x00\x00\x10\x00", 4),
                                    end_of_track));
  const std::string not_in_code_page =
      "\" is not in the game's code page, Windows-1252 (its letters are those of Western European languages)";
  const std::string midi = "\" is a damaged MIDI file: its header chunk, a track chunk or a track's events run past "
                           "the end of the file or do not read as MIDI";
  const std::string other_numbers = "other events are numbered 0 to 25, 30, 40 to 47, 50 to 57";
  const std::string mouse_numbers =
      "mouse events are numbered 0 to 13, 16 to 19, 21 to 28, 31 to 34, 36 to 43, 50 to 58, 60, 61";
  const struct {
    std::string sections;  // game.json's sections besides its room
    std::string problem;   // what follows the file in the message
  } cases[] = {
      {R"("constants": {"MAX_HP": "LIMIT * 2", "LIMIT": "10"})",
       "constants.MAX_HP: line 1, column 1: Unknown variable LIMIT (LIMIT is defined after MAX_HP; a constant sees "
       "only those before it)"},
      {R"("constants": {"LIMIT": "10 +"})",
       "constants.LIMIT: line 1, column 4: Unexpected symbol in expression. (the end of the code)"},
      {R"("constants": {"2fast": "1"})",
       "constants.2fast: not a valid name for a constant (a letter or _, then letters, digits and _)"},
      {R"("constants": {"HALF": "1 / 0"})", "constants.HALF: line 1, column 5: Division by 0."},
      {R"("constants": {"NAME": "'Bob"})",
       "constants.NAME: line 1, column 1: The string that starts here is not closed: it runs to the end of the code."},
      {R"("objects": {"o": {"events": {"create": ["s = 'Tōkyō';"]}}})",
       "objects.o.events.create[1]: line 1, column 7: the character \"ō" + not_in_code_page},
      {R"("objects": {"o": {"events": {"create": ["a = 1;\n  s = '€ ✓';"]}}})",
       "objects.o.events.create[1]: line 2, column 10: the character \"✓" + not_in_code_page},
      {R"("objects": {"bōat": {}})", "objects.bōat: line 1, column 2: the character \"ō" + not_in_code_page},
      {R"("scripts": ["polish.gml"])",
       "scripts[1]: \"polish.gml\": line 2, column 9: the character \"Ł" + not_in_code_page},
      {R"("scripts": ["latin1.gml"])",
       "scripts[1]: \"latin1.gml\": line 2, column 9: the bytes there are no UTF-8 text (save the file as UTF-8)"},
      {R"("objects": {"o": {"events": {"other:27": []}}})",
       "objects.o.events.other:27: event number 27 names no other event; " + other_numbers},
      {R"("objects": {"o": {"events": {"other:35": []}}})",
       "objects.o.events.other:35: event number 35 names no other event; " + other_numbers},
      {R"("objects": {"o": {"events": {"mouse:14": []}}})",
       "objects.o.events.mouse:14: event number 14 names no mouse event; " + mouse_numbers},
      {R"("objects": {"o": {"events": {"mouse:45": []}}})",
       "objects.o.events.mouse:45: event number 45 names no mouse event; " + mouse_numbers},
      {R"("objects": {"o": {"events": {"create": [{"action": "action_set_alarm", "args": ["thirty", 0]}]}}})",
       "objects.o.events.create[1].args: argument 1 (steps) of action_set_alarm: \"thirty\" is no variable, "
       "constant or resource of the game; a number is written in digits, such as 30, or as code that gives one, "
       "such as a variable the game sets or room_speed * 2"},
      {R"("sprites": {"spr": {"file": "wide.png"}})",
       "sprites.spr.file: file \"wide.png\" is 17000 x 1 pixels; an image may be at most 16384 pixels wide and "
       "high, and have at most 67108864 pixels"},
      {R"("sounds": {"snd": {"file": "long_header.mid"}})", "sounds.snd.file: file \"long_header.mid" + midi},
      {R"("sounds": {"snd": {"file": "long_track.mid"}})", "sounds.snd.file: file \"long_track.mid" + midi},
  };
  for (const auto& c : cases) {
    Write("game/game.json", "{" + c.sections + R"(, "rooms": {"rm": {}}})");
    const platform::RChildResult r = Build();
    EXPECT_EQ(r.exit_status, 1) << c.sections;
    EXPECT_EQ(r.err, Refusal(c.problem)) << c.sections;
    EXPECT_FALSE(Exists("game.exe")) << c.sections;
  }
}

// Only a runner this project builds takes a game: not a text file, another
// program, or a game already packed, whose own game would load instead.
TEST_F(BuildBorders, OnlyTheRunnerTakesAGame) {
  Write("game/game.json", R"({"rooms": {"rm": {}}})");
  ASSERT_EQ(Build({"--runner", RUNNER_EXE}).exit_status, 0);
  std::filesystem::rename(PathOf("game.exe"), PathOf("packed.exe"));
  Write("notes.txt", "echo this would run as a script\n");
  const struct {
    std::string runner;
    std::string what;
  } cases[] = {
      {PathOf("notes.txt"), " is not a runner: it is no program (a runner is the \"runner\" this project builds)"},
      {BUILD_GAME_EXE, " is not a runner: it is a program, but not the \"runner\" this project builds"},
      {PathOf("packed.exe"), " is a packed game, not a runner: give the runner it was packed behind"},
  };
  for (const auto& c : cases) {
    const platform::RChildResult r = Build({"--runner", c.runner});
    EXPECT_EQ(r.exit_status, 1) << c.runner;
    EXPECT_EQ(r.err, "build_game: " + c.runner + c.what + "\n");
    EXPECT_FALSE(Exists("game.exe")) << c.runner;
  }
}

// What the checks let through reaches the game as meant: constants defined
// in order, each from those before it; text in game.json, in the constants
// and in a script file saved with a byte-order mark as one byte a
// character, drawn as the one glyph of a font that reaches it; the events
// the runner fires without naming them (the global mouse press and
// release) and a number argument that is a variable.
TEST_F(BuildBorders, TextAndConstantsReachTheGameAsWritten) {
  Write("game/scripts.gml", kBom + "#define scr_e\nreturn 'é';\n");
  Write("game/game.json", R"({"scripts": ["scripts.gml"],
  "constants": {"LIMIT": 10, "MAX_HP": "LIMIT * 2", "WORD": "'Café'"},
  "fonts": {"fnt_wide": {"first": 32, "last": 255}},
  "objects": {"o": {"events": {
    "create": ["steps = 2;", {"action": "action_set_alarm", "args": ["steps", 0]},
      "show_message(string(string_length('Café')) + ' ' + string(ord(string_char_at('Café', 4))) + ' ' + string(ord(string_char_at(WORD, 4))) + ' ' + string(ord(scr_e())) + ' ' + string(ord('€')) + ' ' + string(MAX_HP));"],
    "draw": ["draw_set_font(fnt_wide); draw_text(0, 0, 'Café'); shown = string_width(chr(233)) > 0 && string_width('é') == string_width(chr(233));"],
    "alarm:0": ["show_message(string(shown)); game_end();"],
    "mouse:12": [], "mouse:13": [], "other:30": []}}},
  "rooms": {"rm": {"instances": [{"object": "o"}]}}})");
  const platform::RChildResult built = Build();
  ASSERT_EQ(built.exit_status, 0) << built.err;
  const platform::RChildResult r = Run({PathOf("game.exe")}, {"VANTREL_MAX_STEPS=50"}, 60000);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "game: 4 233 233 233 128 20\ngame: 1\n");
}

// A byte-order mark before run_code's code and before its script files is
// skipped, as build_game skips it.
TEST_F(BuildBorders, RunCodeSkipsAByteOrderMark) {
  Write("code.txt", kBom + "return scr_five();");
  Write("five.gml", kBom + "#define scr_five\nreturn 5;\n");
  const platform::RChildResult r = Run({RUN_CODE_EXE, PathOf("code.txt"), PathOf("five.gml")});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "real 5\n");
}

}  // namespace
}  // namespace toolstest
