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
#include <cstring>
#include <map>
#include <string>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/fixtures/signal_waiter.h"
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
// second step is done it says it is ready (ready.txt). With `tear_in_step`,
// that step writes half of each, says so (tearing.txt) and then never ends,
// so that an end can only come by force, in the middle of the step's writes.
GameDesc GameSavingEveryStep(int tear_in_step = 0) {
  const std::string half = std::to_string(kSaveBytes / 2), settings_half = std::to_string(kSettings / 2);
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(0, 0)->actions.push_back(CodeAction(
      "n = 0; kept = file_bin_open('kept.bin', 2); log = file_text_open_append('log.txt');"
      "ini_open('settings.ini');"));
  o->GetOrAddEvent(3, 0)->actions.push_back(CodeAction(
      "var f, i; n += 1;"
      "if (n == 3) { f = file_text_open_write('ready.txt'); file_text_close(f); }"
      "if (n == " + std::to_string(tear_in_step) + ") {"
      "  f = file_bin_open('save.bin', 1); file_bin_rewrite(f);"
      "  for (i = 0; i < " + half + "; i += 1) file_bin_write_byte(f, n);"
      "  file_bin_rewrite(kept);"
      "  for (i = 0; i < " + half + "; i += 1) file_bin_write_byte(kept, n);"
      "  for (i = 0; i < " + settings_half + "; i += 1) ini_write_real('s', 'k' + string(i), n);"
      "  file_text_write_string(log, 'step ');"
      "  f = file_text_open_write('tearing.txt'); file_text_close(f);"
      "  while (true) {}"
      "}"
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

// A game in one of three roles, by the environment's ROLE. The first (no
// role) keeps open in its create event a log it appends to, a text file it
// writes, a binary save it changes in place and an INI file; each step n
// appends "step n", writes "k", writes the byte n at position n - 1 and sets
// the setting n to n; after its third step it says it is ready
// (ready.txt). With `tear_in_step`, that step writes "torn" into each, says
// so (tearing.txt) and never ends. ROLE=q writes the INI value q=Q and
// closes the file; ROLE=idle only starts.
GameDesc GameOfRoles(int tear_in_step = 0) {
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(0, 0)->actions.push_back(CodeAction(
      "role = environment_get_variable('ROLE'); n = 0;"
      "if (role == 'q') { ini_open('settings.ini'); ini_write_string('s', 'q', 'Q'); ini_close(); }"
      "if (role == '') { log = file_text_open_append('log.txt'); keep = file_text_open_write('keep.txt');"
      "  bin = file_bin_open('kept.bin', 2); ini_open('settings.ini'); }"));
  o->GetOrAddEvent(3, 0)->actions.push_back(CodeAction(
      "var f; if (role != '') exit; n += 1;"
      "if (n == " + std::to_string(tear_in_step) + ") {"
      "  file_text_write_string(log, 'torn'); file_text_write_string(keep, 'torn');"
      "  file_bin_seek(bin, 0); file_bin_write_byte(bin, 255); ini_write_string('s', 'n', 'torn');"
      "  f = file_text_open_write('tearing.txt'); file_text_close(f);"
      "  while (true) {}"
      "}"
      "file_text_write_string(log, 'step ' + string(n)); file_text_writeln(log);"
      "file_text_write_string(keep, 'k');"
      "file_bin_seek(bin, n - 1); file_bin_write_byte(bin, n);"
      "ini_write_real('s', 'n', n);"
      "if (n == 3) { f = file_text_open_write('ready.txt'); file_text_close(f); }"));
  return GameInTargetWindow(o, "obj_roles");
}

// A game whose create event writes "A" and 600 line ends to save.txt and
// keeps it open (ROLE=idle: it only starts); it runs whole steps, says it is
// ready after the third and hangs in the fourth (tearing.txt).
GameDesc GameKeepingASaveOpen() {
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(0, 0)->actions.push_back(CodeAction(
      "var i; n = 0; idle = environment_get_variable('ROLE') == 'idle'; if (idle) exit;"
      "save = file_text_open_write('save.txt'); file_text_write_string(save, 'A');"
      "for (i = 0; i < 600; i += 1) file_text_writeln(save);"));
  o->GetOrAddEvent(3, 0)->actions.push_back(CodeAction(
      "var f; if (idle) exit; n += 1;"
      "if (n == 3) { f = file_text_open_write('ready.txt'); file_text_close(f); }"
      "if (n == 4) { f = file_text_open_write('tearing.txt'); file_text_close(f); while (true) {} }"));
  return GameInTargetWindow(o, "obj_keeper");
}

class StepEnds : public PackedGame {
 protected:
  std::vector<std::string> Env(const char* steps) {
    return {std::string("VANTREL_MAX_STEPS=") + steps, "ASAN_OPTIONS=detect_leaks=0"};
  }

  void ClearFiles() {
    for (const char* name : {"ready.txt", "tearing.txt", "game.pid", "save.bin", "kept.bin", "settings.ini", "log.txt",
                             "keep.txt", "save.txt", "second.status", "temp.list"})
      fs::remove(dir_ / name);
  }

  void ExpectNothingOfTheWritersLeft() {
    for (const auto& entry : fs::directory_iterator(dir_))
      EXPECT_NE(entry.path().filename().string().rfind(".vt-", 0), 0u) << entry.path();
    const fs::path journals = fs::path(dir_.string() + ".state") / "vantrel" / "journal";
    if (fs::exists(journals)) EXPECT_TRUE(fs::is_empty(journals)) << "journals left";
  }

  std::string IniValue(const char* key) {
    const std::string text = ReadText(dir_ / "settings.ini");
    const size_t at = text.find(std::string("\n") + key + "=");
    if (at == std::string::npos) return "(none)";
    const size_t from = at + std::strlen(key) + 2;
    return text.substr(from, text.find('\r', from) - from);
  }

  void ExpectEveryFileOfAWholeStep() {
    int saved = 0, kept = 0;
    EXPECT_TRUE(WholeSave(dir_ / "save.bin", saved));
    EXPECT_TRUE(WholeSave(dir_ / "kept.bin", kept));
    EXPECT_TRUE(SettingsOfOneStep(dir_ / "settings.ini"));
    EXPECT_TRUE(WholeLines(dir_ / "log.txt"));
    ExpectNothingOfTheWritersLeft();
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
    launcher_ = SignalWaiterLauncher("kill -TERM $pid\n" + WaitUntilSignalTaken(SIGTERM) + "sleep " + apart + "; kill -TERM $pid");
    const platform::RChildResult r = Run(GameSavingEveryStep(), Env(""));
    const bool forced = r.err.find("ended by signal 15\n") != std::string::npos && r.exit_status == 143;
    EXPECT_TRUE(forced || (r.exit_status == 0 && r.err.find("exited 0\n") != std::string::npos)) << r.err;
    ExpectEveryFileOfAWholeStep();
  }
}

// A step that never ends after writing half of everything: the request is
// never seen, so the grace (made short) runs out and the end is forced in the
// middle of the step's writes. Every file stands as the step before left it.
TEST_F(StepEnds, AnEndForcedInTheMiddleOfAStepLeavesTheStepBefore) {
  ClearFiles();
  launcher_ = SignalWaiterLauncher(
      "for i in $(seq 3000); do [ -e tearing.txt ] && break; sleep 0.1; done\nkill -TERM $pid");
  std::vector<std::string> env = Env("");
  env.push_back("VANTREL_GRACE_MS=300");
  const platform::RChildResult r = Run(GameSavingEveryStep(/*tear_in_step=*/4), env);
  EXPECT_EQ(r.exit_status, 143) << r.err;
  EXPECT_NE(r.err.find("ended by signal 15\n"), std::string::npos) << r.err;
  ExpectEveryFileOfAWholeStep();
  int saved = 0;
  ASSERT_TRUE(WholeSave(dir_ / "save.bin", saved));
  EXPECT_EQ(saved, 3) << "the save of the last whole step";
}

// SIGKILL in the middle of the writes, then a start of a game (any game):
// the start finishes what the killed run's journals record.
TEST_F(StepEnds, ASaveKilledAndStartedAgainIsWholeOldOrNew) {
  for (const char* after : {"0", "0.1", "0.25"}) {
    SCOPED_TRACE(std::string("killed after: ") + after);
    ClearFiles();
    launcher_ = SignalWaiterLauncher(std::string("sleep ") + after + "; kill -KILL $pid");
    const platform::RChildResult killed = Run(GameSavingEveryStep(), Env(""));
    ASSERT_NE(killed.err.find("ended by signal 9\n"), std::string::npos) << killed.err;
    launcher_.clear();
    const platform::RChildResult started = Run(GameStartingOnly(), Env("1"));
    EXPECT_EQ(started.exit_status, 0) << started.err;
    ExpectEveryFileOfAWholeStep();
  }
}

// A second game started in a pid namespace of its own (as desktop sandboxes
// and game launchers start games) beside a running one, in the same folder
// with the same journals: the running game's ids mean nothing there, its
// locks do. Its files and journals are untouched, and asked to end it ends
// through its ordinary exit with every file whole.
TEST_F(StepEnds, AGameInAnotherPidNamespaceLeavesARunningGameAlone) {
  ClearFiles();
  launcher_ = SignalWaiterLauncher(
      "if unshare -p -f --mount-proc true 2> /dev/null; then\n"
      "  ROLE=idle VANTREL_MAX_STEPS=2 unshare -p -f --mount-proc \"$1\" 2> second.err; echo $? > second.status\n"
      "  ls \"$TMPDIR\" > temp.list\n"
      "else echo skipped > second.status; fi\n"
      "kill -TERM $pid");
  const platform::RChildResult r = Run(GameOfRoles(), Env(""));
  const std::string second = ReadText(dir_ / "second.status");
  if (second == "skipped\n") GTEST_SKIP() << "unshare -p -f --mount-proc is not permitted here";
  EXPECT_EQ(second, "0\n") << ReadText(dir_ / "second.err");
  EXPECT_NE(ReadText(dir_ / "temp.list"), "") << "the running game's temporary folder was removed";
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err.find("Error closing file."), std::string::npos) << r.err;
  EXPECT_TRUE(WholeLines(dir_ / "log.txt"));
  const std::string keep = ReadText(dir_ / "keep.txt"), kept = ReadText(dir_ / "kept.bin");
  EXPECT_GE(keep.size(), 3u);
  EXPECT_EQ(keep, std::string(keep.size(), 'k'));
  EXPECT_EQ(kept.size(), keep.size());
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(static_cast<unsigned char>(kept[i]), i + 1) << i;
  EXPECT_EQ(IniValue("n"), std::to_string(keep.size()));
  ExpectNothingOfTheWritersLeft();
}

// Game P is killed in a long step while game Q writes and closes its own
// INI value, and a backup of P's binary save is copied into place after the
// kill: the next start keeps Q's value and the backup.
TEST_F(StepEnds, WhatOthersWroteAfterAKilledGameIsKeptByTheNextStart) {
  ClearFiles();
  const std::string backup(10, 'B');
  std::ofstream(dir_ / "backup.bin", std::ios::binary) << backup;
  launcher_ = SignalWaiterLauncher(
      "for i in $(seq 3000); do [ -e tearing.txt ] && break; sleep 0.1; done\n"
      "ROLE=q VANTREL_MAX_STEPS=1 \"$1\"\n"
      "kill -KILL $pid\n"
      // Past the tick of the file system's clock: the copy is seen later.
      "sleep 0.1; cp backup.bin kept.bin");
  const platform::RChildResult killed = Run(GameOfRoles(/*tear_in_step=*/4), Env(""));
  ASSERT_NE(killed.err.find("ended by signal 9\n"), std::string::npos) << killed.err;
  launcher_.clear();
  std::vector<std::string> env = Env("1");
  env.push_back("ROLE=idle");
  const platform::RChildResult started = Run(GameOfRoles(), env);
  EXPECT_EQ(started.exit_status, 0) << started.err;
  EXPECT_EQ(IniValue("q"), "Q");
  EXPECT_EQ(ReadText(dir_ / "kept.bin"), backup);
  // Nobody changed the log or the text file since: as at the last whole step.
  EXPECT_TRUE(WholeLines(dir_ / "log.txt"));
  EXPECT_EQ(ReadText(dir_ / "keep.txt"), "kkk");
  ExpectNothingOfTheWritersLeft();
}

// A save kept open across whole steps ("A" and 600 line ends), killed in a
// step: another start puts it in place whole before it removes what the
// killed run left.
TEST_F(StepEnds, ASaveKeptOpenAndKilledIsWholeAfterAnotherStart) {
  ClearFiles();
  launcher_ = SignalWaiterLauncher(
      "for i in $(seq 3000); do [ -e tearing.txt ] && break; sleep 0.1; done\nkill -KILL $pid");
  const platform::RChildResult killed = Run(GameKeepingASaveOpen(), Env(""));
  ASSERT_NE(killed.err.find("ended by signal 9\n"), std::string::npos) << killed.err;
  launcher_.clear();
  std::vector<std::string> env = Env("1");
  env.push_back("ROLE=idle");
  const platform::RChildResult started = Run(GameKeepingASaveOpen(), env);
  EXPECT_EQ(started.exit_status, 0) << started.err;
  std::string whole = "A";
  for (int i = 0; i < 600; ++i) whole += "\r\n";
  EXPECT_EQ(ReadText(dir_ / "save.txt"), whole);
  ExpectNothingOfTheWritersLeft();
}

}  // namespace
