// A packed game saving in every step, run as a child process and ended from
// outside in the middle of its writes: by SIGTERM twice (a forced end), or
// by SIGKILL followed by a new start of a game. Its binary saves, its INI
// settings and its log then stand as at the end of one whole step: a save
// whole (old or new, never torn), every setting of one step, the log's
// lines whole; nothing of the writers is left beside them.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSaveBytes = 200000;
constexpr int kSettings = 30;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// In each step n: save.bin opened, rewritten with 200,000 bytes of n and
// closed; kept.bin (open all along) rewritten the same way; 30 INI settings
// set to n; a line "step n" appended to log.txt (open all along). Once its
// second step is done it says it is ready (ready.txt).
GameDesc GameSavingEveryStep() {
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(0, 0)->actions.push_back(CodeAction(
      "n = 0; kept = file_bin_open('kept.bin', 2); log = file_text_open_append('log.txt');"
      "ini_open('settings.ini');"));
  o->GetOrAddEvent(3, 0)->actions.push_back(CodeAction(
      "var f, i; n += 1;"
      "if (n == 3) { f = file_text_open_write('ready.txt'); file_text_close(f); }"
      "f = file_bin_open('save.bin', 1); file_bin_rewrite(f);"
      "for (i = 0; i < " + std::to_string(kSaveBytes) + "; i += 1) file_bin_write_byte(f, n);"
      "file_bin_close(f);"
      "file_bin_rewrite(kept);"
      "for (i = 0; i < " + std::to_string(kSaveBytes) + "; i += 1) file_bin_write_byte(kept, n);"
      "for (i = 0; i < " + std::to_string(kSettings) + "; i += 1) ini_write_real('s', 'k' + string(i), n);"
      "file_text_write_string(log, 'step ' + string(n)); file_text_writeln(log);"));
  return GameInTargetWindow(o, "obj_saver");
}

// A game that does nothing: a start after a kill.
GameDesc GameStartingOnly() {
  auto o = std::make_shared<CObject>();
  return GameInTargetWindow(o, "obj_idle");
}

// Starts the game through a small waiter that says on standard error how it
// ended, waits until the game is ready, sends `signals` (a shell command
// list using $pid), and waits for it; one still running after five minutes
// is hung and killed. As in the forced-end tests of the start-up suite.
std::vector<std::string> Launcher(const std::string& signals) {
  return {"/bin/sh", "-c",
          "perl -e '$p = fork; if (!$p) { exec @ARGV; exit 127 }\n"
          "  open(my $f, \">\", \"game.pid\"); print $f $p; close $f; waitpid($p, 0); my $s = $?;\n"
          "  print STDERR ($s & 127 ? \"ended by signal \" . ($s & 127) : \"exited \" . ($s >> 8)), \"\\n\";\n"
          "  exit($s & 127 ? 128 + ($s & 127) : $s >> 8)' \"$1\" & waiter=$!\n"
          "for i in $(seq 3000); do [ -s game.pid ] && [ -e ready.txt ] && break; sleep 0.1; done\n"
          "pid=$(cat game.pid)\n" +
              signals +
              "\n"
              "for i in $(seq 3000); do kill -0 $waiter 2> /dev/null || break; sleep 0.1; done\n"
              "kill -0 $waiter 2> /dev/null && { echo 'still running' >&2; kill -KILL $pid; }\n"
              "wait $waiter\n",
          "sh"};
}

// Waits until the game has taken the signal it was sent (two signals of one
// kind pending at once are one).
std::string RequestTaken(int sig) {
  return "for i in $(seq 30000); do\n"
         "  p=$(awk '/^ShdPnd/{print $2}' /proc/$pid/status 2> /dev/null)\n"
         "  [ -z \"$p\" ] || [ $((0x$p & " + std::to_string(1u << (sig - 1)) + ")) -eq 0 ] && break\n"
         "  sleep 0.01\n"
         "done\n";
}

// The step a save holds whole, or a failure that says how it is torn.
::testing::AssertionResult WholeSave(const fs::path& path, int& step) {
  const std::string bytes = ReadText(path);
  if (bytes.size() != size_t(kSaveBytes))
    return ::testing::AssertionFailure() << path.filename() << " holds " << bytes.size() << " bytes";
  step = static_cast<unsigned char>(bytes[0]);
  if (step == 0 || bytes.find_first_not_of(bytes[0]) != std::string::npos)
    return ::testing::AssertionFailure() << path.filename() << " mixes the bytes of two steps";
  return ::testing::AssertionSuccess();
}

// The INI settings, every one of them of the same step.
::testing::AssertionResult SettingsOfOneStep(const fs::path& path) {
  const std::string text = ReadText(path);
  std::map<std::string, int> steps;  // the value, and how many keys hold it
  size_t at = 0;
  int keys = 0;
  while ((at = text.find("\nk", at)) != std::string::npos) {
    const size_t eq = text.find('=', at), end = text.find('\r', at);
    ++steps[text.substr(eq + 1, end - eq - 1)];
    ++keys;
    ++at;
  }
  if (keys == kSettings && steps.size() == 1) return ::testing::AssertionSuccess();
  ::testing::AssertionResult r = ::testing::AssertionFailure();
  r << keys << " settings, of steps:";
  for (const auto& [value, count] : steps) r << " " << value << " (" << count << ")";
  return r;
}

// The log's lines, "step 1" on, each whole and in order.
::testing::AssertionResult WholeLines(const fs::path& path) {
  const std::string text = ReadText(path);
  std::string expected;
  for (int n = 1; expected.size() < text.size(); ++n) expected += "step " + std::to_string(n) + "\r\n";
  if (text == expected && !text.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "log.txt ends \"" << text.substr(text.size() - std::min<size_t>(text.size(), 30))
                                       << "\" after " << text.size() << " bytes";
}

class StepEnds : public PackedGame {
 protected:
  std::vector<std::string> Env(const char* steps) {
    return {std::string("VANTREL_MAX_STEPS=") + steps, "ASAN_OPTIONS=detect_leaks=0"};
  }

  void ClearFiles() {
    for (const char* name : {"ready.txt", "game.pid", "save.bin", "kept.bin", "settings.ini", "log.txt"})
      fs::remove(dir_ / name);
  }

  void ExpectEveryFileOfAWholeStep() {
    int saved = 0, kept = 0;
    EXPECT_TRUE(WholeSave(dir_ / "save.bin", saved));
    EXPECT_TRUE(WholeSave(dir_ / "kept.bin", kept));
    EXPECT_TRUE(SettingsOfOneStep(dir_ / "settings.ini"));
    EXPECT_TRUE(WholeLines(dir_ / "log.txt"));
    for (const auto& entry : fs::directory_iterator(dir_))
      EXPECT_NE(entry.path().filename().string().rfind(".vt-", 0), 0u) << entry.path();
    // The fixture's XDG_STATE_HOME.
    const fs::path journals = fs::path(dir_.string() + ".state") / "vantrel" / "journal";
    if (fs::exists(journals)) EXPECT_TRUE(fs::is_empty(journals)) << "journals left";
  }
};

// SIGTERM, and SIGTERM again while the game is busy writing: the forced end
// leaves every file as at the end of the last whole step, at once. (A step
// that ends before the second request lets the first one's ordinary exit
// run, which closes the files: whole too.)
TEST_F(StepEnds, ASaveEndedByForceIsWholeOldOrNew) {
  for (const char* apart : {"0.05", "0.1", "0.15"}) {
    SCOPED_TRACE(std::string("seconds apart: ") + apart);
    ClearFiles();
    launcher_ = Launcher("kill -TERM $pid\n" + RequestTaken(SIGTERM) + "sleep " + apart + "; kill -TERM $pid");
    const platform::RChildResult r = Run(GameSavingEveryStep(), Env(""));
    const bool forced = r.err.find("ended by signal 15\n") != std::string::npos && r.exit_status == 143;
    EXPECT_TRUE(forced || (r.exit_status == 0 && r.err.find("exited 0\n") != std::string::npos)) << r.err;
    ExpectEveryFileOfAWholeStep();
  }
}

// SIGKILL in the middle of the writes, then a start of a game (any game):
// the start finishes what the killed run's journals record.
TEST_F(StepEnds, ASaveKilledAndStartedAgainIsWholeOldOrNew) {
  for (const char* after : {"0", "0.1", "0.25"}) {
    SCOPED_TRACE(std::string("killed after: ") + after);
    ClearFiles();
    launcher_ = Launcher(std::string("sleep ") + after + "; kill -KILL $pid");
    const platform::RChildResult killed = Run(GameSavingEveryStep(), Env(""));
    ASSERT_NE(killed.err.find("ended by signal 9\n"), std::string::npos) << killed.err;
    launcher_.clear();
    const platform::RChildResult started = Run(GameStartingOnly(), Env("1"));
    EXPECT_EQ(started.exit_status, 0) << started.err;
    ExpectEveryFileOfAWholeStep();
  }
}

}  // namespace
