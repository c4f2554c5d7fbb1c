// build_game end to end: description folders made into packed games, which
// are then run headless as the player would run them.
#include <nlohmann/json.hpp>

#include "graphics/bitmap.h"
#include "graphics/png.h"
#include "tests/tools/tool_runs.h"

namespace toolstest {
namespace {

// Writes v as four bytes, lowest first, each char keeping only the low 8 bits of its shifted
// value: 100 gives the bytes 100, 0, 0, 0. Le16 below does the same with two bytes.
std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string Le16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }

// A mono 8-bit PCM wave of a few samples.
std::string WaveFile() {
  // The 64 sample bytes are counted twice below, once in the RIFF size and once in the data
  // chunk's size.
  const std::string samples(64, char(0x80));
  // The RIFF size counts everything after its own first eight bytes: "WAVE" (4), the fmt chunk
  // header and its 16-byte body (24) and the data chunk header (8) make the 36, plus the samples.
  // With 64 samples it is 100.
  return "RIFF" + Le32(uint32_t(36 + samples.size())) + "WAVE" + "fmt " + Le32(16) + Le16(1) + Le16(1) +
         Le32(22050) + Le32(22050) + Le16(1) + Le16(8) + "data" + Le32(uint32_t(samples.size())) + samples;
}

// A MIDI file of one track that only ends.
std::string MidiFile() {
  // char(track.size()) keeps only the low byte, so this length field is right only for tracks of
  // at most 255 bytes, as this 4-byte track is.
  const std::string track = std::string("\x00\xFF\x2F\x00", 4);
  // The explicit length 14 is needed because the literal holds zero bytes, which would end a plain
  // C string early.
  return std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14) + "MTrk" +
         std::string{0, 0, 0, char(track.size())} + track;
}

// A 24-bit BMP of one colour (0xRRGGBB), rows from the bottom.
std::string BmpFile(int32_t width, int32_t height, uint32_t rgb) {
  // Each row is padded up to a multiple of 4 bytes. Width 4 gives 12 + 3 = 15, masked down to 12.
  // Width 5 gives 18, masked down to 16.
  const uint32_t row = uint32_t(width * 3 + 3) & ~3u;
  std::string pixels;
  for (int32_t y = 0; y < height; ++y) {
    std::string line;
    // The lowest byte of rgb goes first, so 0x0000FF writes FF, 00, 00, giving the bytes in blue,
    // green, red order.
    for (int32_t x = 0; x < width; ++x) line += std::string{char(rgb), char(rgb >> 8), char(rgb >> 16)};
    // resize fills the rest of the row with zeros up to the padded length.
    line.resize(row, '\0');
    pixels += line;
  }
  // 54 is the 14-byte file header plus the 40-byte info header written here, so the pixels start
  // right after them. For the 4 x 5 box, rows of 12 bytes give 60 pixel bytes and a 114-byte file.
  return "BM" + Le32(54 + uint32_t(pixels.size())) + Le32(0) + Le32(54) + Le32(40) + Le32(uint32_t(width)) +
         Le32(uint32_t(height)) + Le16(1) + Le16(24) + Le32(0) + Le32(uint32_t(pixels.size())) + Le32(2835) +
         Le32(2835) + Le32(0) + Le32(0) + pixels;
}

// A 1 x 1 GIF.
std::string GifFile() {
  // The length 42 is passed explicitly because the literal contains zero bytes that would
  // otherwise end it early.
  return std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00"
                     "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                     42);
}

// The fixture for build_game runs. Inputs are written under dir_ and named by full path through
// PathOf. The built game is written and run at a PathOf path as well.
class BuildGame : public ToolRun {
 protected:
  // A PNG of one colour with the given alpha (0xAARRGGBB).
  void WritePng(const std::string& name, int32_t width, int32_t height, uint32_t argb) {
    // SavePNGFile gets a path whose folders may not exist yet, as "game/strip.png" does before
    // anything else has been written into game.
    std::filesystem::create_directories((dir_ / name).parent_path());
    TBitmap32 b(width, height);
    // Fills all width * height pixels with one value, so a 16 x 6 strip sets 96 pixels.
    for (int32_t i = 0; i < width * height; ++i) b.Pixels()[i] = argb;
    // An ASSERT inside a void helper returns only from the helper, so the calling test carries on
    // after a failed save.
    ASSERT_TRUE(SavePNGFile(b, PathOf(name)));
  }
  // The folder and the output are both passed as full paths. The output defaults to game.exe,
  // which BuildAndPlay runs afterwards.
  platform::RChildResult Build(const std::string& folder, const std::string& output = "game.exe") {
    return Run({BUILD_GAME_EXE, PathOf(folder), PathOf(output)});
  }
  // Builds the folder "game" and plays the result until it ends by itself.
  platform::RChildResult BuildAndPlay() {
    const platform::RChildResult built = Build("game");
    // EXPECT, not ASSERT: a failed build is reported with its stderr, yet the game below is still
    // run and its result returned, so the caller's own checks fail too.
    EXPECT_EQ(built.exit_status, 0) << built.err;
    // The game is started with no extra environment entries, so it has to end itself, for example
    // through game_end.
    return Run({PathOf("game.exe")}, {}, 60000);
  }
};

// A game that uses every kind of record checks on itself that each arrived;
// a check that fails reads a variable named for it, which the error log
// then shows. The game ends itself once every check ran. (The extension's
// script function is only compiled against: calls into extension functions
// are not part of the engine yet.)
TEST_F(BuildGame, GameOfEveryRecordKindLoadsAndRuns) {
  // A 16 x 6 strip at half alpha. With "frames": 2 the create event expects frames 8 wide and 6
  // high, and xorigin 4 to come back as sprite_xoffset.
  WritePng("game/strip.png", 16, 6, 0x80FF0000);
  // The room's background and its tile both use this image. The create event expects
  // background_width[0] to be 16 and the tile cut from it to be 8 wide.
  WritePng("game/tile.png", 16, 16, 0xFF00FF00);
  // box.bmp serves both as a sprite and as the loading image in settings.
  Write("game/box.bmp", BmpFile(4, 5, 0x0000FF));
  Write("game/dot.gif", GifFile());
  Write("game/beep.wav", WaveFile());
  Write("game/tune.mid", MidiFile());
  // Only "OggS" and zeros: the sound is marked not to preload, and only snd_wav is ever played.
  Write("game/song.ogg", "OggS" + std::string(60, '\0'));
  // Checked in the create event as scr_add(2, 3) == 5.
  Write("game/scripts.gml", "#define scr_add\nreturn argument0 + argument1;\n");
  Write("game/ext.gml", "#define ext_double\nreturn argument0 * 2;\n");
  // Packed as an included file, exported under the name exported.txt and read back after the run.
  Write("game/notes.txt", "carried along\n");
  // K_NAME's value is code, so its text needs its own quotes inside the JSON string.
  // action_set_alarm with [2, 1] sets alarm 1 to 2 steps, which runs obj_parent's inherited
  // alarm:1 event. With ["3 + 2", 0] it sets alarm 0 to 5 steps. The alarm-0 checks therefore run
  // after the parent event, the step trigger on global.ready and the timeline's moment 1 have had
  // their chance; the last of those checks ends the game.
  Write("game/game.json", R"({
  "game_id": 777,
  "settings": {"window_color": "#102030", "show_errors": false, "write_error_log": true,
               "loading_image": "box.bmp", "show_progress_bar": false},
  "extensions": [{"name": "pkg", "files": [{"file": "ext.gml", "constants": {"EXT_K": 7}}]}],
  "triggers": {"trg_ready": {"condition": "return global.ready == 1;", "moment": "step"}},
  "constants": {"K_TEN": 10, "K_NAME": "\"ten\""},
  "sounds": {
    "snd_wav": {"file": "beep.wav"},
    "snd_mid": {"file": "tune.mid", "volume": 0.5},
    "snd_ogg": {"file": "song.ogg", "preload": false}
  },
  "sprites": {
    "spr_strip": {"file": "strip.png", "frames": 2, "xorigin": 4, "mask": {"shape": "rectangle"}},
    "spr_gif": {"file": "dot.gif"},
    "spr_bmp": {"file": "box.bmp"}
  },
  "backgrounds": {"bg_tile": {"file": "tile.png"}},
  "paths": {"pth_line": {"points": [[0, 0], [100, 0, 50]], "closed": false}},
  "scripts": ["scripts.gml"],
  "fonts": {"fnt_small": {"face": "DejaVu Sans", "size": 9, "bold": true}},
  "timelines": {"tl_mark": {"1": ["global.moment = 1;"]}},
  "objects": {
    "obj_parent": {"events": {"alarm:1": ["global.inherited = 1;"]}},
    "obj_check": {
      "parent": "obj_parent",
      "sprite": "spr_strip",
      "events": {
        "create": [
          "global.ready = 0; global.moment = 0; global.inherited = 0; global.triggered = 0;",
          "if (sprite_width != 8 || sprite_height != 6 || image_number != 2 || sprite_xoffset != 4) failed_sprite_strip += 1;",
          "if (scr_add(2, 3) != 5 || K_TEN != 10 || K_NAME != \"ten\") failed_scripts_or_constants += 1;",
          "if (EXT_K != 7) failed_extension_constant += 1; if (false) ext_double(4);",
          "if (room_width != 320 || room_height != 240 || room_caption != \"Checks\") failed_room += 1;",
          "if (!view_enabled || view_wview[0] != 160 || !view_visible[0]) failed_views += 1;",
          "if (background_index[0] != bg_tile || background_width[0] != 16) failed_background += 1;",
          "if (!tile_exists(10000001) || tile_get_width(10000001) != 8) failed_tile += 1;",
          "timeline_index = tl_mark; timeline_running = true;",
          "path_start(pth_line, 1, 0, true); if (path_index != pth_line) failed_path += 1;",
          "sound_play(snd_wav); draw_set_font(fnt_small);",
          {"action": "action_set_alarm", "args": [2, 1]},
          {"action": "action_set_alarm", "args": ["3 + 2", 0]},
          {"variable": "global.ready", "value": "1"}
        ],
        "trigger:trg_ready": ["global.triggered = 1;"],
        "alarm:0": [
          "if (global.created != 1) failed_instance_creation_code += 1;",
          "if (global.room_code != 1) failed_room_creation_code += 1;",
          "if (global.moment != 1) failed_time_line += 1;",
          "if (global.inherited != 1) failed_parent_event += 1;",
          "if (global.triggered != 1) failed_trigger += 1;",
          {"action": "game_end"}
        ]
      }
    }
  },
  "rooms": {
    "rm_checks": {
      "caption": "Checks", "width": 320, "height": 240, "speed": 60, "color": "#404040",
      "creation_code": "global.room_code = 1;",
      "backgrounds": [{"background": "bg_tile"}],
      "views_enabled": true,
      "views": [{"wview": 160, "hview": 120, "wport": 320, "hport": 240}],
      "instances": [{"object": "obj_check", "x": 10, "y": 20, "code": "global.created = 1;"}],
      "tiles": [{"background": "bg_tile", "x": 0, "y": 0, "width": 8, "height": 8}]
    }
  },
  "room_order": ["rm_checks"],
  "included_files": [{"file": "notes.txt", "name": "exported.txt", "export": "game", "remove_at_end": false}],
  "game_information": {"caption": "About", "text": "A game of checks.", "color": "#FFFFFF"}
})");
  // The build must succeed and the game must end itself with status 0.
  const platform::RChildResult r = BuildAndPlay();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // An empty log means no failed_* variable was read, so every check in the create and alarm-0
  // events passed.
  EXPECT_EQ(Read("game_errors.log"), "");
  // The included file reached the game's folder under its new name with its content unchanged.
  EXPECT_EQ(Read("exported.txt"), "carried along\n");
}

#ifdef EXTERNAL_SHAPES_LIBRARY
// A package carrying a shared library and another file builds, and the game
// calls into the library.
TEST_F(BuildGame, PackagesWithALibraryAndOtherFilesBuildAndPlay) {
  // copy_file does not create folders, so the game folder is made first.
  std::filesystem::create_directories(dir_ / "game");
  // The test library is packed as shapes.so. The script name times_ten is bound to its export
  // "f11", taking one real and returning a real.
  std::filesystem::copy_file(EXTERNAL_SHAPES_LIBRARY, dir_ / "game" / "shapes.so");
  Write("game/readme.txt", "notes");
  // readme.txt travels in the same package with no functions. The object's only check is that
  // times_ten(4) gives 40 before it ends the game.
  Write("game/game.json", R"({
  "extensions": [{"name": "pkg", "files": [
    {"file": "shapes.so", "functions": [{"name": "times_ten", "external": "f11", "convention": "cdecl",
                                         "args": ["real"], "result": "real"}]},
    {"file": "readme.txt"}]}],
  "objects": {"obj_end": {"events": {"create": ["if (times_ten(4) != 40) failed_library_call += 1; game_end();"]}}},
  "rooms": {"rm": {"instances": [{"object": "obj_end"}]}},
  "settings": {"show_errors": false, "write_error_log": true}
})");
  const platform::RChildResult r = BuildAndPlay();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // An empty log means the library call returned 40 and failed_library_call was never read.
  EXPECT_EQ(Read("game_errors.log"), "");
}
#endif

TEST_F(BuildGame, MinimalDescriptionIsAFewLines) {
  // Only an object and a room, with no settings. Both the build and the game must succeed, and the
  // game must print nothing to stderr.
  Write("game/game.json", R"({
  "objects": {"obj_end": {"events": {"create": ["game_end();"]}}},
  "rooms": {"rm": {"instances": [{"object": "obj_end"}]}}
})");
  const platform::RChildResult r = BuildAndPlay();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// Event numbers may be given by name: key constants or a letter for key
// events, the event constants without "ev_" for the others.
TEST_F(BuildGame, EventNumbersByName) {
  // game_start sets global.order before the end step reads it. "start end" on stderr therefore
  // shows that both named events ran, in that order. The vk_space, A, 7 and left_press events are
  // empty and only have to be accepted.
  Write("game/game.json", R"({
  "objects": {"obj": {"events": {
    "other:game_start": ["global.order = \"start\";"],
    "step:end": ["show_debug_message(global.order + \" end\"); game_end();"],
    "keypress:vk_space": [], "keyboard:A": [], "keyrelease:7": [], "mouse:left_press": []}}},
  "rooms": {"rm": {"instances": [{"object": "obj"}]}}
})");
  const platform::RChildResult r = BuildAndPlay();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.err.find("start end"), std::string::npos) << r.err;
}

TEST_F(BuildGame, DemoFolderBuildsAndPlays) {
  // The demo folder is found two levels above TEST_DATA_DIR, and the output is named demo.
  const platform::RChildResult built =
      Run({BUILD_GAME_EXE, std::string(TEST_DATA_DIR) + "/../../tools/demo", PathOf("demo")});
  ASSERT_EQ(built.exit_status, 0) << built.err;
  // VANTREL_MAX_STEPS=30 is passed in the environment, where BuildAndPlay passes none. The run
  // must end with status 0 and an empty stderr.
  const platform::RChildResult r = Run({PathOf("demo")}, {"VANTREL_MAX_STEPS=30"}, 60000);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// Each bad description gets one message naming the file and the field, and
// no output file (nor a partial one) is left.
// Code that does not compile is refused at build time, every error on a
// line of its own with its place, line and column; nothing is written.
TEST_F(BuildGame, CodeThatDoesNotCompileIsListedAndNothingWritten) {
  Write("game/s.gml", "#define scr_ok\nreturn 1;\n#define scr_bad\nvar a;\na = ;\n");
  // Faults sit in a script, in two create actions, in the step event and in the room's creation
  // code. Action numbers count from 1. The alarm argument "3 +" ends early and is reported at
  // column 3, its '+'.
  Write("game/game.json", R"({
  "scripts": ["s.gml"],
  "objects": {"obj": {"events": {"create": ["x = 1;\ny = nosuchfn(2);", {"action": "action_set_alarm", "args": ["3 +", 0]}],
                                 "step": ["z = ;"]}}},
  "rooms": {"rm": {"creation_code": "a = 1;\nb = ;", "instances": [{"object": "obj", "code": "scr_ok();"}]}}
})");
  const platform::RChildResult r = Build("game");
  // Any compile error gives exit status 1, and no output file is left.
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_FALSE(Exists("game.exe"));
  // Full equality: every error is reported, one line each with the build_game prefix, in the order
  // scripts, object events, room code.
  EXPECT_EQ(r.err,
            "build_game: " + PathOf("game/s.gml") +
                ":5:5: script scr_bad: Unexpected symbol in expression. (the symbol \";\")\n"
                "build_game: object obj, Create Event, action 1: line 2, column 5: Unknown function or script: "
                "nosuchfn\n"
                "build_game: object obj, Create Event, action 2, argument 1: line 1, column 3: Unexpected symbol in "
                "expression. (the end of the code)\n"
                "build_game: object obj, Step Event, action 1: line 1, column 5: Unexpected symbol in expression. "
                "(the symbol \";\")\n"
                "build_game: room rm, creation code: line 2, column 5: Unexpected symbol in expression. (the symbol "
                "\";\")\n");
}

// Columns count the characters of the line, never its line end: a name at
// the start of a line is at column 1 whether the file's lines end in LF or
// CR LF.
TEST_F(BuildGame, ColumnsCountTheLineWithoutItsLineEnd) {
  // Runs once with LF line ends and once with CR LF; end holds a copy of each literal.
  for (const std::string end : {"\n", "\r\n"}) {
    Write("game/scripts.gml", "#define scr_a" + end + "return 1;" + end + "#define scr_b" + end + "var a;" + end +
                                  "a = 1;" + end + "b = 2;" + end + "nosuch(1);" + end);
    Write("game/game.json", R"({"scripts": ["scripts.gml"],
  "objects": {"obj": {"events": {"create": ["x = 1;)" + (end == "\n" ? std::string("\\n") : "\\r\\n") +
                                R"(  y = nosuch(2);"]}}},
  "rooms": {"rm": {"instances": [{"object": "obj"}]}}})");
    const platform::RChildResult r = Build("game");
    // Both line-end styles must give the same two lines. A failure message carries end.size(), 1
    // or 2, to tell the runs apart.
    EXPECT_EQ(r.err,
              "build_game: " + PathOf("game/scripts.gml") + ":7:1: script scr_b: Unknown function or script: nosuch\n"
              "build_game: object obj, Create Event, action 1: line 2, column 7: Unknown function or script: nosuch\n")
        << int(end.size());
  }
}

// Action calls are checked against what the function takes, resource
// arguments against the resources, and event names against the names the
// event has; each refusal is one line naming the place and what is accepted.
TEST_F(BuildGame, ActionArgumentsAndEventNamesAreChecked) {
  // head opens the root, objects, o and "events". Each case supplies the events object, and the
  // "}}}" added below closes o, objects and the root. spr gives resource arguments a sprite to
  // find, and rm meets the one-room need.
  const std::string head = R"({"sprites": {"spr": {}}, "rooms": {"rm": {}}, "objects": {"o": {"events": )";
  // Each case pairs its events JSON with the exact message expected after the file's path.
  const struct {
    const char* events;
    const char* line;
  } cases[] = {
      {R"({"create": [{"action": "action_set_life", "args": [3, 1]}]})",
       "objects.o.events.create[1].args: action_set_life takes 1 argument (value), got 2"},
      {R"({"create": ["x = 1;", {"action": "action_move_to", "args": [5]}]})",
       "objects.o.events.create[2].args: action_move_to takes 2 arguments (x, y), got 1"},
      {R"({"create": [{"action": "action_end_game", "args": [1]}]})",
       "objects.o.events.create[1].args: action_end_game takes 0 arguments, got 1"},
      {R"({"create": [{"action": "game_end", "args": [1]}]})",
       "objects.o.events.create[1].args: game_end takes 0 arguments, got 1"},
      {R"({"step": [{"action": "action_create_object", "args": ["obj_nothing", 0, 0]}]})",
       "objects.o.events.step[1].args: argument 1 (object) of action_create_object: no object named \"obj_nothing\""},
      {R"({"draw": [{"action": "action_draw_sprite", "args": ["o", 0, 0, -1]}]})",
       "objects.o.events.draw[1].args: argument 1 (sprite) of action_draw_sprite is a sprite, but \"o\" names an "
       "object"},
      {R"({"create": [{"action": "action_move_to", "args": ["left", 0], "kinds": [1, 0]}]})",
       "objects.o.events.create[1].kinds: argument 1 (x) of action_move_to is a number, but kind 1 passes \"left\" "
       "as a text"},
      {R"({"create": [{"action": "action_set_sprite", "args": ["spr", 1], "kinds": [2, 0]}]})",
       "objects.o.events.create[1].kinds: argument 1 (sprite) of action_set_sprite is a number, but kind 2 passes "
       "\"spr\" as a text"},
      {R"({"create": [{"action": "action_message", "args": ["hi"], "kinds": [16]}]})",
       "objects.o.events.create[1].kinds: argument kinds are 0 (an expression), 1 (a text as it stands), 2 (an "
       "expression when it starts with a quote, else a text), up to 15 (as 1; the others as 0)"},
      {R"({"other:outside_room": []})",
       "objects.o.events.other:outside_room: event number \"outside_room\" is no number and no event name; the other "
       "event's names are outside, boundary, game_start, game_end, room_start, room_end, no_more_lives, "
       "animation_end, end_of_path, no_more_health, user0, user1, user2, user3, user4, user5, user6, user7, user8, "
       "user9, user10, user11, user12, user13, user14, user15, close_button"},
      {R"({"mouse:left_click": []})",
       "objects.o.events.mouse:left_click: event number \"left_click\" is no number and no event name; the mouse "
       "event's names are the language's mouse event constants without their ev_, such as left_button, left_press, "
       "mouse_enter, global_left_press, joystick1_left, mouse_wheel_up (the README's game.json reference gives their "
       "numbers)"},
      {R"({"step:middle": []})",
       "objects.o.events.step:middle: event number \"middle\" is no number and no event name; the step event's "
       "names are normal, begin, end"},
      {R"({"keypress:left": []})",
       "objects.o.events.keypress:left: event number \"left\" is no number and no event name; a key event takes a "
       "key code, a key constant such as vk_left, or one letter or digit"},
      // The table decides which actions are questions.
      {R"({"step": [{"action": "action_if_empty", "args": [0, 0, 0], "question": false}]})",
       "objects.o.events.step[1].question: action_if_empty is a question (marked so in the actions reference): "
       "leave \"question\" out; the table decides"},
      {R"({"step": [{"action": "action_move_to", "args": [0, 0], "question": true}]})",
       "objects.o.events.step[1].question: action_move_to is no question (the actions reference marks questions): "
       "leave \"question\" out; the table decides"},
      // A text written without its quotes compiles to names the game lacks.
      {R"({"create": [{"action": "action_message", "args": ["Welcome to the game"]}]})",
       "objects.o.events.create[1].args: argument 1 (message) of action_message: \"Welcome\" is no variable, "
       "constant or resource of the game; a text is written in quotes inside the JSON string "
       "(\"\\\"Welcome to the game\\\"\"), or passed as it stands with kind 1 (\"kinds\")"},
      {R"({"create": [{"action": "show_message", "args": ["Hello"]}]})",
       "objects.o.events.create[1].args: argument 1 of show_message: \"Hello\" is no variable, constant or resource "
       "of the game; a text is written in quotes inside the JSON string (\"\\\"Hello\\\"\"), or passed as it stands "
       "with kind 1 (\"kinds\")"},
      {R"j({"draw": [{"action": "action_draw_text", "args": ["\"Lives: \" + string(lifes)", 0, 0]}]})j",
       "objects.o.events.draw[1].args: argument 1 (text) of action_draw_text: \"lifes\" is no variable, constant or "
       "resource of the game; a text is written in quotes inside the JSON string, or passed as it stands with kind "
       "1 (\"kinds\")"},
      {R"({"alarm:first": []})",
       "objects.o.events.alarm:first: event number \"first\" is no number and no event name; an alarm event takes "
       "a number"},
  };
  // Every case must exit with 1, print exactly one line and leave no game.exe.
  for (const auto& c : cases) {
    Write("game/game.json", head + c.events + "}}}");
    const platform::RChildResult r = Build("game");
    EXPECT_EQ(r.exit_status, 1) << c.events;
    // Full equality: the refusal is a single line prefixed with build_game and the path of
    // game.json.
    EXPECT_EQ(r.err, "build_game: " + PathOf("game/game.json") + ": " + c.line + "\n") << c.events;
    EXPECT_FALSE(Exists("game.exe")) << c.events;
  }
  // What the checks let through: names of constants and variables in a
  // resource argument, texts of text arguments in either form.
  Write("game/game.json", head + R"({"create": [
    {"action": "action_set_sprite", "args": ["sprite_index", 1]},
    {"action": "action_create_object", "args": ["noone", 0, 0]},
    {"action": "action_message", "args": ["\"quoted\""]},
    {"action": "show_message", "args": ["greeting"]},
    {"action": "draw_set_color", "args": ["#0000FF"]},
    {"action": "action_message", "args": ["as it stands"], "kinds": [1]},
    {"action": "action_draw_text", "args": ["left", 0, 0], "kinds": [2, 0, 0]},
    {"variable": "greeting", "value": "\"hi\""},
    {"action": "action_message", "args": ["greeting"]},
    {"action": "action_draw_text", "args": ["\"Score: \" + string(score) + other_text", 0, 0]},
    {"action": "action_if_variable", "args": ["lives", "sprite_width", 0]},
    {"action": "action_color", "args": ["#0000FF"]},
    {"action": "action_color", "args": ["c_red"]},
    {"action": "action_if_empty", "args": [0, 0, 0], "question": true},
    {"action": "action_move_to", "args": [0, 0], "question": false}],
    "step": ["other_text = variable_local_get('greeting');"]}}}})");
  // This raw string closes its own four braces, so nothing is appended. sprite_index, noone,
  // "#RRGGBB" colours and c_red are accepted. Bare names such as greeting and other_text count
  // because the same object assigns them. A "question" flag that agrees with the table is also
  // allowed.
  const platform::RChildResult ok = Build("game");
  EXPECT_EQ(ok.exit_status, 0) << ok.err;
}

// Actions written as the reference says play as it says: a question without
// the flag is a condition (the player stops at the wall instead of walking
// through it), and a colour given as "#RRGGBB" reaches the game as its
// number.
TEST_F(BuildGame, ActionsWrittenAsTheReferenceSaysPlayAsItSays) {
  // One white 16 x 16 image serves both the player, starting at x 32, and the solid wall at x 96.
  WritePng("game/block.png", 16, 16, 0xFFFFFFFF);
  // The question action guards the move, so the player steps 4 to the right only while the spot 4
  // ahead is free. From 32 it reaches 80. The next spot, 84, would span to 100 and overlap the
  // wall at 96, so it stops there, well before alarm 0 fires at step 40.
  Write("game/game.json", R"({
  "sprites": {"spr_block": {"file": "block.png"}},
  "objects": {
    "obj_wall": {"sprite": "spr_block", "solid": true},
    "obj_player": {"sprite": "spr_block", "events": {
      "create": [{"action": "action_set_alarm", "args": [40, 0]},
                 {"action": "action_color", "args": ["#0000FF"]}],
      "step": [{"action": "action_if_empty", "args": [4, 0, 0], "relative": true},
               {"action": "action_move_to", "args": [4, 0], "relative": true}],
      "alarm:0": ["show_debug_message('x ' + string(x) + ', colour ' + string(draw_get_color())); game_end();"]}}
  },
  "rooms": {"rm": {"instances": [{"object": "obj_player", "x": 32, "y": 32}, {"object": "obj_wall", "x": 96, "y": 32}]}}
})");
  const platform::RChildResult r = BuildAndPlay();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // 16711680 is 0xFF0000. "#0000FF", written as RRGGBB, reaches the game with its blue byte
  // highest and red lowest.
  EXPECT_EQ(r.err, "x 80, colour 16711680\n");
}

// The README's action-only game builds as it stands and plays as it says:
// with the right arrow held, the player walks up to the wall and stops.
TEST_F(BuildGame, TheReadmesActionOnlyGameStopsAtTheWall) {
  // README.md is found two levels above TEST_DATA_DIR.
  std::ifstream in(std::string(TEST_DATA_DIR) + "/../../README.md", std::ios::binary);
  std::string line, example;
  bool in_section = false;
  while (std::getline(in, line)) {
    // Every "### " heading resets in_section, so only lines under that one heading, up to the next
    // heading, are gathered.
    if (line.rfind("### ", 0) == 0) in_section = line == "### An action-only game";
    // Only lines indented by four spaces count, and the indent is removed before they are added.
    if (in_section && line.rfind("    ", 0) == 0) example += line.substr(4) + "\n";
  }
  ASSERT_FALSE(example.empty()) << "README.md has no example under \"### An action-only game\"";
  // ordered_json keeps the README's key order when it is dumped below. parse throws if the
  // gathered example is not valid JSON.
  nlohmann::ordered_json game = nlohmann::ordered_json::parse(example);
  auto& events = game["objects"]["obj_player"]["events"];
  // operator[] creates the event entries if they are missing. The right key is held from game
  // start, and x is reported after 60 steps.
  events["other:game_start"] = {"keyboard_key_press(vk_right); alarm[0] = 60;"};
  events["alarm:0"] = {"show_debug_message('x ' + string(x)); game_end();"};
  WritePng("game/player.png", 16, 16, 0xFF00FF00);
  WritePng("game/wall.png", 16, 16, 0xFF808080);
  Write("game/game.json", game.dump(2));
  const platform::RChildResult r = BuildAndPlay();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // Only the "x 144" line comes from the alarm added above. The test needs both lines, in this
  // order, and nothing else.
  EXPECT_EQ(r.err, "game: Arrow keys move, walls stop you.\nx 144\n");
}

// The output's folder must exist; build_game names it when it does not.
TEST_F(BuildGame, AMissingOutputFolderIsNamed) {
  // The smallest description accepted: one room.
  Write("game/game.json", R"({"rooms": {"rm": {}}})");
  // The output is placed under three folders that do not exist.
  const platform::RChildResult r = Build("game", "no/such/folder/game.exe");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "build_game: the output's folder " + PathOf("no/such/folder") + " does not exist\n");
  // build_game creates none of the missing folders.
  EXPECT_FALSE(Exists("no"));
}

// Numbers in exponent form reach the game as the values they are, in action
// arguments and constants alike (a check that fails reads a variable named
// for it, which the error log then shows).
TEST_F(BuildGame, NumbersInExponentFormReachTheGameAsWritten) {
  // Each argument is compared with its plain-digit form. Fractions are multiplied back to 1
  // instead: 1e-7 times 10000000 must give exactly 1.
  Write("game/checks.gml",
        "#define scr_check\n"
        "if (argument0 != 1000000000000000) failed_1e15 += 1;\n"
        "if (argument1 != 10000000000000000) failed_1e16 += 1;\n"
        "if (argument2 * 10000000 != 1) failed_1e_minus_7 += 1;\n"
        "if (argument3 * 10000 != 1) failed_0_0001 += 1;\n"
        "if (argument4 != 250000000000000000000) failed_2_5e20 += 1;\n"
        "if (K_BIG != 10000000000000000 || K_SMALL * 10000000 != 1) failed_constants += 1;\n"
        "game_end();\n");
  // The constants and the action arguments are JSON numbers in exponent form. The action calls
  // scr_check directly with five arguments.
  Write("game/game.json", R"({
  "scripts": ["checks.gml"],
  "constants": {"K_BIG": 1e16, "K_SMALL": 1e-7},
  "objects": {"obj": {"events": {"create": [{"action": "scr_check", "args": [1e15, 1e16, 1e-7, 0.0001, 2.5e20]}]}}},
  "rooms": {"rm": {"instances": [{"object": "obj"}]}},
  "settings": {"show_errors": false, "write_error_log": true}
})");
  const platform::RChildResult r = BuildAndPlay();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // An empty log means no failed_* variable was read, so every value arrived unchanged.
  EXPECT_EQ(Read("game_errors.log"), "");
}

// Code given with LF line ends is packed with CR LF, so the error window's
// line and caret are right.
TEST_F(BuildGame, CodeIsPackedWithCrLfLineEnds) {
  // The JSON escapes put a bare LF inside the first GML string and a CR LF inside the second. Both
  // lengths must be 4 (a, CR, LF, b), so LF is widened and CR LF is not doubled. game_end follows
  // a lone CR and must still run for the game to end.
  Write("game/game.json", R"({
  "objects": {"obj": {"events": {"create": ["if (string_length('a\nb') != 4) failed_lf += 1;\r\nif (string_length('a\r\nb') != 4) failed_crlf += 1;\rgame_end();"]}}},
  "rooms": {"rm": {"instances": [{"object": "obj"}]}},
  "settings": {"show_errors": false, "write_error_log": true}
})");
  const platform::RChildResult r = BuildAndPlay();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(Read("game_errors.log"), "");
}

TEST_F(BuildGame, BadDescriptionsNameTheFieldAndWriteNothing) {
  // ok.png is a valid 4 x 4 image for cases that need a real file. junk.png and noise.wav have
  // fitting names but wrong contents.
  WritePng("game/ok.png", 4, 4, 0xFFFFFFFF);
  Write("game/junk.png", "this is text, not a picture");
  Write("game/noise.wav", "RIFX but not a wave");
  // Each case pairs its JSON with a part of the message it must produce.
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"sprites": {"spr": {"file": "ok.png", "xorign": 3}}})", "sprites.spr.xorign: unknown field"},
      {R"({"colour": 1})", "colour: unknown field"},
      {R"({"sprites": {"spr": {"file": "gone.png"}}})", "sprites.spr.file: file \"gone.png\" not found"},
      {R"({"rooms": {"rm": {"width": "wide"}}})", "rooms.rm.width: expected an integer, got a string"},
      {R"({"settings": {"vsync": 1}})", "settings.vsync: expected true or false, got an integer"},
      {R"({"sprites": {"spr": {"file": "junk.png"}}})",
       "sprites.spr.file: file \"junk.png\" is not a PNG, GIF, JPEG or BMP image"},
      {R"({"sounds": {"snd": {"file": "noise.wav"}}})", "sounds.snd.file: file \"noise.wav\" is not a WAV, MIDI or OGG"},
      {R"({"objects": {"o": {"parent": "nobody"}}})", "objects.o.parent: no object named \"nobody\""},
      {R"({"objects": {"o": {"events": {"create": [{"action": "no_such_action"}]}}}})",
       "objects.o.events.create[1].action: no built-in function, script or extension function named"},
      {R"({"objects": {"o": {"events": {"hover": []}}}})", "objects.o.events.hover: unknown event type"},
      {R"({"objects": {"o": {"events": {"other:vk_left": []}}}})",
       "event number \"vk_left\" is no number and no event name"},
      {R"({"objects": {"o": {"events": {"keyboard:room_end": []}}}})",
       "event number \"room_end\" is no number and no event name"},
      {R"({"rooms": {"rm": {"instances": [{"x": 1}]}}})", "rooms.rm.instances[1].object: an instance needs its object"},
      {R"({"objects": {"a": {"parent": "b"}, "b": {"parent": "a"}}})", "objects.a.parent: the parent chain leads back"},
      {R"({"sprites": [1, 2]})", "sprites: expected an object of named entries, got an array"},
      {"{\"sprites\": ", "game.json: not valid JSON"},
      {R"({"objects": {"o": {}}})", "rooms: a game needs at least one room"},
      {R"({"sprites": {"thing": {"file": "ok.png"}}, "objects": {"thing": {}}, "rooms": {"rm": {}}})",
       "objects.thing: the name is already used by a sprite"},
      {R"({"sprites": {"spr": {"file": "../ball.png"}}, "rooms": {"rm": {}}})",
       "sprites.spr.file: file \"../ball.png\" lies outside the game folder"},
      {R"({"sprites": {"spr": {"file": "/etc/passwd"}}, "rooms": {"rm": {}}})",
       "sprites.spr.file: file \"/etc/passwd\" lies outside the game folder"},
  };
  // Several cases also lack a room, so other lines may appear. Each case only has to fail, name
  // game.json and contain its message.
  for (const auto& c : cases) {
    Write("game/game.json", c.json);
    const platform::RChildResult r = Build("game");
    EXPECT_NE(r.exit_status, 0) << c.json;
    EXPECT_NE(r.err.find(PathOf("game/game.json") + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.json << "\n" << r.err;
    EXPECT_FALSE(Exists("game.exe")) << c.json;
    // The temporary .part output must be gone as well as the final file.
    EXPECT_FALSE(Exists("game.exe.part")) << c.json;
  }
  // A folder without a description says so.
  const platform::RChildResult r = Build("nowhere");
  EXPECT_NE(r.exit_status, 0);
  EXPECT_NE(r.err.find("nowhere is not a folder"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace toolstest
