// Files that a game writes are never left half-written: a text file opened
// for writing replaces the old one only when it is closed (or the game ends
// with it open), a write that fails keeps the old contents and is reported,
// an append that fails is cut back, a replaced file keeps its mode, and INI
// writes cannot be made to write lines of their own.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "core/loop/game_loop.h"
#include "core/saved_state/saved_game.h"
#include "platform/files/run_leftovers.h"
#include "platform/files/ini_file.h"
#include "platform/files/key_store.h"
#include "tests/support/fixtures/file_fixture.h"

namespace filetest {
namespace {

constexpr int kStoreLines = 300;

using Messages = std::vector<std::string>;

class FileSafety : public FileTest {
 protected:
  // Runs body under a file-size limit of limit bytes, SIGXFSZ ignored as the
  // runner's start-up does.
  template <typename Body>
  void UnderSizeLimit(rlim_t limit, Body body) {
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    struct rlimit small = old_limit;
    small.rlim_cur = limit;
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    body();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
  }
  // Rewrites the four stores once with n.
  static void WriteStores(int n) {
    const std::string s = std::to_string(n);
    const double f = Call("file_text_open_write", {"store.txt"}).real;
    for (int i = 0; i < kStoreLines; ++i) {
      Call("file_text_write_string", {f, s});
      Call("file_text_writeln", {f});
    }
    Call("file_text_close", {f});
    Call("ini_open", {"store.ini"});
    Call("ini_write_string", {"s", "a", s});
    Call("ini_write_string", {"s", "b", s});
    Call("ini_close");
    Call("registry_write_string", {"n", s});
    Call("game_save", {"slot.sav"});
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder_))
      if (e.path().filename() != "config") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(FileSafety, ATextFileReplacesTheOldOneWhenClosed) {
  // The numbered and the legacy writer alike.
  for (const bool numbered : {true, false}) {
    Write("t.txt", "old");
    double f = 0;
    if (numbered) {
      f = Call("file_text_open_write", {"t.txt"}).real;
      Call("file_text_write_string", {f, "new"});
      Call("file_text_writeln", {f});
    } else {
      Call("file_open_write", {"t.txt"});
      Call("file_write_string", {"new"});
      Call("file_writeln");
    }
    EXPECT_EQ(Read("t.txt"), "old") << numbered;
    if (numbered)
      Call("file_text_close", {f});
    else
      Call("file_close");
    EXPECT_EQ(Read("t.txt"), "new\r\n") << numbered;
  }
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"t.txt"}));
}

TEST_F(FileSafety, AFailedWriteKeepsTheOldContentsAndIsReported) {
  Write("t.txt", "old");
  Write("log.txt", "start");
  UnderSizeLimit(64, [&] {
    const double f = Call("file_text_open_write", {"t.txt"}).real;
    Call("file_text_write_string", {f, std::string(100, 'x')});
    Call("file_text_close", {f});
    const double a = Call("file_text_open_append", {"log.txt"}).real;
    Call("file_text_write_string", {a, "+more"});
    Call("file_text_write_string", {a, std::string(100, 'y')});
    Call("file_text_close", {a});
  });
  EXPECT_EQ(TakeMessages(), (Messages{"Error writing file.", "Error closing file.", "Error writing file."}));
  EXPECT_EQ(Read("t.txt"), "old");
  EXPECT_EQ(Read("log.txt"), "start+more");  // the failed write cut back off
  EXPECT_EQ(Entries(), (std::vector<std::string>{"log.txt", "t.txt"}));
}

// A rewritten file keeps the mode it had, whichever writer replaces it; a
// new one gets the usual mode under the umask, not a private one.
TEST_F(FileSafety, RewrittenFilesKeepTheirMode) {
  const mode_t mask = umask(0);
  umask(mask);
  const std::string key_store = "config/vantrel/HKEY_CURRENT_USER.reg";
  const std::vector<std::string> stores = {"store.txt", "store.ini", key_store, "slot.sav"};
  auto octal = [](mode_t mode) {
    char text[16];
    snprintf(text, sizeof text, "%04o", unsigned(mode));
    return std::string(text);
  };
  auto mode = [&](const std::string& name) {
    struct stat st;
    return stat(PathOf(name).c_str(), &st) == 0 ? octal(st.st_mode & 07777) : "missing";
  };
  WriteStores(1);
  for (const std::string& name : stores) {
    EXPECT_EQ(mode(name), octal(0666 & ~mask)) << name;
    ASSERT_EQ(chmod(PathOf(name).c_str(), 0604), 0) << name;
  }
  WriteStores(2);
  for (const std::string& name : stores) EXPECT_EQ(mode(name), "0604") << name;
  EXPECT_TRUE(TakeMessages().empty());
}

// A device is written as it is: renaming a file over it would replace it.
TEST_F(FileSafety, DevicesAreWrittenInPlaceNeverReplaced) {
  Write("src.txt", "s");
  const double f = Call("file_text_open_write", {"/dev/null"}).real;
  Call("file_text_write_string", {f, "x"});
  Call("file_text_close", {f});
  Call("file_copy", {"src.txt", "/dev/null"});
  Call("ini_open", {"g.ini"});
  EXPECT_TRUE(TakeMessages().empty());
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(FileSafety, FilesLeftOpenAreWrittenWhenTheGameEnds) {
  const double f = Call("file_text_open_write", {"left.txt"}).real;
  Call("file_text_write_string", {f, "a"});
  Call("file_text_writeln", {f});
  Call("file_open_append", {"legacy.txt"});
  Call("file_write_string", {"b"});
  Call("file_writeln");
  EXPECT_FALSE(Exists("left.txt"));
  EndGame();  // every way the game ends (end, restart, abort, window closed) goes through it
  EXPECT_EQ(Read("left.txt"), "a\r\n");
  EXPECT_EQ(Read("legacy.txt"), "b\r\n");
  // The slots are free again.
  EXPECT_EQ(Call("file_text_open_write", {"again.txt"}).real, 1);
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(FileSafety, IniLineBreaksAreRefusedAndKeysWithEqualsReadBack) {
  Call("ini_open", {"g.ini"});
  const std::string lf = "\n", cr = "\r";
  Call("ini_write_string", {"A", "k", "x" + lf + "[Evil]" + lf + "y=1"});
  Call("ini_write_string", {"A" + cr + "[Evil]", "k", "v"});
  Call("ini_write_string", {"A", "k" + lf + "y", "v"});
  EXPECT_EQ(TakeMessages(), Messages(3, "INI sections, keys and values cannot hold line breaks."));
  EXPECT_EQ(Call("ini_section_exists", {"Evil"}).real, 0);
  EXPECT_FALSE(Exists("g.ini"));
  Call("ini_write_string", {"A", "a=b", "1"});
  Call("ini_write_string", {"A", "a", "2"});
  EXPECT_EQ(Call("ini_read_string", {"A", "a=b", "none"}).Str(), "1");
  EXPECT_EQ(Call("ini_read_string", {"A", "a", "none"}).Str(), "2");
  EXPECT_EQ(Call("ini_key_exists", {"A", "a=b"}).real, 1);
  EXPECT_TRUE(TakeMessages().empty());
}

// A file larger than the machine's memory (here a sparse one of 4 TiB) is
// refused by everything that reads a file whole, instead of ending the
// program when its buffer cannot be made; an INI file that cannot be read is
// not replaced. A copy goes piece by piece and keeps every byte.
TEST_F(FileSafety, FilesTooLargeForMemoryAreRefusedAndCopiesKeepEveryByte) {
  Write("huge.ini", "");
  if (truncate(PathOf("huge.ini").c_str(), off_t(1) << 42) != 0) GTEST_SKIP() << "no sparse files here";
  Call("ini_open", {"huge.ini"});
  EXPECT_EQ(Call("ini_read_string", {"A", "k", "none"}).Str(), "none");
  Call("ini_write_string", {"A", "k", "v"});
  Call("ini_close");
  EXPECT_EQ(TakeMessages(), Messages{"Error writing INI file."});
  struct stat st;
  ASSERT_EQ(stat(PathOf("huge.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, off_t(1) << 42);

  std::string bytes(200000, '\0');
  std::mt19937 random(7);
  for (char& c : bytes) c = char(random());
  Write("src.bin", bytes);
  Call("file_copy", {"src.bin", "copy.bin"});
  EXPECT_EQ(Read("copy.bin"), bytes);
  EXPECT_TRUE(TakeMessages().empty());
}

// A process that rewrites a text file, an INI file, the key store and a
// saved game over and over is killed at 20 random moments; each store then
// holds a whole version, and the sweep the next start makes leaves no
// partial file behind.
TEST_F(FileSafety, KillsAtRandomMomentsLeaveEveryStoreWhole) {
  const std::vector<uint8_t> save = SavedGameBytes();
  std::mt19937 random(std::random_device{}());
  for (int run = 1; run <= 20; ++run) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int n = run * 100000;; ++n) WriteStores(n);
    }
    // The moment is random; whatever it is, the stores must be whole.
    usleep(useconds_t(random() % 40000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (Exists("store.txt")) {
      const std::string text = Read("store.txt");
      const std::string line = text.substr(0, text.find("\r\n") + 2);
      std::string whole;
      for (int i = 0; i < kStoreLines; ++i) whole += line;
      EXPECT_TRUE(line.size() > 2 && text == whole) << run << ": " << text.size() << " bytes";
    }
    if (Exists("store.ini")) {
      std::string a, b;
      EXPECT_TRUE(platform::IniReadValue(PathOf("store.ini"), "s", "a", a)) << run;
      // b is written after a, so it is never ahead; a run killed between
      // the two leaves b as an earlier run wrote it. Every value written is
      // at least 100000: a shorter one would be cut off.
      if (platform::IniReadValue(PathOf("store.ini"), "s", "b", b)) {
        EXPECT_TRUE(std::stoi(b) >= 100000 && std::stoi(a) >= std::stoi(b)) << run << ": " << a << " " << b;
      }
      EXPECT_GE(std::stoi(a), 100000) << run;
    }
    platform::RKeyValue value;
    if (Exists("config/vantrel/HKEY_CURRENT_USER.reg")) {
      EXPECT_TRUE(platform::KeyStoreReadValue(platform::KeyRoot::CurrentUser, "\\Software\\Vantrel\\4242", "n", value))
          << run;
    }
    if (Exists("slot.sav")) {
      const std::string saved = Read("slot.sav");
      EXPECT_TRUE(std::vector<uint8_t>(saved.begin(), saved.end()) == save) << run;
    }
  }
  // What the next start does in each folder it writes to.
  platform::RemoveDeadPartialFiles(folder_);
  platform::RemoveDeadPartialFiles(folder_ + "/config/vantrel");
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder_))
    EXPECT_NE(e.path().filename().string().rfind(".vt-part-", 0), 0u) << e.path();
}

}  // namespace
}  // namespace filetest
