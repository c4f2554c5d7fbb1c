// Binary files are written in place at their position, so every other view
// of the file (another handle, a reader, a copy, a link, a rename, the file's
// permissions, a device, a size past memory) sees what the file system says,
// as for any program; the step rule comes from the old bytes kept in the
// journal, not from a copy of the file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "functions/function_file.h"
#include "tests/support/fixtures/file_fixture.h"

namespace filetest {
namespace {

namespace fs = std::filesystem;
using Messages = std::vector<std::string>;

class BinaryInPlace : public FileTest {
 protected:
  // Ends the current step, the boundary that several cases put between writes from different
  // handles.
  static void Step() { MarkWrittenFilesWhole(); }
  // One call per byte, so the bytes land at the handle's position one after another and the
  // position moves past each.
  static void WriteBytes(double f, std::initializer_list<int> bytes) {
    for (int b : bytes) Call("file_bin_write_byte", {f, double(b)});
  }
  // Makes count single-byte reads from the handle's position, each real result truncated to an
  // int.
  static std::vector<int> ReadBytes(double f, int count) {
    std::vector<int> bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(int(Call("file_bin_read_byte", {f}).real));
    return bytes;
  }
};

// The cases share one fixture and run in order, so each works on file names of its own.
TEST_F(BinaryInPlace, EveryViewOfTheFileSeesWhatTheFileSystemSays) {
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  // Each row pairs a name for the failure trace with a body that makes its own calls and checks.
  const Case cases[] = {
      {"two handles in one step keep both their bytes",
       [&] {
         const double a = Call("file_bin_open", {"two.bin", 2.0}).real;
         const double b = Call("file_bin_open", {"two.bin", 2.0}).real;
         WriteBytes(a, {1, 2, 3});
         // b starts at offset 3, just past a's three bytes, so the two handles' writes together
         // give bytes 1 to 5.
         Call("file_bin_seek", {b, 3.0});
         WriteBytes(b, {4, 5});
         Call("file_bin_close", {a});
         Call("file_bin_close", {b});
         EXPECT_EQ(Read("two.bin"), "\x01\x02\x03\x04\x05");
       }},
      {"a handle kept across steps keeps another handle's bytes",
       [&] {
         const double kept = Call("file_bin_open", {"kept.bin", 2.0}).real;
         WriteBytes(kept, {'k', 'k'});
         Step();
         const double other = Call("file_bin_open", {"kept.bin", 2.0}).real;
         // other writes 'o','o' at offsets 2 and 3, then kept, still at offset 2, writes 'K' over
         // the first 'o': "kk" + "K" + "o" gives "kkKo".
         Call("file_bin_seek", {other, 2.0});
         WriteBytes(other, {'o', 'o'});
         Call("file_bin_close", {other});
         Step();
         WriteBytes(kept, {'K'});
         Step();
         Call("file_bin_close", {kept});
         EXPECT_EQ(Read("kept.bin"), "kkKo");
       }},
      {"a read handle sees another handle's writes",
       [&] {
         // Three zero bytes give the reader something to read before the writer has written
         // anything.
         Write("seen.bin", std::string(3, '\0'));
         const double reader = Call("file_bin_open", {"seen.bin", 0.0}).real;
         const double writer = Call("file_bin_open", {"seen.bin", 1.0}).real;
         WriteBytes(writer, {200, 200, 201});
         // The reader sees the writer's bytes while both handles are still open.
         EXPECT_EQ(ReadBytes(reader, 3), (std::vector<int>{200, 200, 201}));
         Call("file_bin_close", {reader});
         Call("file_bin_close", {writer});
       }},
      {"a text read and a copy in the same step see the new bytes",
       [&] {
         // "new" overwrites the first three bytes, so the CR LF stays: the text read stops at the
         // line end with "new" and the copy holds all five bytes.
         Write("text.bin", "old\r\n");
         const double f = Call("file_bin_open", {"text.bin", 2.0}).real;
         WriteBytes(f, {'n', 'e', 'w'});
         const double t = Call("file_text_open_read", {"text.bin"}).real;
         EXPECT_EQ(Call("file_text_read_string", {t}).Str(), "new");
         Call("file_text_close", {t});
         Call("file_copy", {"text.bin", "copy.bin"});
         EXPECT_EQ(Read("copy.bin"), "new\r\n");
         Call("file_bin_close", {f});
       }},
      {"a file renamed while open takes the writes under its new name",
       [&] {
         Write("before.bin", "abc");
         const double f = Call("file_bin_open", {"before.bin", 2.0}).real;
         // 'A' replaces 'a' at offset 0 and 'B', written after the rename, replaces 'b' at offset
         // 1: "ABc" under the new name.
         WriteBytes(f, {'A'});
         Call("file_rename", {"before.bin", "after.bin"});
         WriteBytes(f, {'B'});
         Step();
         Call("file_bin_close", {f});
         EXPECT_FALSE(Exists("before.bin"));
         EXPECT_EQ(Read("after.bin"), "ABc");
       }},
      {"a file deleted while open stays deleted",
       [&] {
         const double f = Call("file_bin_open", {"gone.bin", 2.0}).real;
         WriteBytes(f, {1});
         Call("file_delete", {"gone.bin"});
         WriteBytes(f, {2});
         // The step after the delete must not bring the file back.
         Step();
         Call("file_bin_close", {f});
         EXPECT_FALSE(Exists("gone.bin"));
       }},
      {"a symbolic link's target gets the data and the link stays",
       [&] {
         fs::create_directory(PathOf("synced"));
         Write("synced/save.bin", "old");
         // The link points into a folder of its own, so its target is written through the link.
         fs::create_symlink(PathOf("synced/save.bin"), PathOf("link.bin"));
         const double f = Call("file_bin_open", {"link.bin", 2.0}).real;
         WriteBytes(f, {'n'});
         Step();
         Call("file_bin_close", {f});
         EXPECT_TRUE(fs::is_symlink(PathOf("link.bin")));
         // 'n' overwrites the target's first byte: "old" becomes "nld".
         EXPECT_EQ(Read("synced/save.bin"), "nld");
       }},
      {"a hard link is not split",
       [&] {
         Write("one.bin", "old");
         fs::create_hard_link(PathOf("one.bin"), PathOf("two_names.bin"));
         const double f = Call("file_bin_open", {"one.bin", 1.0}).real;
         // The handle truncates the file itself, so both names still share one file and the second
         // name reads "new".
         Call("file_bin_rewrite", {f});
         WriteBytes(f, {'n', 'e', 'w'});
         Step();
         Call("file_bin_close", {f});
         EXPECT_EQ(fs::hard_link_count(PathOf("one.bin")), 2u);
         EXPECT_EQ(Read("two_names.bin"), "new");
       }},
      {"a write-protected file is refused",
       [&] {
         // Root may write any file: the refusal is the file system's, and
         // it makes none for root.
         if (geteuid() == 0) {
           std::printf("row skipped as root: a write-protected file is no refusal for root\n");
           return;
         }
         Write("locked.bin", "old");
         // Read-only for everyone, so opening for writing must fail with -1 and one message,
         // leaving the contents as they were.
         fs::permissions(PathOf("locked.bin"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         EXPECT_EQ(Call("file_bin_open", {"locked.bin", 1.0}).real, -1);
         EXPECT_EQ(TakeMessages(), Messages{"Error opening binary file."});
         EXPECT_EQ(Read("locked.bin"), "old");
       }},
      {"/dev/null opens and takes writes",
       [&] {
         const double f = Call("file_bin_open", {"/dev/null", 1.0}).real;
         EXPECT_GE(f, 1);
         WriteBytes(f, {1, 2});
         Step();
         Call("file_bin_close", {f});
         EXPECT_TRUE(fs::is_character_file("/dev/null"));
       }},
      {"a file over 1 GiB opens and is written where asked",
       [&] {
         // 2^30 + 5 bytes; truncate makes the file sparse, and if it fails the row returns without
         // checking anything.
         const int64_t size = (int64_t(1) << 30) + 5;
         Write("huge.bin", "");
         if (truncate(PathOf("huge.bin").c_str(), off_t(size)) != 0) return;
         const double f = Call("file_bin_open", {"huge.bin", 2.0}).real;
         ASSERT_GE(f, 1);
         EXPECT_EQ(Call("file_bin_size", {f}).real, double(size));
         // Offset size - 1 is the last byte, so the write does not grow the file.
         Call("file_bin_seek", {f, double(size - 1)});
         WriteBytes(f, {'z'});
         Step();
         // The write moved the position past the byte, so a seek back is needed to read it.
         Call("file_bin_seek", {f, double(size - 1)});
         EXPECT_EQ(ReadBytes(f, 1), std::vector<int>{'z'});
         Call("file_bin_close", {f});
         EXPECT_EQ(fs::file_size(PathOf("huge.bin")), uint64_t(size));
       }},
  };
  for (const Case& c : cases) {
    // Failures inside run carry this row's name.
    SCOPED_TRACE(c.what);
    c.run();
    // No row may leave a message behind, so the one row that expects a message takes it itself.
    EXPECT_EQ(TakeMessages(), Messages{});
  }
}

// Writes are in the file at once; a read sees them, the gap a seek past the
// end leaves holds zeros, and a handle opened for writing only cannot read.
TEST_F(BinaryInPlace, WritesAreInTheFileAtOnce) {
  Write("b.bin", "abcdef");
  const double f = Call("file_bin_open", {"b.bin", 2.0}).real;
  // Offset 8 is two past the six-byte end: 'z' there makes the size 9 and leaves offsets 6 and 7
  // holding zeros.
  Call("file_bin_seek", {f, 8.0});
  Call("file_bin_write_byte", {f, 'z'});
  EXPECT_EQ(Call("file_bin_size", {f}).real, 9);
  Call("file_bin_seek", {f, 6.0});
  EXPECT_EQ(Call("file_bin_read_byte", {f}).real, 0);
  // Reading the zero at offset 6 moves the position to 7.
  EXPECT_EQ(Call("file_bin_position", {f}).real, 7);
  Call("file_bin_seek", {f, 0.0});
  Call("file_bin_write_byte", {f, 'A'});
  EXPECT_EQ(Read("b.bin"), std::string("Abcdef\0\0z", 9));
  // A rewrite truncates to zero both what the handle sees and the file on disk.
  Call("file_bin_rewrite", {f});
  EXPECT_EQ(Call("file_bin_size", {f}).real, 0);
  EXPECT_EQ(Read("b.bin"), "");
  Call("file_bin_close", {f});
  // Mode 1 opens for writing only, so the read below fails and only the byte written before it
  // stays.
  const double w = Call("file_bin_open", {"b.bin", 1.0}).real;
  Call("file_bin_write_byte", {w, 1.0});
  Call("file_bin_seek", {w, 0.0});
  Call("file_bin_read_byte", {w});
  EXPECT_EQ(Read("b.bin"), "\x01");
  // Rewritten, it reads and writes.
  Call("file_bin_rewrite", {w});
  Call("file_bin_write_byte", {w, 2.0});
  Call("file_bin_seek", {w, 0.0});
  EXPECT_EQ(Call("file_bin_read_byte", {w}).real, 2);
  Call("file_bin_close", {w});
  // Only the read on the write-only handle failed, so this is the single message for the whole
  // test.
  EXPECT_EQ(TakeMessages(), Messages{"Error reading byte."});
  EXPECT_EQ(Read("b.bin"), "\x02");
}

}  // namespace
}  // namespace filetest
