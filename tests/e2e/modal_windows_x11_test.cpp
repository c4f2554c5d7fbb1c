// The program's own windows on a real X server (a private Xvfb without a
// window manager), driven by xdotool as a player would: hundreds of menus
// and standard dialogs opened and closed in a row leave the game running;
// the game window gets the keyboard back when a message box closes; the
// highscore table stays on top; a termination signal ends a game that shows
// a modal window. The games are packed behind the real runner and run as
// child processes. Each test skips when the X programs are not installed.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "core/world/room.h"
#include "platform/desktop/display_errors.h"
#include "platform/desktop/sdl_window.h"
#include "platform/events/event_pump.h"
#include "platform/events/window_event.h"
#include "platform/process/termination.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"
#include "tests/support/x11_screen.h"

// Last: Xlib's headers (through SDL's) define plain words as macros.
#include <SDL.h>
#include <SDL_syswm.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* kDisplayErrorChild = "RUNNER_DISPLAY_ERROR_CHILD";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One instance whose create event runs `create` and whose step event runs
// `step`. Escape and the close button do nothing by themselves: only the
// game's code ends it.
GameDesc GameRunning(const std::string& create, const std::string& step = "") {
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(0, 0)->actions.push_back(CodeAction(create));
  if (!step.empty()) o->GetOrAddEvent(3, 0)->actions.push_back(CodeAction(step));
  GameDesc game;
  game.settings.key_esc_end = false;
  game.settings.close_as_escape = false;
  game.objects = {{true, "obj_player", o}};
  auto room = std::make_shared<CRoom>();
  room->instance_records = {{0, 0, 0, 100001, ""}};
  game.rooms = {{true, "rm_only", room}};
  game.last_instance_id = 100001;
  return game;
}

// Shell lines that wait (up to 5 minutes) until a visible window of that exact
// name exists and leave its id in $w; the game ($pid) is ended and the
// script fails when none comes.
std::string WaitForWindow(const std::string& name) {
  return "w=; for i in $(seq 3000); do "
         "w=$(xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null | head -n 1); "
         "[ -n \"$w\" ] && break; sleep 0.1; done; "
         "[ -n \"$w\" ] || { echo 'no window " + name + "' >&2; kill $pid; wait $pid; exit 90; }\n";
}

class ModalWindowsOnX : public PackedGame {
 protected:
  void SetUp() override {
    PackedGame::SetUp();
    if (!MissingXServer().empty() || FindProgram("xdotool").empty() || FindProgram("xprop").empty())
      SKIP_FOR_WANT_OF("Xvfb, xdotool and xprop are needed for windows on a real X server");
  }
  // Runs the game on a private X server; `script` runs beside it, with the
  // game started as $pid and the game's folder as the current one.
  platform::RChildResult RunBeside(const GameDesc& game, const std::string& script,
                                   const std::vector<std::string>& env = {}) {
    // SIGINT's default given back to the game: a script's background job
    // starts with it ignored, and the game keeps what it was started with.
    launcher_ = {"/bin/sh", "-c",
                 XvfbScript("perl -e '$SIG{INT} = \"DEFAULT\"; exec @ARGV' \"$1\" & pid=$!\n" + script, dir_.string()),
                 "sh"};
    std::vector<std::string> all = {"SDL_VIDEODRIVER=x11", "VANTREL_MESSAGES="};
    all.insert(all.end(), env.begin(), env.end());
    return Run(game, all);
  }
};

// The few Xlib calls the display-error tests make, taken from the Xlib that
// SDL's X11 driver loaded.
struct XlibCalls {
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  void* (*open)(const char*) = nullptr;
  int (*destroy)(void*, unsigned long) = nullptr;
  int (*sync)(void*, int) = nullptr;
  int (*close)(void*) = nullptr;
  XlibCalls() {
    if (xlib == nullptr) return;
    open = reinterpret_cast<decltype(open)>(dlsym(xlib, "XOpenDisplay"));
    destroy = reinterpret_cast<decltype(destroy)>(dlsym(xlib, "XDestroyWindow"));
    sync = reinterpret_cast<decltype(sync)>(dlsym(xlib, "XSync"));
    close = reinterpret_cast<decltype(close)>(dlsym(xlib, "XCloseDisplay"));
  }
  ~XlibCalls() {
    if (xlib != nullptr) dlclose(xlib);
  }
  bool Loaded() const { return open && destroy && sync && close; }
  // Asks the server to destroy a window that does not exist, `times` times,
  // and waits until all the errors have come back.
  void DestroyMissingWindow(void* display, int times) const {
    for (int i = 0; i < times; ++i) destroy(display, 0x1fffff0);
    sync(display, 0);
  }
};

// A request the X server answers with an error about a window that does not
// exist (as it does for a request that names a window destroyed meanwhile)
// is logged and the program goes on.
TEST(DisplayErrors, AnErrorAboutAWindowThatIsGoneDoesNotEndTheProgram) {
  if (std::getenv(kDisplayErrorChild) == nullptr) {
    ExpectPassInsideXvfb("DisplayErrors.AnErrorAboutAWindowThatIsGoneDoesNotEndTheProgram", kDisplayErrorChild,
                         std::string(TEST_BUILD_DIR) + "/display_errors_x11");
    return;
  }
  ASSERT_TRUE(platform::WindowSystemInit()) << platform::WindowLastError();
  const XlibCalls x;
  ASSERT_TRUE(x.Loaded()) << "SDL's X11 driver loads Xlib";
  void* display = x.open(nullptr);
  ASSERT_NE(display, nullptr);
  const uint64_t before = platform::DisplayErrorsCaught();
  x.DestroyMissingWindow(display, 1);
  EXPECT_EQ(platform::DisplayErrorsCaught(), before + 1);
  x.close(display);
}

// A burst of errors: the first twenty are logged, the twentieth with a note
// that further ones are only counted; the rest are counted.
TEST(DisplayErrors, ABurstIsLoggedUpToTwentyThenOnlyCounted) {
  if (std::getenv(kDisplayErrorChild) == nullptr) {
    ExpectPassInsideXvfb("DisplayErrors.ABurstIsLoggedUpToTwentyThenOnlyCounted", kDisplayErrorChild,
                         std::string(TEST_BUILD_DIR) + "/display_errors_burst_x11");
    return;
  }
  ASSERT_TRUE(platform::WindowSystemInit()) << platform::WindowLastError();
  const XlibCalls x;
  ASSERT_TRUE(x.Loaded()) << "SDL's X11 driver loads Xlib";
  void* display = x.open(nullptr);
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(platform::DisplayErrorsCaught(), 0u) << "a fresh process";
  // Standard error goes to a file while the errors come in.
  const fs::path log = fs::path(XChildFolder()) / "stderr.txt";
  std::fflush(stderr);
  const int saved = dup(2);
  FILE* file = std::fopen(log.c_str(), "w");
  ASSERT_NE(file, nullptr);
  dup2(fileno(file), 2);
  x.DestroyMissingWindow(display, 25);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::fclose(file);
  x.close(display);
  EXPECT_EQ(platform::DisplayErrorsCaught(), 25u);
  const std::string text = ReadFile(log);
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  ASSERT_EQ(lines.size(), 20u) << text;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("display: X error ", 0), 0u) << lines[i];
    const bool noted = lines[i].find("; further X errors are counted, not logged") != std::string::npos;
    EXPECT_EQ(noted, i == 19) << lines[i];
  }
}

// Two windows: the first destroyed by the program, and its destroy notice
// read; then the second destroyed by another program. The notices are read
// against the windows still watched: one the program destroyed itself is no
// longer among them (under the address sanitizer, a freed one left there
// is read on each notice).
TEST(DestroyWatch, OnlyWindowsStillOpenAreWatched) {
  if (std::getenv(kDisplayErrorChild) == nullptr) {
    ExpectPassInsideXvfb("DestroyWatch.OnlyWindowsStillOpenAreWatched", kDisplayErrorChild,
                         std::string(TEST_BUILD_DIR) + "/destroy_watch_x11");
    return;
  }
  ASSERT_TRUE(platform::WindowSystemInit()) << platform::WindowLastError();
  const XlibCalls x;
  ASSERT_TRUE(x.Loaded()) << "SDL's X11 driver loads Xlib";
  platform::WindowHandle first = platform::WindowCreate("First", 32, 32);
  platform::WindowHandle second = platform::WindowCreate("Second", 32, 32);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const uint64_t first_id = platform::WindowNativeId(first), second_id = platform::WindowNativeId(second);
  ASSERT_NE(first_id, 0u);
  platform::WindowDestroy(first);
  // The first window's destroy notice: in SDL's queue after a round trip,
  // then taken out as every loop takes events.
  const auto notice_of = [](uint64_t window) {
    std::vector<SDL_Event> queued(256);
    const int n = SDL_PeepEvents(queued.data(), int(queued.size()), SDL_PEEKEVENT, SDL_SYSWMEVENT, SDL_SYSWMEVENT);
    for (int i = 0; i < n; ++i) {
      const XEvent& e = queued[i].syswm.msg->msg.x11.event;
      if (e.type == DestroyNotify && e.xdestroywindow.window == window) return true;
    }
    return false;
  };
  bool came = false;
  for (int i = 0; i < 6000 && !came; ++i) {
    EXPECT_FALSE(platform::WindowDestroyedFromOutsideNow(second));
    came = notice_of(first_id);
    if (!came) SDL_Delay(10);
  }
  ASSERT_TRUE(came) << "the first window's destroy notice never came";
  platform::WindowEvent e;
  while (platform::PollWindowEvent(e)) {
  }
  EXPECT_FALSE(platform::WindowDestroyedFromOutside(second));
  // Another program destroys the second.
  void* display = x.open(nullptr);
  ASSERT_NE(display, nullptr);
  x.destroy(display, second_id);
  x.sync(display, 0);
  x.close(display);
  bool gone = false;
  for (int i = 0; i < 6000 && !gone; ++i) {
    gone = platform::WindowDestroyedFromOutsideNow(second);
    if (!gone) SDL_Delay(10);
  }
  alarm(0);  // the grace a termination request starts
  EXPECT_TRUE(gone);
  EXPECT_TRUE(platform::TerminationRequested()) << "losing the game window ends the program";
  while (platform::PollWindowEvent(e)) {
  }
  platform::WindowDestroy(second);
}

// 300 of each menu and each dialog, opened by the game and closed with Escape
// by a player who keeps pressing it: the game is still running at the end,
// and no X error was even caught on the way. A suite of its own: it takes as
// long as all the others together.
using ManyModalWindowsOnX = ModalWindowsOnX;

TEST_F(ManyModalWindowsOnX, HundredsOfMenusAndDialogsOpenAndCloseWhileTheGameRuns) {
  const char* const kinds[][2] = {
      {"show_menu_pos", "show_menu_pos(100, 150, 'One|Two|Three', -5)"},
      {"show_menu", "show_menu('One|-|Two', -5)"},
      {"get_color", "get_color(c_red)"},
      {"get_open_filename", "get_open_filename('Text|*.txt', '')"},
      {"get_save_filename", "get_save_filename('Text|*.txt', 'a.txt')"},
      {"get_directory", "get_directory('')"},
      {"get_directory_alt", "get_directory_alt('Pick', '')"},
      {"show_message", "show_message('Hello')"},
      {"show_question", "show_question('Sure?')"},
      {"get_string", "get_string('Name?', 'x')"},
      {"get_integer", "get_integer('Number?', 7)"},
  };
  std::string code = "var i, f; f = file_text_open_write('progress.txt'); file_text_close(f);\n";
  for (const auto& kind : kinds) {
    code += "for (i = 0; i < 300; i += 1) " + std::string(kind[1]) + ";\n";
    code += std::string("f = file_text_open_append('progress.txt'); file_text_write_string(f, '") + kind[0] +
            " '); file_text_close(f);\n";
  }
  code += "game_end();";
  // Escape, 40 at a time, until the game has ended.
  std::string keys;
  for (int i = 0; i < 40; ++i) keys += " Escape";
  const std::string script =
      "xdotool mousemove 0 0 2> /dev/null\n"
      "while ! [ -e ended ]; do xdotool key --delay 4" + keys + " 2> /dev/null; done &\n"
      "keys=$!\n"
      "wait $pid; status=$?\n"
      "touch ended; wait $keys\n"
      "exit $status\n";
  // 3,300 windows take about a minute on a quiet machine; as one of fifty
  // copies on eight cores, about twenty times as long.
  run_timeout_ms_ = 2400000;
  const auto start = std::chrono::steady_clock::now();
  const platform::RChildResult r = RunBeside(GameRunning(code), script, {"VANTREL_MAX_STEPS=100000"});
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  std::string all;
  for (const auto& kind : kinds) all += std::string(kind[0]) + " ";
  EXPECT_EQ(ReadFile(dir_ / "progress.txt"), all) << r.err;
  EXPECT_EQ(r.err.find("X error"), std::string::npos) << r.err;
  RecordProperty("seconds", std::to_string(seconds));
}

// On a display without a window manager a closed message box leaves the
// keyboard with nobody: the game window must take it back by itself.
TEST_F(ModalWindowsOnX, KeysReachTheGameAfterAMessageBoxCloses) {
  const GameDesc game = GameRunning(
      "message_caption(true, 'Box'); show_message('Hello');",
      "if keyboard_check_pressed(ord('K')) { var f; f = file_text_open_write('got_key.txt'); "
      "file_text_close(f); game_end(); }");
  const std::string script =
      "xdotool mousemove 0 0 2> /dev/null\n" + WaitForWindow("Box") +
      "sleep 0.3; xdotool key Return\n"  // to the box, which took the keyboard when it opened
      "sleep 0.5\n"
      "for i in $(seq 1500); do [ -e got_key.txt ] && break; xdotool key k; sleep 0.2; done\n"
      "[ -e got_key.txt ] || kill $pid\n"
      "wait $pid\n";
  const platform::RChildResult r = RunBeside(game, script, {"VANTREL_MAX_STEPS=3000"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "got_key.txt")) << "the game never saw K\n" << r.err;
}

TEST_F(ModalWindowsOnX, TheHighscoreTableStaysOnTop) {
  const std::string script = WaitForWindow("Top Ten Players") +
                             "xprop -id \"$w\" _NET_WM_STATE\n"
                             "xdotool windowfocus --sync \"$w\" key Escape\n"
                             "wait $pid\n";
  const platform::RChildResult r = RunBeside(GameRunning("highscore_show(100); game_end();"), script);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.out.find("_NET_WM_STATE_ABOVE"), std::string::npos) << r.out << r.err;
}

// SIGTERM or Ctrl-C (SIGINT) while the game waits in a modal window: the
// window closes and the game ends through its ordinary exit (status 0, its
// temporary folder removed), not by the end forced after the grace (the
// signal's status). The game is started in the background of a script,
// with SIGINT's default given back, as Ctrl-C reaches a foreground game.
TEST_F(ModalWindowsOnX, ATerminationSignalEndsAGameThatShowsAModalWindow) {
  struct Case {
    const char* what;
    const char* code;
    const char* signal;
  } const cases[] = {
      {"message box", "show_message('Waiting');", "TERM"},
      {"splash in the game window",
       "f = file_text_open_write('splash.txt'); file_text_write_string(f, 'Splash'); file_text_close(f);"
       "splash_set_main(1); splash_show_text('splash.txt', 0);", "TERM"},
      {"splash window",
       "f = file_text_open_write('splash.txt'); file_text_write_string(f, 'Splash'); file_text_close(f);"
       "splash_set_main(0); splash_show_text('splash.txt', 0);", "TERM"},
      {"message box, Ctrl-C", "show_message('Waiting');", "INT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "shown.txt");
    const std::string code = std::string("var f; f = file_text_open_write('shown.txt'); file_text_close(f);") +
                             c.code + "f = file_text_open_write('after.txt'); file_text_close(f);";
    // The game counts as running until it is a zombie; one still running
    // after five minutes is hung and killed.
    const std::string script =
        "running() { s=$(ps -o stat= -p $pid 2> /dev/null); [ -n \"$s\" ] && [ \"${s#Z}\" = \"$s\" ]; }\n"
        "for i in $(seq 3000); do [ -e shown.txt ] && break; sleep 0.1; done\n"
        "sleep 1\n"
        "start=$(date +%s%N); kill -" + std::string(c.signal) + " $pid\n"
        "for i in $(seq 6000); do running || break; sleep 0.05; done\n"
        "end=$(date +%s%N)\n"
        "running && { echo 'still running' >&2; kill -KILL $pid; }\n"
        "wait $pid; status=$?\n"
        "echo \"ended $(( (end - start) / 1000000 )) ms after the signal\"\n"
        "exit $status\n";
    // The leak check is other tests' business: on a busy machine it would
    // only make the exit slower.
    const platform::RChildResult r =
        RunBeside(GameRunning(code), script, {"VANTREL_MAX_STEPS=3000", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_TRUE(TempLeftovers().empty()) << "the ordinary exit removes the temporary folder";
  }
}

}  // namespace
