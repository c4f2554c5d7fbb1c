// The key store under a hostile game and a hostile machine: a store that
// cannot be read keeps secure mode on, writes are held to a byte budget so
// that no game can grow the store past what is read, a linked store is
// written through its target, a lock held elsewhere is waited for a bounded
// time, and new keys take the form of the file's other keys.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/loading/secure_mode.h"
#include "core/loop/run_state.h"
#include "platform/files/file_ops.h"
#include "platform/files/key_store.h"
#include "tests/support/fixtures/file_fixture.h"

namespace filetest {
namespace {

namespace fs = std::filesystem;
using Messages = std::vector<std::string>;
using platform::KeyRoot;

constexpr const char* kPreferences = "[HKEY_CURRENT_USER\\Software\\Vantrel\\Version 8\\Preferences]\n"
                                     "\"Warning\"=dword:00000001\n";

class SecureStore : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    store_ = platform::KeyStoreFile(KeyRoot::CurrentUser);
    fs::create_directories(fs::path(store_).parent_path());
  }
  void TearDown() override {
    platform::SetKeyStoreLimits(platform::RKeyStoreLimits{});
    platform::SetFolderLockWait(10000);
    FileTest::TearDown();
  }
  void WriteStore(const std::string& bytes) const {
    fs::remove_all(store_);
    Write(fs::relative(store_, folder_).string(), bytes);
  }
  std::string ReadStore() const { return Read(fs::relative(store_, folder_).string()); }
  // Secure mode as start-up reads it, with what it said on standard error.
  static bool SecureModeRead(std::string& said) {
    g_run.secure_mode = false;
    testing::internal::CaptureStderr();
    ReadSecureMode();
    said = testing::internal::GetCapturedStderr();
    return g_run.secure_mode;
  }
  std::string store_;
};

platform::RKeyValue Text(const std::string& s) {
  platform::RKeyValue v;
  v.text = s;
  return v;
}

// Runs body in a child process that a hang ends after a few seconds; true
// when body returned true.
template <typename Body>
bool InChildWithoutHanging(Body body) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(20);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The preference may be in a store that is there but cannot be read: the
// person who set it believes secure mode on, so it stays on, and is said.
TEST_F(SecureStore, AStoreThatCannotBeReadKeepsSecureModeOn) {
  std::string said;
  WriteStore(std::string(kPreferences) + std::string(2000, ';') + "\n");
  ASSERT_TRUE(SecureModeRead(said)) << said;
  platform::SetKeyStoreLimits({1024, 1024, 1024});  // the file is now past the read limit
  EXPECT_TRUE(SecureModeRead(said));
  EXPECT_NE(said.find("cannot be read"), std::string::npos) << said;
  platform::SetKeyStoreLimits(platform::RKeyStoreLimits{});

  fs::remove(store_);
  fs::create_directory(store_);  // a folder in the file's place
  EXPECT_TRUE(SecureModeRead(said));
  EXPECT_NE(said.find(store_), std::string::npos) << said;
  fs::remove(store_);
  ASSERT_EQ(mkfifo(store_.c_str(), 0600), 0);
  EXPECT_TRUE(SecureModeRead(said));
  fs::remove(store_);
  EXPECT_FALSE(SecureModeRead(said)) << "no store at all: off";
  EXPECT_EQ(said, "");
}

// A store that is a name but leads nowhere (a link into a repository of
// settings on a drive that is not mounted, or the store's folder linked so)
// may hold the preference too: secure mode stays on, and is said. A link
// loop and a link to a folder were already so; nothing at all is still off.
TEST_F(SecureStore, AStoreBehindALinkToNothingKeepsSecureModeOn) {
  const fs::path folder = fs::path(store_).parent_path();
  struct RCase {
    const char* what;
    std::function<void()> make;
  };
  const RCase cases[] = {
      {"the file a link to a missing file",
       [&] { fs::create_symlink(PathOf("unmounted/HKEY_CURRENT_USER.reg"), store_); }},
      {"the file a link to a link to nothing",
       [&] {
         fs::create_symlink(PathOf("missing.reg"), PathOf("hop.reg"));
         fs::create_symlink(PathOf("hop.reg"), store_);
       }},
      {"the folder a link to a missing folder",
       [&] {
         fs::remove_all(folder);
         fs::create_symlink(PathOf("unmounted/vantrel"), folder);
       }},
      {"a link loop", [&] { fs::create_symlink(store_, store_); }},
      {"a link to a folder", [&] { fs::create_symlink(folder_, store_); }},
  };
  for (const RCase& c : cases) {
    fs::remove_all(folder);
    fs::remove(PathOf("hop.reg"));
    fs::create_directories(folder);
    c.make();
    std::string said;
    EXPECT_EQ(platform::KeyStoreState(KeyRoot::CurrentUser), platform::KeyStoreFileState::Unreadable) << c.what;
    EXPECT_TRUE(SecureModeRead(said)) << c.what;
    EXPECT_NE(said.find(store_), std::string::npos) << c.what << ": " << said;
    EXPECT_NE(said.find("secure mode is on"), std::string::npos) << c.what << ": " << said;
    EXPECT_EQ(Call("registry_read_string", {"v"}).Str(), "") << c.what;
  }
  // A store that is simply not there, in a folder that is not there either.
  fs::remove_all(folder);
  std::string said;
  EXPECT_FALSE(SecureModeRead(said));
  EXPECT_EQ(said, "");
  // The link made good again: the store is read through it as before.
  fs::create_directories(PathOf("unmounted/vantrel"));
  Write("unmounted/vantrel/HKEY_CURRENT_USER.reg", kPreferences);
  fs::create_symlink(PathOf("unmounted/vantrel"), folder);
  EXPECT_TRUE(SecureModeRead(said));
  EXPECT_EQ(said, "");
}

// A name longer than the registry takes (255 characters a part of a key's
// path, 512 parts, 16,383 characters a value's name) is refused like any
// failed write, and the store stays as it was; names just within are kept.
// Asking whether a value exists never creates its key, in secure mode too.
TEST_F(SecureStore, NamesPastTheRegistrysLimitsAreRefused) {
  WriteStore(kPreferences);
  for (bool secure : {true, false}) {
    g_run.secure_mode = secure;
    EXPECT_EQ(Call("registry_exists_ext", {"Software\\" + std::string(1000, 'a'), "v"}).real, 0);
    EXPECT_EQ(Call("registry_exists", {std::string(20000, 'v')}).real, 0);
    EXPECT_EQ(ReadStore(), kPreferences) << secure;
  }
  g_run.secure_mode = false;
  std::string deep;
  for (int i = 0; i < 511; ++i) deep += "d\\";
  const std::string part255(255, 'k');
  struct RCase {
    std::string key, name;
    bool kept;
  };
  const RCase cases[] = {
      {"Software\\" + part255 + "\\" + part255, "v", true},
      {"/Software/" + part255 + "/", "v", true},
      {"Software\\" + part255 + "k", "v", false},
      {"Software\\" + part255 + "k\\x", "v", false},
      {deep + "e", "v", true},         // 512 parts
      {deep + "e\\f", "v", false},   // 513
      {"Software\\Names", std::string(16383, 'n'), true},
      {"Software\\Names", std::string(16384, 'n'), false},
  };
  for (const RCase& c : cases) {
    const std::string before = ReadStore();
    Call("registry_write_string_ext", {c.key, c.name, "kept"});
    const Messages said = TakeMessages();
    EXPECT_EQ(said.size(), c.kept ? 0u : 1u) << c.key.size() << " " << c.name.size();
    if (!c.kept && !said.empty()) {
      EXPECT_EQ(said[0].rfind("Failed to write registry value ", 0), 0u);
      EXPECT_EQ(ReadStore(), before);
    }
    EXPECT_EQ(Call("registry_read_string_ext", {c.key, c.name}).Str(), c.kept ? "kept" : "")
        << c.key.size() << " " << c.name.size();
  }
  // The game's own key and its highscores go through the same writer.
  Call("registry_write_string", {std::string(16384, 'n'), "x"});
  EXPECT_EQ(TakeMessages().size(), 1u);
  EXPECT_FALSE(platform::KeyStoreCreateKey(KeyRoot::CurrentUser, "Software\\" + part255 + "k"));
}

// Each line costs the reader a record many times its own size: a file of
// millions of line ends, far below the byte limit, would take gigabytes to
// read. It counts as a file that cannot be read, and is never replaced.
TEST_F(SecureStore, AStoreFloodedWithLinesIsNotRead) {
  const std::string flooded = "[Software\\A]\n\"v\"=\"x\"\n" + std::string(size_t(5) << 20, '\n');
  WriteStore(flooded);
  EXPECT_EQ(platform::KeyStoreState(KeyRoot::CurrentUser), platform::KeyStoreFileState::Unreadable);
  std::string said;
  EXPECT_TRUE(SecureModeRead(said));
  EXPECT_FALSE(platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "Software\\A", "w", Text("y")));
  EXPECT_EQ(fs::file_size(store_), flooded.size());

  // Writes are held to that count too: a game that makes key after key
  // never takes the file past what is read.
  WriteStore("[Software\\A]\n\"v\"=\"x\"\n");
  platform::RKeyStoreLimits limits;
  limits.read_lines = 8;
  platform::SetKeyStoreLimits(limits);
  for (int k = 1; k <= 4; ++k)  // each new key: a blank line and its own
    EXPECT_EQ(platform::KeyStoreCreateKey(KeyRoot::CurrentUser, "K" + std::to_string(k)), k <= 3) << k;
  EXPECT_EQ(platform::KeyStoreState(KeyRoot::CurrentUser), platform::KeyStoreFileState::Read);
  EXPECT_TRUE(platform::KeyStoreKeyExists(KeyRoot::CurrentUser, "K3"));
}

// Bytes the process has read so far through the system, whatever from.
uint64_t BytesReadByProcess() {
  std::ifstream io("/proc/self/io");
  std::string field;
  uint64_t value = 0;
  while (io >> field >> value)
    if (field == "rchar:") return value;
  return 0;
}

// A store refused for what reading it found (more lines than the reader
// takes) is judged once while it stays as it is: registry calls after the
// first, reads and writes, read none of it again, and still find nothing
// and write nothing; once the file
// changes it is judged afresh, and read when it is within the limit.
TEST_F(SecureStore, AStoreRefusedForItsLinesIsNotReadAgainUntilItChanges) {
  if (BytesReadByProcess() == 0) GTEST_SKIP() << "the system does not count the bytes a process reads";
  const std::string store = "[Software\\Vantrel\\4242]\n\"a\"=\"kept\"\n";
  const std::string padding = ";" + std::string(500, 'p') + "\n";
  std::string flooded = store;
  for (int i = 0; i < 2000; ++i) flooded += padding;
  WriteStore(flooded);
  platform::RKeyStoreLimits limits;
  limits.read_lines = 1000;
  platform::SetKeyStoreLimits(limits);
  EXPECT_EQ(Call("registry_read_string", {"a"}).Str(), "");
  const uint64_t before = BytesReadByProcess();
  for (int call = 0; call < 20; ++call) {
    EXPECT_EQ(Call("registry_read_string", {"a"}).Str(), "");
    EXPECT_EQ(Call("registry_exists", {"a"}).real, 0);
    Call("registry_write_string", {"b", "refused"});
  }
  EXPECT_LT(BytesReadByProcess() - before, flooded.size()) << "the refused store was read again";
  EXPECT_EQ(TakeMessages().size(), 20u) << "each refused write is told";
  EXPECT_EQ(fs::file_size(store_), flooded.size());
  WriteStore(store + padding);
  EXPECT_EQ(Call("registry_read_string", {"a"}).Str(), "kept");
}

// The start-up pass reads on past a long line by its ends, and reads it
// again when they do not tell what it is. A file whose line limit is crossed
// while such a line is passed is refused as any file past its limits (secure
// mode on, and said); one just within the limit is read, its line ends
// counted once however often they are read.
TEST_F(SecureStore, AStoreCrossingItsLineLimitAtALongLineIsRefusedWhole) {
  const std::string key = "[Software\\Vantrel\\Version 8\\Preferences]\n\"Warning\"=dword:0\n";
  const auto lines = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += ";\n";
    return s;
  };
  const std::string blank_led = std::string(5000, ' ') + std::string(size_t(2) << 20, 'x') + "\n";
  const std::string short_blank_led = std::string(5000, ' ') + std::string(size_t(300) << 10, 'x') + "\n";
  struct RCase {
    const char* what;
    std::string file;
    uint64_t read_lines;
    bool read;
  } cases[] = {
      {"a line led by blanks outside the key", key + lines(950) + blank_led + lines(200), 1000, false},
      {"a line led by blanks inside the key", lines(950) + key + blank_led + lines(200), 1000, false},
      {"a key line led by separators",
       lines(950) + "[" + std::string(5000, '\\') + std::string(size_t(2) << 20, 'k') + "]\n" + lines(200) + key, 1000,
       false},
      {"read again, exactly at the limit", key + lines(950) + short_blank_led + lines(200), 1153, true},
      {"read again, one line past the limit", key + lines(950) + short_blank_led + lines(200), 1152, false},
  };
  for (const RCase& c : cases) {
    WriteStore(c.file);
    platform::RKeyStoreLimits limits;
    limits.read_lines = c.read_lines;
    platform::SetKeyStoreLimits(limits);
    EXPECT_TRUE(InChildWithoutHanging([&] {
      std::string said;
      const bool secure = SecureModeRead(said);
      const bool refused = said.find("cannot be read") != std::string::npos;
      const auto scan = platform::KeyStoreScanKey(KeyRoot::CurrentUser, "Software\\Vantrel\\Version 8\\Preferences", {});
      return secure == !c.read && refused == !c.read &&
             (scan.state == platform::KeyStoreFileState::Read) == c.read &&
             platform::KeyStoreState(KeyRoot::CurrentUser) == scan.state;
    })) << c.what;
  }
}

// A file larger than any the write budget lets the runner make is not read:
// start-up would pay for reading it. A file at the budget is read (here one
// long line of NUL bytes, which start-up passes without holding it).
TEST_F(SecureStore, AStorePastTheWriteBudgetIsNotRead) {
  const uint64_t budget = platform::RKeyStoreLimits{}.store_bytes;
  for (const uint64_t size : {budget, budget + 1}) {
    WriteStore("\n");
    ASSERT_EQ(truncate(store_.c_str(), off_t(size)), 0);
    std::string said;
    EXPECT_EQ(SecureModeRead(said), size > budget) << size;
    EXPECT_EQ(said.find("cannot be read") != std::string::npos, size > budget) << size << said;
    EXPECT_EQ(said.find("larger than " + std::to_string(budget) + " bytes") != std::string::npos, size > budget)
        << said;
  }
}

// A game in secure mode may write only its own key, but may write as much
// as it likes there: the budget refuses what would take the store past what
// it reads, so the next start still finds the preference.
TEST_F(SecureStore, WritesPastTheBudgetAreRefusedAndSecureModeSurvives) {
  WriteStore(kPreferences);
  platform::SetKeyStoreLimits({4096, 8192, 10000});
  g_run.secure_mode = true;
  const std::string big(3000, 'x');
  Call("registry_write_string", {"a", big});
  Call("registry_write_string", {"b", big + "!"});  // the key past 4096 bytes
  EXPECT_EQ(TakeMessages(), (Messages{"Failed to write registry value b in \\Software\\Vantrel\\4242"}));
  EXPECT_EQ(Call("registry_read_string", {"a"}).Str(), big);
  EXPECT_EQ(Call("registry_read_string", {"b"}).Str(), "");
  Call("registry_write_string", {"a", "small"});  // a write that shrinks the key is kept
  Call("registry_write_string", {"b", "small"});
  EXPECT_TRUE(TakeMessages().empty());

  // Many games, each within its key: the whole file stays under its limit.
  for (int id = 1; id <= 3; ++id)
    EXPECT_EQ(platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "Software\\Vantrel\\" + std::to_string(id), "v",
                                           Text(big)),
              id < 3)
        << id;
  EXPECT_LE(fs::file_size(store_), 8192u);
  std::string said;
  EXPECT_TRUE(SecureModeRead(said)) << said;
  // Highscores are held to the same budget and report their failure.
  platform::SetKeyStoreLimits({4096, 100, 10000});
  Call("highscore_add", {"player", 5});
  EXPECT_EQ(TakeMessages(), (Messages{"Failed to write the highscore table in \\Software\\Vantrel\\Scores\\4242"}));
}

// A store kept in a repository of settings is a link: it is read through it
// and written in place of its target; a link to anything else is never
// replaced by a copy of what it leads to.
TEST_F(SecureStore, ALinkedStoreIsWrittenThroughItsTarget) {
  fs::create_directories(PathOf("dotfiles"));
  Write("dotfiles/HKEY_CURRENT_USER.reg", "; kept in a repository\n");
  fs::create_symlink(PathOf("dotfiles/HKEY_CURRENT_USER.reg"), store_);
  EXPECT_TRUE(platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "Software\\A", "v", Text("x")));
  EXPECT_TRUE(fs::is_symlink(store_));
  EXPECT_EQ(Read("dotfiles/HKEY_CURRENT_USER.reg"), "; kept in a repository\n\n[Software\\A]\n\"v\"=\"x\"\n");

  // A link to a file that is no store of this user, to a folder, or to
  // nothing: not written, and the link stays. The reason is said once in a
  // process, however often a game tries again.
  Write("passwd", "root:x:0:0:root:/root:/bin/bash\n");
  fs::create_directories(PathOf("folder"));
  EXPECT_TRUE(InChildWithoutHanging([&] {
    testing::internal::CaptureStderr();
    bool refused = true;
    for (const char* target : {"passwd", "passwd", "folder", "missing.reg"}) {
      fs::remove(store_);
      fs::create_symlink(PathOf(target), store_);
      refused = !platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "Software\\A", "v", Text("x")) && refused;
      refused = fs::is_symlink(store_) && refused;
    }
    const std::string said = testing::internal::GetCapturedStderr();
    const size_t first = said.find("is a link to something other");
    return refused && first != std::string::npos && said.find(store_) != std::string::npos &&
           said.find("is a link", first + 1) == std::string::npos;
  }));
  EXPECT_EQ(Read("passwd"), "root:x:0:0:root:/root:/bin/bash\n");
  EXPECT_FALSE(Exists("missing.reg"));
}

// Another process holds the store's locks for ever (a runner stopped with
// Ctrl+Z in the middle of a write): reads go on without a lock, and a write
// waits a bounded time, says so and fails.
TEST_F(SecureStore, ALockHeldElsewhereIsWaitedForABoundedTime) {
  WriteStore(kPreferences);
  const int folder_fd = open(fs::path(store_).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  const int file_fd = open(store_.c_str(), O_RDONLY);
  ASSERT_GE(folder_fd, 0);
  ASSERT_GE(file_fd, 0);
  ASSERT_EQ(flock(folder_fd, LOCK_EX), 0);
  ASSERT_EQ(flock(file_fd, LOCK_EX), 0);
  platform::SetFolderLockWait(300);
  EXPECT_TRUE(InChildWithoutHanging([] {
    ReadSecureMode();
    return g_run.secure_mode;
  }));
  EXPECT_TRUE(InChildWithoutHanging([] {
    testing::internal::CaptureStderr();
    const bool wrote = platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "Software\\A", "v", Text("x"));
    const std::string said = testing::internal::GetCapturedStderr();
    return !wrote && said.find("still holds the lock") != std::string::npos;
  }));
  close(file_fd);
  close(folder_fd);
  EXPECT_TRUE(platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "Software\\A", "v", Text("x")));
}

// The registry editor's import needs the root's name on every key: a file
// whose keys carry it gets new keys with it, one whose keys do not, without.
TEST_F(SecureStore, NewKeysTakeTheFormOfTheFilesKeys) {
  WriteStore(kPreferences);
  Call("registry_write_string", {"v", "x"});
  EXPECT_EQ(ReadStore(), std::string(kPreferences) + "\n[HKEY_CURRENT_USER\\Software\\Vantrel\\4242]\n\"v\"=\"x\"\n");
  WriteStore("[Software\\Other]\n");
  Call("registry_write_string", {"v", "x"});
  EXPECT_EQ(ReadStore(), "[Software\\Other]\n\n[Software\\Vantrel\\4242]\n\"v\"=\"x\"\n");
}

}  // namespace
}  // namespace filetest
