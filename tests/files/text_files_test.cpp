// Binary and text files as a game uses them: the two tables of 32 handles,
// the legacy file, the exact text of written reals and the scan of read
// ones, the handle messages, failing files and secure mode's refusals.
#include <sys/stat.h>

#include "core/loop/run_state.h"
#include "functions/function_file.h"
#include "tests/support/fixtures/file_fixture.h"

namespace filetest {
namespace {

using Messages = std::vector<std::string>;

class TextFiles : public FileTest {};

TEST_F(TextFiles, ThirtyTwoBinaryAndThirtyTwoTextFilesAtOnceAndTheThirtyThirdRefused) {
  for (int i = 1; i <= 32; ++i) {
    EXPECT_EQ(Call("file_bin_open", {"b" + std::to_string(i), 2.0}).real, i);
    EXPECT_EQ(Call("file_text_open_write", {"t" + std::to_string(i)}).real, i);
  }
  EXPECT_EQ(Call("file_bin_open", {"b33", 2.0}).real, -1);
  EXPECT_EQ(Call("file_text_open_write", {"t33"}).real, -1);
  EXPECT_EQ(Call("file_text_open_read", {"t1"}).real, -1);
  EXPECT_EQ(TakeMessages(), Messages(3, "Cannot open another file (maximum exceeded)."));
  EXPECT_FALSE(Exists("b33") || Exists("t33"));
  // A closed slot is the next one handed out.
  Call("file_bin_close", {5.0});
  Call("file_text_close", {7.0});
  EXPECT_EQ(Call("file_bin_open", {"b5", 0.0}).real, 5);
  // t7 was closed, so its file is in place; t1 is still being written.
  EXPECT_EQ(Call("file_text_open_read", {"t7"}).real, 7);
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(TextFiles, BinaryFilesReadWriteSeekAndRewrite) {
  Write("data.bin", "ABCDEF");
  // Mode 1 on an existing file keeps its bytes.
  double f = Call("file_bin_open", {"data.bin", 1.0}).real;
  EXPECT_EQ(Call("file_bin_size", {f}).real, 6);
  Call("file_bin_seek", {f, 2.0});
  Call("file_bin_write_byte", {f, 300.0});  // low 8 bits: 44
  Call("file_bin_write_byte", {f, -1.0});   // 255
  EXPECT_EQ(Call("file_bin_position", {f}).real, 4);
  Call("file_bin_close", {f});
  EXPECT_EQ(Read("data.bin"), std::string("AB,\xff" "EF"));

  f = Call("file_bin_open", {"data.bin", 0.0}).real;
  Call("file_bin_seek", {f, 5.0});
  EXPECT_EQ(Call("file_bin_read_byte", {f}).real, 'F');
  RValue end = Call("file_bin_read_byte", {f});
  EXPECT_TRUE(end.IsReal() && end.real == 0);
  EXPECT_EQ(TakeMessages(), Messages{"Error reading byte."});
  // Writing to a file opened for reading fails without harm.
  Call("file_bin_write_byte", {f, 1.0});
  EXPECT_EQ(TakeMessages(), Messages{"Error writing byte."});
  // Rewrite empties it and allows writing whatever the open mode.
  Call("file_bin_rewrite", {f});
  Call("file_bin_write_byte", {f, 7.0});
  EXPECT_EQ(Call("file_bin_size", {f}).real, 1);
  Call("file_bin_close", {f});
  EXPECT_EQ(Read("data.bin"), "\x07");
  // A missing file is created, whatever the mode.
  f = Call("file_bin_open", {"new.bin", 0.0}).real;
  EXPECT_EQ(f, 1);
  EXPECT_TRUE(Exists("new.bin"));
  Call("file_bin_seek", {f, -1.0});
  EXPECT_EQ(TakeMessages(), Messages{"Error seeking."});
}

TEST_F(TextFiles, HandleMessagesOfEveryBuiltIn) {
  Write("r.txt", "x");
  Call("file_text_open_read", {"r.txt"});  // handle 1 reads
  Call("file_text_open_write", {"w.txt"});  // handle 2 writes
  struct RCase {
    const char* name;
    std::vector<RValue> args;
    const char* message;
  };
  const RCase cases[] = {
      {"file_bin_rewrite", {1.0}, "Trying to rewrite unopened file."},
      {"file_bin_close", {0.0}, "Trying to close unopened file."},
      {"file_bin_position", {33.0}, "File is not opened."},
      {"file_bin_size", {1.0}, "File is not opened."},
      {"file_bin_seek", {1.0, 0.0}, "File is not opened."},
      {"file_bin_read_byte", {1.0}, "File is not opened."},
      {"file_bin_write_byte", {1.0, 0.0}, "File is not opened."},
      {"file_text_close", {0.0}, "Trying to close unexisting text file."},
      {"file_text_close", {33.0}, "Trying to close unexisting text file."},
      {"file_text_read_string", {2.0}, "File is not opened for reading."},
      {"file_text_read_real", {3.0}, "File is not opened for reading."},
      {"file_text_readln", {2.0}, "File is not opened for reading."},
      {"file_text_eof", {2.0}, "File is not opened for reading."},
      {"file_text_eoln", {0.0}, "File is not opened for reading."},
      {"file_text_write_string", {1.0, "a"}, "File not opened for writing."},
      {"file_text_write_real", {1.0, 1.0}, "File not opened for writing."},
      {"file_text_writeln", {1.0}, "File not opened for writing."},
      {"file_read_string", {}, "File not opened for reading."},
      {"file_read_real", {}, "File not opened for reading."},
      {"file_readln", {}, "File not opened for reading."},
      {"file_eof", {}, "File is not opened for reading."},
      {"file_eoln", {}, "File is not opened for reading."},
      {"file_write_string", {"a"}, "File not opened for writing."},
      {"file_write_real", {1.0}, "File not opened for writing."},
      {"file_writeln", {}, "File not opened for writing."},
  };
  for (const RCase& c : cases) {
    RValue r = Call(c.name, c.args);
    EXPECT_EQ(TakeMessages(), Messages{c.message}) << c.name;
    EXPECT_TRUE(r.IsReal() && r.real == 0) << c.name;
  }
  // A file that cannot be opened for writing or appending says which.
  EXPECT_EQ(Call("file_text_open_write", {"nofolder/w.txt"}).real, -1);
  EXPECT_EQ(TakeMessages(), Messages{"Error opening file for writing."});
  EXPECT_EQ(Call("file_text_open_append", {"nofolder/a.txt"}).real, -1);
  EXPECT_EQ(TakeMessages(), Messages{"Error opening file for appending."});
  // A handle in range whose slot is closed closes quietly; a missing file to
  // read is -1 without a message and takes no slot.
  Call("file_text_close", {9.0});
  EXPECT_EQ(Call("file_text_open_read", {"missing.txt"}).real, -1);
  EXPECT_EQ(Call("file_text_open_read", {"r.txt"}).real, 3);
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(TextFiles, WrittenRealsHaveTheirExactText) {
  struct RCase {
    double x;
    const char* text;
  };
  const RCase cases[] = {
      {3, " 3"},
      {0, " 0"},
      {0.5, " 0.500000"},
      {2.0000001, " 2"},
      {12.25, " 12.250000"},
      {-1.5, " -1.500000"},
      {1000000.5, " 1000000.500000"},
      {0.0000001, " 0"},
      {0.3, " 0.299999"},  // cut, not rounded
      {0.05, " 0.050000"},
      // Integer parts beyond 32 bits keep all their digits.
      {5000000000.25, " 5000000000.250000"},
      {-4294967296.0, " -4294967296"},
      {1e20, " 100000000000000000000"},
  };
  for (const RCase& c : cases) EXPECT_EQ(FormatTextReal(c.x), c.text) << c.x;

  double f = Call("file_text_open_write", {"out.txt"}).real;
  Call("file_text_write_real", {f, 0.0});
  Call("file_text_write_real", {f, 4.0});
  Call("file_text_write_string", {f, "x"});
  Call("file_text_writeln", {f});
  Call("file_text_write_real", {f, 5000000000.5});
  Call("file_text_close", {f});
  EXPECT_EQ(Read("out.txt"), " 0 4x\r\n 5000000000.500000");
  // Read back: the leading 0 is skipped as a blank would be, so 4 comes
  // first and then 0 (the x stops the second scan).
  f = Call("file_text_open_read", {"out.txt"}).real;
  EXPECT_EQ(Call("file_text_read_real", {f}).real, 4);
  EXPECT_EQ(Call("file_text_read_real", {f}).real, 0);
  Call("file_text_readln", {f});
  EXPECT_EQ(Call("file_text_read_real", {f}).real, 5000000000.5);
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(TextFiles, ReadingFollowsTheLineRules) {
  Write("in.txt", "  -12.5 7\r\nabc\r\n12.5,7\nfirst\rlone\nx y\n--5 0 5\n0.12345678901234\r\nend\x1a" "after");
  double f = Call("file_text_open_read", {"in.txt"}).real;
  EXPECT_EQ(Call("file_text_read_real", {f}).real, -12.5);
  EXPECT_EQ(Call("file_text_read_real", {f}).real, 7);
  EXPECT_EQ(Call("file_text_eoln", {f}).real, 1);
  EXPECT_EQ(Call("file_text_eof", {f}).real, 0);
  Call("file_text_readln", {f});
  // "abc": 0, and the a is consumed.
  EXPECT_EQ(Call("file_text_read_real", {f}).real, 0);
  EXPECT_EQ(Call("file_text_read_string", {f}).Str(), "bc");
  EXPECT_EQ(Call("file_text_read_string", {f}).Str(), "");  // the line end stays
  Call("file_text_readln", {f});
  EXPECT_DOUBLE_EQ(Call("file_text_read_real", {f}).real, 12.507);
  // The scan stopped at the bare LF, which is no line end for eoln: it was
  // read and lost, so the next line is already current.
  EXPECT_EQ(Call("file_text_read_string", {f}).Str(), "firstlone");  // lone CR dropped
  Call("file_text_readln", {f});
  EXPECT_EQ(Call("file_text_read_string", {f}).Str(), "x y");
  Call("file_text_readln", {f});
  EXPECT_EQ(Call("file_text_read_real", {f}).real, 5);  // two minus signs
  EXPECT_EQ(Call("file_text_read_real", {f}).real, 5);  // "0 5": the zero is skipped; the LF is lost
  // More than nine decimals do not overflow the place.
  EXPECT_NEAR(Call("file_text_read_real", {f}).real, 0.12345678901234, 1e-15);
  Call("file_text_readln", {f});
  // Ctrl-Z ends the readable text.
  EXPECT_EQ(Call("file_text_read_string", {f}).Str(), "end");
  EXPECT_EQ(Call("file_text_eof", {f}).real, 1);
  EXPECT_EQ(Call("file_text_eoln", {f}).real, 1);
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(TextFiles, TheLegacyFileIsClosedByEveryOpen) {
  Write("a.txt", "line one\r\n2.5\r\n");
  Call("file_open_read", {"a.txt"});
  EXPECT_EQ(Call("file_read_string").Str(), "line one");
  Call("file_readln");
  EXPECT_EQ(Call("file_read_real").real, 2.5);
  Call("file_open_write", {"b.txt"});
  Call("file_read_string");
  EXPECT_EQ(TakeMessages(), Messages{"File not opened for reading."});
  Call("file_write_string", {"x"});
  Call("file_write_real", {1.5});
  Call("file_writeln");
  Call("file_close");
  Call("file_open_append", {"b.txt"});
  Call("file_write_string", {"y"});
  Call("file_close");
  EXPECT_EQ(Read("b.txt"), "x 1.500000\r\ny");
  // Numbered and legacy files live side by side; a missing file leaves the
  // legacy one closed without a message.
  EXPECT_EQ(Call("file_text_open_read", {"b.txt"}).real, 1);
  Call("file_open_read", {"missing.txt"});
  EXPECT_EQ(Call("file_eof").real, 0);
  EXPECT_EQ(TakeMessages(), Messages{"File is not opened for reading."});
}

TEST_F(TextFiles, NamesGoThroughThePathTranslator) {
  mkdir(PathOf("Save").c_str(), 0777);
  Write("Save/Data.TXT", "hello");
  double f = Call("file_text_open_read", {"save\\data.txt"}).real;
  EXPECT_EQ(Call("file_text_read_string", {f}).Str(), "hello");
  double g = Call("file_text_open_write", {folder_ + "\\Save\\new.txt"}).real;
  Call("file_text_write_string", {g, "n"});
  Call("file_text_close", {g});
  EXPECT_EQ(Read("Save/new.txt"), "n");
}

// A full disk and a file whose reads fail: the game is told and goes on, and
// an eof loop over an unreadable file ends.
TEST_F(TextFiles, FailingFilesReportAndGoOn) {
  double f = Call("file_text_open_write", {"/dev/full"}).real;
  ASSERT_EQ(f, 1);
  Call("file_text_write_string", {f, "abc"});
  Call("file_text_write_real", {f, 1.0});
  for (int i = 0; i < 40000; ++i) Call("file_text_writeln", {f});  // past the buffer's bound
  EXPECT_EQ(TakeMessages(), Messages(3, "Error writing file."));
  Call("file_text_writeln", {f});
  Call("file_text_close", {f});
  EXPECT_EQ(TakeMessages(), Messages{"Error closing file."});
  EXPECT_EQ(Call("file_text_open_write", {"ok.txt"}).real, 1);  // the slot is free again

  // Reading /proc/self/mem at offset 0 fails with an I/O error.
  double r = Call("file_text_open_read", {"/proc/self/mem"}).real;
  ASSERT_EQ(r, 2);
  EXPECT_EQ(Call("file_text_eof", {r}).real, 1);
  EXPECT_EQ(Call("file_text_eoln", {r}).real, 1);
  EXPECT_EQ(Call("file_text_read_string", {r}).Str(), "");
  Call("file_text_read_real", {r});
  Call("file_text_readln", {r});
  EXPECT_EQ(TakeMessages(), (Messages{"Error reading file.", "Error reading file.", "Error reading string.",
                                      "Error reading real.", "Error reading line."}));
}

TEST_F(TextFiles, SecureModeRefusesWritingOutsideTheGameFolder) {
  mkdir(PathOf("save").c_str(), 0777);
  Write("save/a.txt", "keep");
  Write("a.txt", "plain");
  g_run.secure_mode = true;
  struct RCase {
    const char* name;
    std::vector<RValue> args;
    const char* message;  // "" when allowed
  };
  const RCase cases[] = {
      {"file_text_open_write", {"save\\a.txt"}, "In secure mode you cannot write file save\\a.txt"},
      {"file_text_open_append", {"save/a.txt"}, "In secure mode you cannot append to file save/a.txt"},
      {"file_open_write", {"save\\a.txt"}, "In secure mode you cannot write file save\\a.txt"},
      {"file_open_append", {"save\\a.txt"}, "In secure mode you cannot append to file save\\a.txt"},
      {"file_bin_open", {"save\\a.txt", 1.0}, "In secure mode you cannot write file save\\a.txt"},
      {"file_bin_open", {"save\\a.txt", 2.0}, "In secure mode you cannot write file save\\a.txt"},
      {"file_bin_open", {"save\\a.txt", 0.4}, ""},  // rounds to 0: reading
      {"file_text_open_read", {"save\\a.txt"}, ""},
      {"file_open_read", {"save\\a.txt"}, ""},
      {"file_text_open_write", {"b.txt"}, ""},
  };
  for (const RCase& c : cases) {
    RValue r = Call(c.name, c.args);
    Messages expected = *c.message ? Messages{c.message} : Messages{};
    EXPECT_EQ(TakeMessages(), expected) << c.name;
    if (*c.message && c.name != std::string("file_open_write") && c.name != std::string("file_open_append")) {
      EXPECT_EQ(r.real, -1) << c.name;
    }
  }
  EXPECT_EQ(Read("save/a.txt"), "keep");
  // A binary file opened for reading under a path cannot be rewritten, nor
  // can a read open create a file outside the folder.
  double f = Call("file_bin_open", {"save\\a.txt", 0.0}).real;
  Call("file_bin_rewrite", {f});
  Call("file_bin_write_byte", {f, 65.0});
  Call("file_bin_open", {"save\\new.bin", 0.0});
  EXPECT_EQ(TakeMessages(), (Messages{"In secure mode you cannot write file save\\a.txt", "Error writing byte.",
                                      "Error opening binary file."}));
  EXPECT_EQ(Read("save/a.txt"), "keep");
  EXPECT_FALSE(Exists("save/new.bin"));
  // A plain name in the game's folder can be rewritten.
  double g = Call("file_bin_open", {"a.txt", 0.0}).real;
  Call("file_bin_rewrite", {g});
  Call("file_bin_close", {g});
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(Read("a.txt"), "");

  // With the flag off the same calls go through.
  g_run.secure_mode = false;
  double h = Call("file_text_open_append", {"save\\a.txt"}).real;
  Call("file_text_write_string", {h, "+"});
  Call("file_text_close", {h});
  EXPECT_EQ(Read("save/a.txt"), "keep+");
  EXPECT_TRUE(TakeMessages().empty());
}

}  // namespace
}  // namespace filetest
