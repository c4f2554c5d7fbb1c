// An end forced on a packed game run as a child process: the grace after a
// request spent (a Game End event that never ends), or the request made a
// second time while the exit runs. The program says in one line why it was
// ended, puts the file the game was writing in place, removes the included
// files marked for removal and its temporary folder, and ends by the signal.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "core/world/room.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One instance that opens out.txt for writing, writes to it and leaves it
// open, says it is ready (ready.txt), then runs `after` in its create event;
// its Game End event runs `at_end`. Two included files are unpacked at start:
// one into the temporary folder, one beside the game, removed at the end.
GameDesc GameWritingThen(const std::string& after, const std::string& at_end) {
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(0, 0)->actions.push_back(
      CodeAction("var f; f = file_text_open_write('ready.txt'); file_text_close(f);"
                 "out = file_text_open_write('out.txt'); file_text_write_string(out, 'kept');" +
                 after));
  if (!at_end.empty()) o->GetOrAddEvent(7, 3)->actions.push_back(CodeAction(at_end));
  GameDesc game;
  game.objects = {{true, "obj_writer", o}};
  auto room = std::make_shared<CRoom>();
  room->instance_records = {{0, 0, 0, 100001, ""}};
  game.rooms = {{true, "rm_only", room}};
  game.last_instance_id = 100001;
  game.included_files = {MakeIncludedFile("unpacked.bin", "in the temporary folder", 1),
                         MakeIncludedFile("music.mid", "removed at the end", 2, /*remove_at_end=*/true)};
  return game;
}

// Starts the game, waits until it is ready, sends `signals` (a shell
// command list using $pid), and waits for it; one still running after five
// minutes is hung and killed. The script's status is the game's.
std::vector<std::string> Launcher(const std::string& signals) {
  return {"/bin/sh", "-c",
          "\"$1\" & pid=$!\n"
          "for i in $(seq 3000); do [ -e ready.txt ] && break; sleep 0.1; done\n" +
              signals +
              "\n"
              "for i in $(seq 3000); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done\n"
              "kill -0 $pid 2> /dev/null && { echo 'still running' >&2; kill -KILL $pid; }\n"
              "wait $pid\n",
          "sh"};
}

// Waits until the game has taken the first SIGTERM (it is no longer pending
// for the process): two signals of one kind sent before the first is taken
// are one signal, so on a busy machine "0 s apart" could otherwise be a
// single request.
constexpr const char* kFirstRequestTaken =
    "for i in $(seq 30000); do\n"
    "  p=$(awk '/^ShdPnd/{print $2}' /proc/$pid/status 2> /dev/null)\n"
    "  [ -z \"$p\" ] || [ $((0x$p & 0x4000)) -eq 0 ] && break\n"
    "  sleep 0.01\n"
    "done\n";

class ForcedEnd : public PackedGame {
 protected:
  // What every forced end leaves, whatever forced it.
  void ExpectLeftAsTheExitWould(const platform::RChildResult& r) {
    EXPECT_EQ(r.exit_status, 128 + 15) << "ended by SIGTERM\n" << r.err;
    EXPECT_EQ(ReadText(dir_ / "out.txt"), "kept") << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "music.mid"));
    EXPECT_TRUE(TempLeftovers().empty()) << "the forced end removes the temporary folder";
  }
};

// A second SIGTERM while the first one's exit runs ends the game at once,
// by the second request's path (its own line), however soon it follows;
// the grace would end it too, but with another line.
TEST_F(ForcedEnd, ASecondRequestEndsTheGameAtOnceAndLeavesNoTemporaryFolder) {
  for (const char* apart : {"0", "0.05", "0.2"}) {
    SCOPED_TRACE(std::string("seconds apart: ") + apart);
    fs::remove(dir_ / "ready.txt");
    fs::remove(dir_ / "out.txt");
    launcher_ = Launcher(std::string("kill -TERM $pid\n") + kFirstRequestTaken + "sleep " + apart + "; kill -TERM $pid");
    const platform::RChildResult r =
        Run(GameWritingThen("while (true) {}", ""), {"VANTREL_MAX_STEPS=", "ASAN_OPTIONS=detect_leaks=0"});
    ExpectLeftAsTheExitWould(r);
    EXPECT_NE(r.err.find("game: asked a second time to end; the game was ended by force\n"), std::string::npos)
        << r.err;
  }
}

// A Game End event that never ends: once the grace (made short here) is
// spent, the end is forced, and the line says so.
TEST_F(ForcedEnd, AnExitThatOutlastsTheGraceIsForcedAndLeavesNoTemporaryFolder) {
  launcher_ = Launcher("kill -TERM $pid");
  const platform::RChildResult r = Run(GameWritingThen("", "while (true) {}"),
                                       {"VANTREL_MAX_STEPS=", "VANTREL_GRACE_MS=500", "ASAN_OPTIONS=detect_leaks=0"});
  ExpectLeftAsTheExitWould(r);
  EXPECT_NE(r.err.find("game: the game did not end within 0.5 seconds of being asked to; it was ended by force\n"),
            std::string::npos)
      << r.err;
}

}  // namespace
