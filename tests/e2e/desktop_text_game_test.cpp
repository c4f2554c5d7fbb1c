// A packed game's Windows-1252 text at every border with the desktop, run
// headless: the names of the files it writes and lists, its folders, its
// environment and arguments, a program's arguments, its caption and the
// clipboard read back, its messages and debug lines on standard error in
// UTF-8; and on a real X server its window's name and the letters typed.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "core/world/room.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"
#include "tests/support/x11_screen.h"

namespace {

namespace fs = std::filesystem;

// Each line the game writes: what it did and what it saw. Strings here are
// the game's bytes: \xE9 is é, \xC9 É, \xEF ï, \x80 €, \x9C œ.
constexpr const char* kCreate =
    "var f, s, n, list;\n"
    "f = file_text_open_write('caf\xE9.txt'); file_text_write_string(f, 'cr\xE8me'); file_text_close(f);\n"
    "f = file_text_open_read('CAF\xC9.TXT'); s = file_text_read_string(f); file_text_close(f);\n"
    "show_debug_message('read ' + s);\n"
    "list = ''; n = file_find_first('*.txt', 0);\n"
    "while (n != '') { list += '[' + n + ']'; n = file_find_next(); }\n"
    "file_find_close();\n"
    "show_debug_message('found ' + list);\n"
    "show_debug_message('reached ' + string(file_exists('na\xEFve.txt')) + string(file_exists('lat\xE9.txt'))"
    " + string(file_exists('\xE6\x97\xA5.txt')));\n"
    "show_debug_message('folders ' + string(string_pos('Soci\xE9t\xE9', working_directory) > 0)"
    " + string(string_pos('t\xE9mp', temp_directory) > 0) + string(directory_exists(temp_directory)));\n"
    "show_debug_message('environment ' + string(environment_get_variable('TEXT_BORDER') == '\xE9t\xE9'));\n"
    "show_debug_message('parameter ' + string(parameter_string(1) == '\xE9t\xE9'));\n"
    "execute_program('/usr/bin/touch', 'arg_\xE9.txt', true);\n"
    "execute_shell('http://example.invalid/caf\xE9', '');\n"
    "splash_show_web('http://example.invalid/\xE9t\xE9', 0);\n"
    "window_set_caption('\xC9t\xE9 \x80');\n"
    "show_debug_message('caption ' + string(window_get_caption() == '\xC9t\xE9 \x80'));\n"
    "clipboard_set_text('\x9Cuvre');\n"
    "show_debug_message('clipboard ' + string(clipboard_get_text() == '\x9Cuvre'));\n"
    "show_message('Caf\xE9 \x80');\n"
    "game_end();\n";

GameDesc TextGame() {
  GameDesc game;
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(0, 0)->actions.push_back(CodeAction(kCreate));
  game.objects = {{true, "obj_text", o}};
  auto room = std::make_shared<CRoom>();
  room->instance_records = {{0, 0, 0, 100001, ""}};
  game.rooms = {{true, "rm_only", room}};
  game.last_instance_id = 100001;
  return game;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using DesktopTextGame = PackedGame;

// Names on disk are UTF-8; one in an older single-byte encoding and one
// with a character the code page lacks are still listed and reached by the
// bytes the game is given.
TEST_F(DesktopTextGame, NamesFoldersCaptionClipboardAndMessagesCrossInUtf8) {
  start_folder_ = dir_ / "Soci\xC3\xA9t\xC3\xA9";
  fs::create_directories(start_folder_);
  for (const char* name : {"na\xC3\xAFve.txt", "lat\xE9.txt", "\xE6\x97\xA5.txt"}) std::ofstream(start_folder_ / name);
  const fs::path temp = dir_ / "t\xC3\xA9mp";
  fs::create_directories(temp);

  // The desktop's opener, in the game's PATH, keeps the addresses it is
  // given, a line each.
  const fs::path opener = dir_ / "bin" / "xdg-open";
  fs::create_directories(opener.parent_path());
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.addresses\"\n";
  fs::permissions(opener, fs::perms::owner_all);
  const char* path = getenv("PATH");
  launcher_ = {"/bin/sh", "-c", "exec \"$1\" '\xC3\xA9t\xC3\xA9'", "sh"};  // the game's one argument
  const platform::RChildResult r =
      Run(TextGame(), {"TMPDIR=" + temp.string(), "TEXT_BORDER=\xC3\xA9t\xC3\xA9",
                       "PATH=" + opener.parent_path().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(fs::exists(start_folder_ / "arg_\xC3\xA9.txt")) << "a program's argument in UTF-8";
  // The openers run on after the game: both lines are waited for.
  const fs::path addresses = dir_ / "bin" / "xdg-open.addresses";
  const auto opened_lines = [&] {
    const std::string text = ReadFile(addresses);
    return std::count(text.begin(), text.end(), '\n');
  };
  for (int i = 0; i < 6000 && opened_lines() < 2; ++i) usleep(10000);
  const std::string opened = ReadFile(addresses);
  EXPECT_NE(opened.find("http://example.invalid/caf\xC3\xA9\n"), std::string::npos) << opened;
  EXPECT_NE(opened.find("http://example.invalid/\xC3\xA9t\xC3\xA9\n"), std::string::npos) << opened;

  std::ifstream written(start_folder_ / "caf\xC3\xA9.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "cr\xE8me") << "contents stay the game's bytes";
  EXPECT_FALSE(fs::exists(start_folder_ / "caf\xE9.txt"));
  // Standard error is UTF-8; a name the code page lacks shows as its bytes
  // in the code page would.
  const char* lines[] = {
      "read cr\xC3\xA8me\n",
      "found [caf\xC3\xA9.txt][lat\xC3\xA9.txt][na\xC3\xAFve.txt][\xC3\xA6\xE2\x80\x94\xC2\xA5.txt]\n",
      "reached 111\n",
      "folders 111\n",
      "environment 1\n",
      "parameter 1\n",
      "caption 1\n",
      "clipboard 1\n",
      "game: Caf\xC3\xA9 \xE2\x82\xAC\n",
  };
  for (const char* line : lines) EXPECT_TRUE(ShowedMessage(r, line));
}

// A game in a window captioned "Café €" that logs what is typed to
// keys.txt and ends once stop.txt exists.
GameDesc CaptionedTypist() {
  GameDesc game;
  game.settings.key_esc_end = false;
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(3, 0)->actions.push_back(CodeAction(
      "if (keyboard_string != '') { var f; f = file_text_open_append('keys.txt'); "
      "file_text_write_string(f, keyboard_string); file_text_close(f); keyboard_string = ''; } "
      "if (file_exists('stop.txt')) game_end();"));
  game.objects = {{true, "obj_typist", o}};
  auto room = std::make_shared<CRoom>();
  room->caption = "Caf\xE9 \x80";
  room->instance_records = {{0, 0, 0, 100001, ""}};
  game.rooms = {{true, "rm_only", room}};
  game.last_instance_id = 100001;
  return game;
}

// On a real X server: the window's name (_NET_WM_NAME, as xdotool reads it)
// is the caption in UTF-8, and letters typed on the X keyboard reach
// keyboard_string as their Windows-1252 bytes.
TEST_F(DesktopTextGame, TheXServerSeesTheCaptionInUtf8AndTypedLettersReachTheGame) {
  if (!MissingXServer().empty() || FindProgram("xdotool").empty())
    SKIP_FOR_WANT_OF("Xvfb and xdotool are needed for a window on a real X server");
  const std::string script =
      "\"$1\" & pid=$!\n"
      "w=; for i in $(seq 3000); do "
      "w=$(xdotool search --onlyvisible --name '^Caf' 2> /dev/null | head -n 1); "
      "[ -n \"$w\" ] && break; sleep 0.1; done\n"
      "[ -n \"$w\" ] || { echo 'no game window' >&2; kill -KILL $pid; wait $pid; exit 90; }\n"
      "xdotool getwindowname \"$w\" > name.txt\n"
      "xdotool mousemove 0 0 windowfocus --sync \"$w\" 2> /dev/null\n"
      "for i in $(seq 3000); do [ -e keys.txt ] && break; xdotool key minus; sleep 0.1; done\n"
      "[ -e keys.txt ] || { echo 'the game saw no key' >&2; kill -KILL $pid; wait $pid; exit 91; }\n"
      // xdotool types a letter the keymap lacks on a key it maps for the
      // moment, and a client that reads the key before it learns of the new
      // mapping sees no letter: each letter is typed again until the game
      // has it (its byte is in keys.txt).
      "send() { for t in $(seq 10); do xdotool type --delay 100 \"$1.\"; for i in $(seq 50); do "
      "LC_ALL=C grep -q \"$2\" keys.txt && return; sleep 0.1; done; done; }\n"
      "send '\xC3\xA9' \"$(printf '\\351')\"\n"
      "send '\xC3\x9F' \"$(printf '\\337')\"\n"
      ": > stop.txt; wait $pid\n";
  launcher_ = {"/bin/sh", "-c", XvfbScript(script, dir_.string(), "640x480x24", "-r"), "sh"};
  run_timeout_ms_ = 900000;
  const platform::RChildResult r = Run(CaptionedTypist(), {"SDL_VIDEODRIVER=x11", "VANTREL_MESSAGES=",
                                                           "VANTREL_MAX_STEPS=100000000", "ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(dir_ / "name.txt"), "Caf\xC3\xA9 \xE2\x82\xAC\n");
  // Only é, ß (each as its one byte) and the points, with both letters there.
  const std::string typed = ReadFile(dir_ / "keys.txt");
  EXPECT_EQ(typed.find_first_not_of("-.\xE9\xDF"), std::string::npos) << typed;
  EXPECT_NE(typed.find('\xE9'), std::string::npos) << typed;
  EXPECT_NE(typed.find('\xDF'), std::string::npos) << typed;
}

}  // namespace
