// Every file a game writes (text, binary, INI) stands as at the end of the
// last whole step, or as the game's last close left it, whatever ends the
// program: a forced end (the game's thread stopped anywhere) puts the files
// so at once, and after a kill the next start does it from the journal.
// Here the game's steps are calls of the built-ins with the between-steps
// hook between them, and the kills are real (a child process that SIGKILLs
// itself in the middle of a step); the packed games of step_ends_test.cpp
// show the same from outside.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "functions/function_file.h"
#include "platform/files/atomic_file.h"
#include "platform/files/file_ops.h"
#include "platform/files/ini_file.h"
#include "platform/files/run_leftovers.h"
#include "platform/files/writes_underway.h"
#include "tests/support/fixtures/file_fixture.h"

namespace filetest {
namespace {

namespace fs = std::filesystem;
using Messages = std::vector<std::string>;

class StepRule : public FileTest {
 protected:
  // Runs the steps in a child that kills itself at the end, as SIGKILL
  // finds a game in the middle of a step; then what others do before the
  // next start (between), and the next start's recovery.
  void KilledMidStep(const std::function<void()>& steps, const std::function<void()>& between = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
      steps();
      raise(SIGKILL);
      _exit(1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    if (between) between();
    platform::FinishWritesOfEndedRuns();
  }

  // Nothing of the writers is left beside the files, nor a journal. A
  // partial file never marked whole has no journal: the next write into its
  // folder removes it, as it removes every partial file of a run that ended.
  void ExpectNothingLeft() {
    platform::RemoveDeadPartialFiles(folder_);
    for (const auto& e : fs::directory_iterator(folder_)) {
      const std::string name = e.path().filename().string();
      EXPECT_NE(name.rfind(".vt-", 0), 0u) << name;
    }
    const fs::path journals = platform::WriteJournalFolder();
    if (fs::exists(journals)) EXPECT_TRUE(fs::is_empty(journals)) << journals;
  }

  static void Step() { MarkWrittenFilesWhole(); }
  static void WriteBytes(double f, int count, double byte) {
    for (int i = 0; i < count; ++i) Call("file_bin_write_byte", {f, byte});
  }
};

// The writes of each kind of file, a whole step and then a step cut short:
// the next start leaves each as the whole step did.
TEST_F(StepRule, AfterAKillTheNextStartLeavesEveryFileAsAtTheLastWholeStep) {
  struct Case {
    const char* what;
    std::function<void()> before;  // the files as a previous run left them
    std::function<void()> steps;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"an append, its last line end still held",
       [&] { Write("log.txt", "old\r\n"); },
       [&] {
         double f = Call("file_text_open_append", {"log.txt"}).real;
         Call("file_text_write_string", {f, "a"});
         Call("file_text_writeln", {f});
         Step();
         Call("file_text_write_string", {f, "torn"});
       },
       [&] { EXPECT_EQ(Read("log.txt"), "old\r\na\r\n"); }},
      {"an append made in the step cut short",
       [] {},
       [&] {
         double f = Call("file_text_open_append", {"new_log.txt"}).real;
         Call("file_text_write_string", {f, "torn"});
       },
       [&] { EXPECT_FALSE(Exists("new_log.txt")); }},
      {"a text file kept open across steps",
       [&] { Write("keep.txt", "old"); },
       [&] {
         double f = Call("file_text_open_write", {"keep.txt"}).real;
         Call("file_text_write_string", {f, "x"});
         Call("file_text_writeln", {f});
         Step();
         Call("file_text_write_string", {f, "torn"});
       },
       [&] { EXPECT_EQ(Read("keep.txt"), "x\r\n"); }},
      {"a text file opened in the step cut short",
       [&] { Write("keep.txt", "old"); },
       [&] {
         double f = Call("file_text_open_write", {"keep.txt"}).real;
         Call("file_text_write_string", {f, "torn"});
       },
       [&] { EXPECT_EQ(Read("keep.txt"), "old"); }},
      {"a binary save rewritten in every step",
       [&] { Write("save.bin", std::string(60000, 'A')); },
       [&] {
         double f = Call("file_bin_open", {"save.bin", 1.0}).real;
         Call("file_bin_rewrite", {f});
         WriteBytes(f, 30000, 'B');
         Step();
         Call("file_bin_rewrite", {f});
         WriteBytes(f, 10, 'C');
       },
       [&] { EXPECT_EQ(Read("save.bin"), std::string(30000, 'B')); }},
      {"a binary save rewritten in the step cut short",
       [&] { Write("save.bin", std::string(60000, 'A')); },
       [&] {
         double f = Call("file_bin_open", {"save.bin", 2.0}).real;
         Call("file_bin_seek", {f, 100.0});
         WriteBytes(f, 10, 'C');
         Call("file_bin_rewrite", {f});
       },
       [&] { EXPECT_EQ(Read("save.bin"), std::string(60000, 'A')); }},
      {"a binary file kept open, changed in place through two handles",
       [&] { Write("big.bin", std::string(100000, 'A')); },
       [&] {
         double f = Call("file_bin_open", {"big.bin", 2.0}).real;
         double g = Call("file_bin_open", {"big.bin", 1.0}).real;
         Call("file_bin_seek", {f, 5000.0});
         WriteBytes(f, 1, 'B');
         Step();
         Call("file_bin_seek", {f, 70000.0});
         WriteBytes(f, 1, 'C');
         Call("file_bin_seek", {g, 5000.0});
         WriteBytes(g, 1, 'D');
         Call("file_bin_seek", {g, 100010.0});
         WriteBytes(g, 1, 'E');
       },
       [&] {
         std::string expected(100000, 'A');
         expected[5000] = 'B';
         EXPECT_EQ(Read("big.bin"), expected);
       }},
      {"a binary file closed through one of two handles in the step cut short",
       [&] { Write("big.bin", "0123"); },
       [&] {
         double f = Call("file_bin_open", {"big.bin", 2.0}).real;
         double g = Call("file_bin_open", {"big.bin", 2.0}).real;
         WriteBytes(f, 2, 'f');
         Call("file_bin_close", {g});
         WriteBytes(f, 1, 'T');
       },
       [&] { EXPECT_EQ(Read("big.bin"), "ff23"); }},
      {"a binary file of 20 MB emptied and written in the step cut short",
       [&] {
         std::string pattern(20 << 20, '\0');
         for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = char(i * 7 + i / 4099);
         Write("big.bin", pattern);
       },
       [&] {
         double f = Call("file_bin_open", {"big.bin", 2.0}).real;
         Call("file_bin_seek", {f, 12345.0});
         WriteBytes(f, 1, 'x');
         Step();
         Call("file_bin_rewrite", {f});
         WriteBytes(f, 4, 't');
         Call("file_bin_seek", {f, double(30 << 20)});
         WriteBytes(f, 4, 'p');
       },
       [&] {
         std::string pattern(20 << 20, '\0');
         for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = char(i * 7 + i / 4099);
         pattern[12345] = 'x';
         EXPECT_TRUE(Read("big.bin") == pattern);
       }},
      {"INI values of two steps",
       [&] { Write("s.ini", "[s]\r\na=1\r\nb=1\r\n"); },
       [&] {
         Call("ini_open", {"s.ini"});
         Call("ini_write_string", {"s", "a", "2"});
         Call("ini_write_string", {"s", "b", "2"});
         Step();
         Call("ini_write_string", {"s", "a", "3"});
         Call("ini_key_delete", {"s", "b"});
       },
       [&] { EXPECT_EQ(Read("s.ini"), "[s]\r\na=2\r\nb=2\r\n"); }},
      {"an INI file made in the step cut short",
       [] {},
       [&] {
         Call("ini_open", {"new.ini"});
         Call("ini_write_string", {"s", "a", "1"});
       },
       [&] { EXPECT_FALSE(Exists("new.ini")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    KilledMidStep(c.steps);
    c.check();
    ExpectNothingLeft();
    for (const char* name : {"log.txt", "new_log.txt", "keep.txt", "save.bin", "big.bin", "s.ini", "new.ini"})
      fs::remove(PathOf(name));
  }
}

// A forced end finds the game's thread stopped in the middle of a step: it
// leaves each file as at the end of the last whole step, at once.
TEST_F(StepRule, AForcedEndLeavesEveryFileAsAtTheLastWholeStep) {
  Write("log.txt", "old\r\n");
  Write("keep.txt", "old");
  Write("s.ini", "[s]\r\na=1\r\n");
  Write("save.bin", "old save");
  const double log = Call("file_text_open_append", {"log.txt"}).real;
  const double keep = Call("file_text_open_write", {"keep.txt"}).real;
  const double save = Call("file_bin_open", {"save.bin", 2.0}).real;
  Call("ini_open", {"s.ini"});
  Call("file_text_write_string", {log, "a"});
  Call("file_text_writeln", {log});
  Call("file_text_write_string", {keep, "k"});
  Call("file_bin_rewrite", {save});
  WriteBytes(save, 3, 'N');
  Call("ini_write_string", {"s", "a", "2"});
  Step();
  Call("file_text_write_string", {log, "torn"});
  Call("file_text_write_string", {keep, "torn"});
  WriteBytes(save, 3, 'T');
  Call("ini_write_string", {"s", "a", "3"});
  Call("ini_write_string", {"s", "b", "3"});
  platform::LeaveWritesWhole();
  EXPECT_EQ(Read("log.txt"), "old\r\na\r\n");
  EXPECT_EQ(Read("keep.txt"), "k");
  EXPECT_EQ(Read("save.bin"), "NNN");
  EXPECT_EQ(Read("s.ini"), "[s]\r\na=2\r\n");
  ExpectNothingLeft();
  ResetFileTables();
}

// An end that comes after the INI file's start of the step was kept, but
// before its first change, leaves the file as it is and nothing kept.
TEST_F(StepRule, AnEndBeforeTheStepsFirstChangeLeavesNothingKept) {
  const std::string kept = "[s]\r\na=1\r\n";
  Write("s.ini", kept);
  const platform::TrackedWrite forced = platform::TrackStepUndo(PathOf("s.ini"));
  ASSERT_TRUE(platform::KeepStepStart(forced));
  platform::LeaveWritesWhole();
  platform::UntrackWrite(forced);
  EXPECT_EQ(Read("s.ini"), kept);
  ExpectNothingLeft();
  KilledMidStep([&] { platform::KeepStepStart(platform::TrackStepUndo(PathOf("s.ini"))); });
  EXPECT_EQ(Read("s.ini"), kept);
  ExpectNothingLeft();
}

// A file the game closed is no longer the end's to change: a later forced
// end neither removes it nor cuts another file that reuses its descriptor.
TEST_F(StepRule, AClosedFileIsNoLongerTheEndsToChange) {
  Write("old.txt", "old");
  platform::FileHandle made, grown, other;
  ASSERT_TRUE(made.OpenToAppend(PathOf("made.txt")));
  ASSERT_TRUE(made.Write("made", 4));
  ASSERT_TRUE(made.Close());
  ASSERT_TRUE(grown.OpenToAppend(PathOf("old.txt")));
  ASSERT_TRUE(grown.Write("+step", 5));
  grown.MarkWhole();
  ASSERT_TRUE(grown.Write("+close", 6));
  ASSERT_TRUE(grown.Close());
  // The descriptor the closed files had is taken again.
  ASSERT_TRUE(other.Open(PathOf("other.bin"), platform::FileHandle::Access::Write, true, false, false));
  ASSERT_TRUE(other.Write("0123456789abcdefghij", 20));
  platform::LeaveWritesWhole();
  platform::FinishWritesOfEndedRuns();
  EXPECT_EQ(Read("made.txt"), "made");
  EXPECT_EQ(Read("old.txt"), "old+step+close");
  EXPECT_EQ(Read("other.bin"), "0123456789abcdefghij");
  ExpectNothingLeft();
}

// Opening for writing empties the file: one still empty at the step's end
// is left empty, by a forced end and after a kill alike.
TEST_F(StepRule, AFileOpenedForWritingAndEmptyAtTheStepsEndIsLeftEmpty) {
  Write("t.txt", "old text");
  Call("file_text_open_write", {"t.txt"});
  Step();
  Call("file_text_write_string", {1.0, "torn"});
  platform::LeaveWritesWhole();
  EXPECT_EQ(Read("t.txt"), "");
  ResetFileTables();

  Write("t.txt", "old text");
  KilledMidStep([&] {
    Call("file_text_open_write", {"t.txt"});
    Step();
    Call("file_text_write_string", {1.0, "torn"});
  });
  EXPECT_EQ(Read("t.txt"), "");
  ExpectNothingLeft();
}

// Line ends waiting past what a whole point carries are written out at the
// step's end, so the end still finds the step whole: a file of "A" and 600
// line ends, kept open, stands so after a forced end and after a kill.
TEST_F(StepRule, LineEndsWaitingPastTheTailAreWrittenAtTheStepsEnd) {
  const std::string whole = "A" + [] {
    std::string ends;
    for (int i = 0; i < 600; ++i) ends += "\r\n";
    return ends;
  }();
  auto write = [] {
    const double f = Call("file_text_open_write", {"save.txt"}).real;
    Call("file_text_write_string", {f, "A"});
    for (int i = 0; i < 600; ++i) Call("file_text_writeln", {f});
    Step();
    Call("file_text_write_string", {f, "torn"});
  };
  write();
  platform::LeaveWritesWhole();
  EXPECT_EQ(Read("save.txt"), whole);
  ResetFileTables();
  fs::remove(PathOf("save.txt"));
  KilledMidStep(write);
  EXPECT_EQ(Read("save.txt"), whole);
  ExpectNothingLeft();
}

// A start finishes only the journals of runs that are gone: those of a run
// that goes on (a child stopped between two steps) are left alone, and that
// run closes its files as it would have.
TEST_F(StepRule, AStartLeavesTheWritesOfARunningGameAlone) {
  Write("log.txt", "old\r\n");
  Write("s.ini", "[s]\r\na=1\r\n");
  Write("save.bin", "old save");
  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    const double log = Call("file_text_open_append", {"log.txt"}).real;
    const double keep = Call("file_text_open_write", {"keep.txt"}).real;
    const double save = Call("file_bin_open", {"save.bin", 2.0}).real;
    Call("ini_open", {"s.ini"});
    Call("file_text_write_string", {log, "a"});
    Call("file_text_write_string", {keep, "k"});
    WriteBytes(save, 3, 'N');
    Call("ini_write_string", {"s", "a", "2"});
    Step();
    Call("ini_write_string", {"s", "a", "3"});
    char c = 0;
    if (write(to_parent[1], "r", 1) != 1 || read(to_child[0], &c, 1) != 1) _exit(2);
    Step();
    const bool closed = CloseAllFiles() && TakeMessages().empty();
    ResetFileTables();
    _exit(closed ? 0 : 1);
  }
  ASSERT_GT(pid, 0);
  char c = 0;
  ASSERT_EQ(read(to_parent[0], &c, 1), 1);
  const fs::path journals = platform::WriteJournalFolder();
  const auto count = [&] { return std::distance(fs::directory_iterator(journals), fs::directory_iterator()); };
  const auto before = count();
  EXPECT_GT(before, 0);
  EXPECT_EQ(platform::FinishWritesOfEndedRuns(), 0);
  EXPECT_EQ(platform::RemoveDeadPartialFiles(folder_), 0);
  EXPECT_EQ(count(), before);
  EXPECT_EQ(Read("s.ini"), "[s]\r\na=3\r\n");
  ASSERT_EQ(write(to_child[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Read("log.txt"), "old\r\na");
  EXPECT_EQ(Read("keep.txt"), "k");
  EXPECT_EQ(Read("save.bin"), "NNN save");
  EXPECT_EQ(Read("s.ini"), "[s]\r\na=3\r\n");
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) close(fd);
}

// A killed run's journal puts back only what is still as that run left it:
// a file another program wrote, replaced or put a backup in place of since
// keeps what that program made of it, and nothing of the run is left.
TEST_F(StepRule, NothingWrittenSinceTheKillIsUndone) {
  struct Case {
    const char* what;
    std::function<void()> steps;
    std::function<void()> since;  // another program, after the kill
    std::function<void()> check;
  };
  // Past the tick of the file system's clock, so the change is seen later.
  const auto later = [] { usleep(30000); };
  const Case cases[] = {
      {"an INI value another game wrote",
       [&] {
         Call("ini_open", {"s.ini"});
         Call("ini_write_string", {"s", "p", "1"});
         Step();
         Call("ini_write_string", {"s", "p", "torn"});
       },
       [&] {
         // As another game's write replaces it: read, changed, renamed over.
         Write("other.ini", Read("s.ini") + "q=Q\r\n");
         fs::rename(PathOf("other.ini"), PathOf("s.ini"));
       },
       [&] {
         std::string q;
         EXPECT_TRUE(platform::IniReadValue(PathOf("s.ini"), "s", "q", q));
         EXPECT_EQ(q, "Q");
       }},
      {"a backup copied over a binary save",
       [&] {
         const double f = Call("file_bin_open", {"save.bin", 2.0}).real;
         WriteBytes(f, 4, 'S');
         Step();
         Call("file_bin_seek", {f, 0.0});
         WriteBytes(f, 2, 'T');
       },
       [&] {
         later();
         Write("save.bin", "backup");
       },
       [&] { EXPECT_EQ(Read("save.bin"), "backup"); }},
      {"a line another program appended",
       [&] {
         const double f = Call("file_text_open_append", {"log.txt"}).real;
         Call("file_text_write_string", {f, "a"});
         Step();
         Call("file_text_write_string", {f, "torn"});
       },
       [&] {
         later();
         std::ofstream(PathOf("log.txt"), std::ios::app) << "other";
       },
       [&] { EXPECT_EQ(Read("log.txt"), "atornother"); }},
      {"a save another program put in place",
       [&] {
         const double f = Call("file_text_open_write", {"save.txt"}).real;
         Call("file_text_write_string", {f, "mine"});
         Step();
       },
       [&] {
         Write("other.txt", "theirs");
         fs::rename(PathOf("other.txt"), PathOf("save.txt"));
       },
       [&] { EXPECT_EQ(Read("save.txt"), "theirs"); }},
      {"a log replaced by a link to a file the run never opened",
       [&] {
         Write("outside.txt", "precious");
         const double f = Call("file_text_open_append", {"log.txt"}).real;
         Call("file_text_write_string", {f, "a"});
       },
       [&] {
         fs::remove(PathOf("log.txt"));
         fs::create_symlink(PathOf("outside.txt"), PathOf("log.txt"));
       },
       [&] {
         EXPECT_EQ(Read("outside.txt"), "precious");
         EXPECT_TRUE(fs::is_symlink(PathOf("log.txt")));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KilledMidStep(c.steps, c.since);
    c.check();
    ExpectNothingLeft();
    for (const auto& e : fs::directory_iterator(folder_)) fs::remove(e.path());
  }
}

// A run that is gone is gone whatever process now has its id (a reused id,
// or the id of a process of another pid namespace): its journals, named
// here with the id of this running process, are finished all the same.
TEST_F(StepRule, AJournalOfARunThatIsGoneIsFinishedWhateverIdItCarries) {
  Write("s.ini", "[s]\r\na=1\r\n");
  KilledMidStep(
      [&] {
        Call("ini_open", {"s.ini"});
        Call("ini_write_string", {"s", "a", "2"});
        Step();
        Call("ini_write_string", {"s", "a", "3"});
      },
      [&] {
        const fs::path journals = platform::WriteJournalFolder();
        for (const auto& e : fs::directory_iterator(journals)) {
          const std::string name = e.path().filename().string();
          fs::rename(e.path(), journals / (std::to_string(getpid()) + name.substr(name.find('-'))));
        }
      });
  EXPECT_EQ(Read("s.ini"), "[s]\r\na=2\r\n");
  ExpectNothingLeft();
}

// What a killed run leaves beside its files goes at the next start also when
// its journals cannot tell: the journal folder unusable, or a journal
// damaged. The file then stays as the kill left it.
TEST_F(StepRule, LeftoversOfAKilledRunGoWithoutTheirJournals) {
  const auto steps = [&] {
    Call("ini_open", {"s.ini"});
    Call("ini_write_string", {"s", "a", "1"});
    Step();
    Call("ini_write_string", {"s", "a", "2"});
    Call("file_text_open_write", {"t.txt"});
    Call("file_text_write_string", {1.0, "t"});
    Step();
    Call("file_text_write_string", {1.0, "torn"});
  };
  const fs::path journals = platform::WriteJournalFolder();
  const std::string state = getenv("XDG_STATE_HOME");
  // Unusable: the journal folder's place taken by a file.
  fs::create_directories(fs::path(state));
  Write("not_a_folder", "");
  setenv("XDG_STATE_HOME", PathOf("not_a_folder").c_str(), 1);
  KilledMidStep(steps);
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  platform::RemoveDeadPartialFiles(folder_);
  fs::remove(PathOf("not_a_folder"));
  ExpectNothingLeft();

  // Damaged: every journal's head overwritten after the kill.
  KilledMidStep(steps, [&] {
    for (const auto& e : fs::directory_iterator(journals)) {
      std::fstream f(e.path(), std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(4096);
      f << "damaged";
    }
  });
  ExpectNothingLeft();
}

}  // namespace
}  // namespace filetest
