// The connection to the display lost while a game runs on a real X server,
// a private Xvfb: the server killed, or the game's connection dropped by it
// (`xdotool windowkill`, an XKillClient). Nothing can be shown any more and
// the ordinary exit cannot run: the game says so in one line, leaves the
// file it was writing whole, removes its temporary folder and ends with a
// status other than 0. The games are packed behind the real runner and run
// as child processes; the test skips when the X programs are not installed.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"
#include "tests/support/x11_screen.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A game whose window is captioned "Target". It opens log.txt for writing
// at its start and writes a line "step" every step; at step 5 it writes
// running.txt and runs `at_five` (which may open a box that waits).
GameDesc GameWritingALog(const std::string& at_five) {
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(0, 0)->actions.push_back(CodeAction("steps = 0; log = file_text_open_write('log.txt');"));
  o->GetOrAddEvent(3, 0)->actions.push_back(CodeAction(
      "file_text_write_string(log, 'step'); file_text_writeln(log); steps += 1;"
      "if (steps == 5) { var f; f = file_text_open_write('running.txt'); file_text_close(f); " + at_five + " }"));
  return GameInTargetWindow(o, "obj_writer");
}

class LostDisplay : public PackedGame {
 protected:
  void SetUp() override {
    PackedGame::SetUp();
    if (!MissingXServer().empty() || FindProgram("xdotool").empty())
      SKIP_FOR_WANT_OF("Xvfb and xdotool are needed for a window on a real X server");
  }
};

// Before the guard handled a lost connection, Xlib ended the game with its
// own message ("X connection to :N broken", "XIO: fatal IO error"), the
// temporary folder left behind every time.
TEST_F(LostDisplay, EndsTheGameWithOneLineItsFilesWholeAndNoTemporaryFolder) {
  struct Case {
    const char* what;
    const char* at_five;
    // Shell lines that take the display away once the game runs ($pid) and
    // shows its window ($w); $xvfb is the server.
    const char* cut;
  } const cases[] = {
      {"server killed while the game runs", "", "kill $xvfb"},
      {"server killed while a message box shows", "show_message('Waiting');",
       "for i in $(seq 3000); do xdotool search --onlyvisible --name '^Box$' > /dev/null 2>&1 && break; "
       "sleep 0.1; done; kill $xvfb"},
      {"the game's connection dropped", "", "xdotool windowkill \"$w\""},
  };
  run_timeout_ms_ = 900000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* file : {"log.txt", "running.txt"}) fs::remove(dir_ / file);
    const std::string script =
        "\"$1\" & pid=$!\n"
        "running() { s=$(ps -o stat= -p $pid 2> /dev/null); [ -n \"$s\" ] && [ \"${s#Z}\" = \"$s\" ]; }\n"
        "w=; for i in $(seq 3000); do "
        "w=$(xdotool search --onlyvisible --name '^Target$' 2> /dev/null | head -n 1); "
        "[ -n \"$w\" ] && [ -e running.txt ] && break; sleep 0.1; done\n"
        "[ -n \"$w\" ] || { echo 'no game window' >&2; kill -KILL $pid; wait $pid; exit 90; }\n" +
        std::string(c.cut) +
        "\n"
        "for i in $(seq 3000); do running || break; sleep 0.1; done\n"
        "running && { echo 'still running 5 minutes after the display was lost' >&2; kill -KILL $pid; }\n"
        "wait $pid\n";
    launcher_ = {"/bin/sh", "-c", XvfbScript(script, dir_.string()), "sh"};
    const platform::RChildResult r =
        Run(GameWritingALog(std::string("message_caption(true, 'Box'); ") + c.at_five),
            {"SDL_VIDEODRIVER=x11", "VANTREL_MESSAGES=", "VANTREL_MAX_STEPS=1000000", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("display: the connection to the display :"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" was lost; the game ends\n"), std::string::npos) << r.err;
    EXPECT_TRUE(TempLeftovers().empty()) << "the temporary folder is removed";
    // The log is in place, whole lines only, at least the four whole steps
    // before the display went (the fifth may be the one cut short, a box
    // open in it).
    const std::string log = ReadFile(dir_ / "log.txt");
    EXPECT_GE(log.size(), 4 * std::string("step\r\n").size()) << log;
    std::string whole;
    for (size_t i = 0; i < log.size() / 6; ++i) whole += "step\r\n";
    EXPECT_EQ(log, whole);
  }
}

}  // namespace
