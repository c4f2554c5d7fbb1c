// The file system built-ins: tests and changes of files and folders through
// the path translator, the file search, file names taken apart, included
// files, programs started without a shell, and secure mode's refusals.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/loop/run_state.h"
#include "core/loading/application.h"
#include "platform/files/self_exe.h"
#include "tests/support/fixtures/file_fixture.h"

namespace filetest {
namespace {

using Messages = std::vector<std::string>;

class FileSystem : public FileTest {};

TEST_F(FileSystem, FileNamesTakenApart) {
  // Each case names a filename_* built-in, the name passed to it and the exact string it must
  // return. Only a backslash or a drive colon splits a name, so "a/b" stays whole as the name
  // part.
  struct RCase {
    const char* function;
    const char* name;
    const char* result;
  };
  // The extension is what follows the last dot after the last backslash. So "a.b\\c" has none, and
  // "a.tar.gz" gives ".gz". A name starting with two backslashes has the server and share as its
  // drive, so "\\\\srv\\share\\dir\\f" gives "\\\\srv\\share".
  const RCase cases[] = {
      {"filename_dir", "C:\\games\\x.txt", "C:\\games"},
      {"filename_path", "C:\\games\\x.txt", "C:\\games\\"},
      {"filename_name", "C:\\games\\x.txt", "x.txt"},
      {"filename_drive", "C:\\games\\x.txt", "C:"},
      {"filename_ext", "C:\\games\\x.txt", ".txt"},
      {"filename_dir", "C:\\", "C:\\"},
      {"filename_dir", "\\x", "\\"},
      {"filename_dir", "x.txt", ""},
      {"filename_dir", "a\\\\b", "a\\\\"},
      {"filename_name", "d:x", "x"},
      {"filename_name", "a/b", "a/b"},  // a slash is no delimiter here
      {"filename_ext", "a.b\\c", ""},
      {"filename_ext", "a.tar.gz", ".gz"},
      {"filename_drive", "\\\\srv\\share\\dir\\f", "\\\\srv\\share"},
      {"filename_drive", "\\\\srv\\share", "\\\\srv\\share"},
      {"filename_drive", "\\\\", "\\\\"},
      {"filename_drive", "games\\x", ""},
  };
  // All cases share one loop, so the function and the name are streamed to say which case failed.
  for (const RCase& c : cases) EXPECT_EQ(Call(c.function, {c.name}).Str(), c.result) << c.function << " " << c.name;
  EXPECT_EQ(Call("filename_change_ext", {"a.txt", ".ini"}).Str(), "a.ini");
  EXPECT_EQ(Call("filename_change_ext", {"a", ".ini"}).Str(), "a.ini");
  // The dot in the folder part "d.x" is no extension, so ".ini" is added after "a" and nothing is
  // replaced.
  EXPECT_EQ(Call("filename_change_ext", {"d.x\\a", ".ini"}).Str(), "d.x\\a.ini");
}

// Built-ins get backslash paths in any letter case, while Read and Exists use the real slash
// paths. So "one.TXT" finding "One.txt" shows that the translator matches names without regard to
// case.
TEST_F(FileSystem, FilesAndFoldersChangeThroughTheTranslator) {
  Write("One.txt", "1");
  EXPECT_EQ(Call("file_exists", {"one.TXT"}).real, 1);
  // One call makes all three levels, since "A\\B\\c" exists right afterwards.
  Call("directory_create", {"a\\b\\c"});
  EXPECT_EQ(Call("directory_exists", {"A\\B\\c"}).real, 1);
  EXPECT_EQ(Call("file_exists", {"a\\b"}).real, 0);  // a folder is no file
  Call("file_copy", {"one.txt", "a\\b\\c\\two.txt"});
  Write("three.txt", "old");
  Call("file_copy", {"one.txt", "three.txt"});  // replaces
  EXPECT_EQ(Read("a/b/c/two.txt"), "1");
  EXPECT_EQ(Read("three.txt"), "1");
  Write("four.txt", "4");
  // Renaming onto an existing file does nothing, so four.txt is still there for the rename below.
  Call("file_rename", {"four.txt", "three.txt"});  // an existing target stays
  EXPECT_EQ(Read("three.txt"), "1");
  Call("file_rename", {"four.txt", "a\\five.txt"});
  EXPECT_EQ(Read("a/five.txt"), "4");
  Call("file_delete", {"ONE.txt"});
  Call("file_delete", {"a"});  // folders are never deleted
  EXPECT_FALSE(Exists("One.txt"));
  EXPECT_TRUE(Exists("a"));
  // None of the calls above leaves a message, not even the rename that did nothing or the folder
  // delete that was ignored.
  EXPECT_TRUE(TakeMessages().empty());

  // A missing file gives -1. For a file that exists, the answer is 1 or 0 by whether it has the
  // asked attribute, as the read-only file and the folder below show.
  EXPECT_EQ(Call("file_attributes", {"missing", 1.0}).real, -1);
  Write("ro.txt", "r");
  chmod(PathOf("ro.txt").c_str(), 0444);
  EXPECT_EQ(Call("file_attributes", {"ro.txt", 1.0}).real, 1);
  EXPECT_EQ(Call("file_attributes", {"ro.txt", 16.0}).real, 0);
  EXPECT_EQ(Call("file_attributes", {"a", 16.0}).real, 1);
}

TEST_F(FileSystem, TheSearchListsMatchesByMaskAndAttributes) {
  Write("b.txt", "");
  Write("A.TXT", "");
  Write("c.dat", "");
  Write("noext", "");
  Write(".hidden.txt", "");
  mkdir(PathOf("sub.txt").c_str(), 0777);
  auto all = [](std::string first) {
    std::vector<std::string> names;
    // The first answer is kept, then file_find_next is called until it returns an empty string. An
    // empty first answer gives an empty list.
    for (std::string n = std::move(first); !n.empty(); n = Call("file_find_next").Str()) names.push_back(n);
    return names;
  };
  using Names = std::vector<std::string>;
  // With attributes 0, the search skips the dot-named file, the folder and the "." and ".."
  // entries. With 2 the dot-named file joins, and with 16 the folders and both dot entries join.
  EXPECT_EQ(all(Call("file_find_first", {"*.txt", 0.0}).Str()), (Names{"A.TXT", "b.txt"}));
  // As on Windows, "*.*" also matches "noext", a name without a dot.
  EXPECT_EQ(all(Call("file_find_first", {"*.*", 0.0}).Str()), (Names{"A.TXT", "b.txt", "c.dat", "noext"}));
  EXPECT_EQ(all(Call("file_find_first", {"*.txt", 2.0}).Str()), (Names{".hidden.txt", "A.TXT", "b.txt"}));
  EXPECT_EQ(all(Call("file_find_first", {"*", 16.0}).Str()),
            (Names{".", "..", "A.TXT", "b.txt", "c.dat", "noext", "sub.txt"}));
  EXPECT_EQ(all(Call("file_find_first", {"?.dat", 0.0}).Str()), (Names{"c.dat"}));
  // The mask's folder part also goes through the translator. "SUB.TXT\\..\\" leads back to the
  // game folder, so only c.dat matches.
  EXPECT_EQ(all(Call("file_find_first", {"SUB.TXT\\..\\*.dat", 0.0}).Str()), (Names{"c.dat"}));
  EXPECT_EQ(Call("file_find_first", {"*.none", 0.0}).Str(), "");
  // Past the last match the answer stays empty until a new search.
  Call("file_find_first", {"c.dat", 0.0});
  EXPECT_EQ(Call("file_find_next").Str(), "");
  EXPECT_EQ(Call("file_find_next").Str(), "");
  Call("file_find_first", {"b.txt", 0.0});
  // file_find_close ends the search, so the next call has nothing left to return.
  Call("file_find_close");
  EXPECT_EQ(Call("file_find_next").Str(), "");
}

TEST_F(FileSystem, CommandLineEnvironmentAndDisk) {
  // g_application is shared by every test, so its arguments are saved here and restored below.
  std::vector<std::string> saved = g_application.arguments;
  g_application.arguments = {"runner", "-a", "two words"};
  // The list holds three entries, but the count leaves out the runner's own name and gives 2.
  EXPECT_EQ(Call("parameter_count").real, 2);
  // Index 0 gives the executable's real path, not the "runner" stored in the list.
  EXPECT_EQ(Call("parameter_string", {0.0}).Str(), platform::SelfExePath());
  EXPECT_EQ(Call("parameter_string", {2.0}).Str(), "two words");
  EXPECT_EQ(Call("parameter_string", {3.0}).Str(), "");
  EXPECT_EQ(Call("parameter_string", {-1.0}).Str(), "");
  g_application.arguments = saved;
  // The value holds an '=' and still comes back whole. The variable is removed afterwards so that
  // no later test sees it.
  setenv("FILE_TEST_VALUE", "v=1", 1);
  EXPECT_EQ(Call("environment_get_variable", {"FILE_TEST_VALUE"}).Str(), "v=1");
  EXPECT_EQ(Call("environment_get_variable", {"FILE_TEST_UNSET_NAME"}).Str(), "");
  unsetenv("FILE_TEST_VALUE");

  // With no argument, or with "", both calls measure the disk under the game folder.
  double free_here = Call("disk_free").real;
  double size_here = Call("disk_size", {""}).real;
  EXPECT_GT(free_here, 0);
  EXPECT_GE(size_here, free_here);
  EXPECT_GT(Call("disk_size", {"c"}).real, 0);
  // "c" and "C:\\games" name the same drive, so their sizes must be equal. A name like "1" gets
  // -1.
  EXPECT_EQ(Call("disk_size", {"c"}).real, Call("disk_size", {"C:\\games"}).real);
  EXPECT_EQ(Call("disk_free", {"1"}).real, -1);
}

TEST_F(FileSystem, ProgramsGetTheirArgumentsWithoutAShell) {
  // Waiting: the program has ended when the call returns.
  Call("execute_program", {"/bin/sh", "-c \"echo waited > out.txt\"", 1.0});
  // The second argument is split as a command line, so the quotes keep "echo waited > out.txt" as
  // the one -c argument. /bin/sh does the redirect itself.
  EXPECT_EQ(Read("out.txt"), "waited\n");
  // The game's text reaches the program as plain arguments: nothing runs the
  // "; touch x" or the substitutions.
  Call("execute_program", {"/bin/echo", "a; touch x $(touch y) `touch z` | touch w", 1.0});
  // Each name is a file that the shell syntax in the text would have made, had any part of it run.
  for (const char* name : {"x", "y", "z", "w", "touch"}) EXPECT_FALSE(Exists(name)) << name;
  // Not waiting: the call returns while the program waits for a file that
  // only appears afterwards.
  Call("execute_program",
       {"/bin/sh", "-c \"while [ ! -e go ]; do sleep 0.01; done; touch done\"", 0.4});
  // This is checked right after the call, while the program still loops waiting for "go".
  EXPECT_FALSE(Exists("done"));
  Write("go", "");
  // The loop polls up to 1000 times at 10 ms each, about ten seconds, so a slow machine still
  // passes.
  for (int i = 0; i < 1000 && !Exists("done"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(Exists("done"));
  EXPECT_TRUE(TakeMessages().empty());

  Call("execute_program", {"no_such_program_here", "", 1.0});
  Call("execute_shell", {"no such document.txt", ""});
  // A failure leaves only a message, and execute_shell reports a document with the same "Cannot
  // execute" wording.
  EXPECT_EQ(TakeMessages(),
            (Messages{"Cannot execute no_such_program_here", "Cannot execute no such document.txt"}));
}

TEST_F(FileSystem, MissingIncludedFiles) {
  Call("export_include_file", {"none.dat"});
  Call("export_include_file_location", {"none.dat", "x.dat"});
  Call("discard_include_file", {"none.dat"});
  // Each call on the missing file leaves exactly one message. The located export uses the same
  // text as the plain one.
  EXPECT_EQ(TakeMessages(), (Messages{"Trying to export non-existing file.", "Trying to export non-existing file.",
                                      "Trying to discard non-existing file."}));
}

// Every refusal of this group, with the flag on (message, nothing done) and
// off (done, no message).
TEST_F(FileSystem, SecureModeRefusals) {
  struct RCase {
    const char* name;
    std::vector<RValue> args;
    const char* message;  // with the flag on; "" when allowed
    const char* made;     // a file the call makes when it runs, or ""
  };
  // The refused cases name a path with a folder part (with a backslash or a slash) or start a
  // program. The last two cases use plain names and pass on both passes.
  const RCase cases[] = {
      {"file_delete", {"d\\victim.txt"}, "In Secure mode you cannot delete file d\\victim.txt", ""},
      {"file_rename", {"src.txt", "d/moved.txt"}, "In Secure mode you cannot rename file src.txt into d/moved.txt",
       "d/moved.txt"},
      {"file_copy", {"src.txt", "d\\copy.txt"}, "In Secure mode you cannot copy file src.txt to d\\copy.txt",
       "d/copy.txt"},
      {"file_copy", {"d\\victim.txt", "copy2.txt"}, "In Secure mode you cannot copy file d\\victim.txt to copy2.txt",
       "copy2.txt"},
      {"directory_create", {"d\\new"}, "In Secure mode you cannot create directory d\\new", "d/new"},
      {"execute_program", {"/bin/sh", "-c \"touch ran\"", 1.0}, "In Secure mode you cannot execute program /bin/sh",
       "ran"},
      {"execute_shell", {"nothing.txt", ""}, "In Secure mode you cannot execute program nothing.txt", ""},
      {"export_include_file_location", {"none.dat", "x.dat"}, "In secure mode you cannot export a file to a location.",
       ""},
      // Plain names in the game's folder stay allowed.
      {"file_copy", {"src.txt", "plain.txt"}, "", "plain.txt"},
      {"directory_create", {"plainfolder"}, "", "plainfolder"},
  };
  for (bool secure : {true, false}) {
    // Each pass makes "d" first, because the cases write into it.
    mkdir(PathOf("d").c_str(), 0777);
    for (const RCase& c : cases) {
      // execute_shell is run only with the flag on. With it off, it would try to open the document
      // on a desktop this machine lacks.
      if (!secure && std::string(c.name) == "execute_shell") continue;  // no desktop here
      // The victim and the source are written again before each case, so a delete or rename in one
      // case cannot change the next.
      Write("d/victim.txt", "v");
      Write("src.txt", "s");
      g_run.secure_mode = secure;
      Call(c.name, c.args);
      // The flag is on only for the call itself, so the checks below run with it off.
      g_run.secure_mode = false;
      Messages got = TakeMessages();
      // A case with an empty message is refused on neither pass.
      bool refused = secure && *c.message;
      if (refused) {
        EXPECT_EQ(got, Messages{c.message}) << c.name;
      } else if (std::string(c.name) != "export_include_file_location") {
        EXPECT_TRUE(got.empty()) << c.name << ": " << (got.empty() ? "" : got[0]);
      }
      if (*c.made) {
        // The made file exists exactly when the call was not refused, for example d/new after
        // directory_create.
        EXPECT_EQ(Exists(c.made), !refused) << c.name << " " << c.made;
      }
      if (std::string(c.name) == "file_delete") {
        // The victim is still there only when the delete was refused.
        EXPECT_EQ(Exists("d/victim.txt"), refused);
      }
    }
  }
}

}  // namespace
}  // namespace filetest
