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
#include <functional>

#include "functions/function_file.h"
#include "platform/files/atomic_file.h"
#include "platform/files/file_ops.h"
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
  // finds a game in the middle of a step; then the next start's recovery.
  void KilledMidStep(const std::function<void()>& steps) {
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
    for (const char* name : {"log.txt", "new_log.txt", "keep.txt", "save.bin", "s.ini", "new.ini"})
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

// Binary files are held in memory while open for writing: what a game reads,
// seeks and sizes is what it wrote, and the file itself changes only at the
// step's end or the close.
TEST_F(StepRule, BinaryWritesAreSeenAtOnceAndReachTheFileAtTheStepsEnd) {
  Write("b.bin", "abcdef");
  const double f = Call("file_bin_open", {"b.bin", 2.0}).real;
  Call("file_bin_seek", {f, 8.0});
  Call("file_bin_write_byte", {f, 'z'});
  EXPECT_EQ(Call("file_bin_size", {f}).real, 9);
  Call("file_bin_seek", {f, 6.0});
  EXPECT_EQ(Call("file_bin_read_byte", {f}).real, 0);  // the gap holds zeros
  EXPECT_EQ(Call("file_bin_position", {f}).real, 7);
  Call("file_bin_seek", {f, 0.0});
  Call("file_bin_write_byte", {f, 'A'});
  EXPECT_EQ(Read("b.bin"), "abcdef");
  Step();
  EXPECT_EQ(Read("b.bin"), std::string("Abcdef\0\0z", 9));
  Call("file_bin_rewrite", {f});
  EXPECT_EQ(Call("file_bin_size", {f}).real, 0);
  EXPECT_EQ(Read("b.bin"), std::string("Abcdef\0\0z", 9));
  Call("file_bin_close", {f});
  EXPECT_EQ(Read("b.bin"), "");
  // Opened for writing only, it cannot be read.
  const double w = Call("file_bin_open", {"b.bin", 1.0}).real;
  Call("file_bin_write_byte", {w, 1.0});
  Call("file_bin_seek", {w, 0.0});
  Call("file_bin_read_byte", {w});
  Call("file_bin_close", {w});
  EXPECT_EQ(TakeMessages(), Messages{"Error reading byte."});
  EXPECT_EQ(Read("b.bin"), "\x01");
}

}  // namespace
}  // namespace filetest
