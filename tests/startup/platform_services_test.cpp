// The platform services of start-up: path translation, the key store and
// secure mode, the temporary folder and program launching.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <fstream>
#include <iterator>

#include "core/loop/run_state.h"
#include "core/loading/secure_mode.h"
#include "core/loading/temp_folder.h"
#include "platform/files/key_store.h"
#include "platform/files/path_translate.h"
#include "platform/process/process_launch.h"

namespace fs = std::filesystem;

namespace {

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("svc_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(std::random_device()()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Touch(const fs::path& p, const std::string& text = "x") {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  fs::path dir_;
};

using PathTranslation = ScratchDir;

TEST_F(PathTranslation, SeparatorsDrivesAndCase) {
  EXPECT_EQ(platform::NativeSeparators("C:\\temp\\a.txt"), "/temp/a.txt");
  EXPECT_EQ(platform::NativeSeparators("d:/x"), "/x");
  EXPECT_EQ(platform::NativeSeparators("c:"), "/");
  EXPECT_EQ(platform::NativeSeparators("C:foo"), "/foo");  // drive-relative, no separator
  EXPECT_EQ(platform::NativeSeparators("sub\\file.txt"), "sub/file.txt");
  Touch(dir_ / "Data" / "Levels" / "One.TXT");
  std::string win = dir_.string() + "\\data\\LEVELS\\one.txt";
  EXPECT_EQ(platform::NativePath(win), (dir_ / "Data" / "Levels" / "One.TXT").string());
  // A missing last part keeps its spelling after the matched folders.
  EXPECT_EQ(platform::NativePath(dir_.string() + "\\DATA\\new.txt"), (dir_ / "Data" / "new.txt").string());
  // An exact name is taken as is.
  EXPECT_EQ(platform::NativePath((dir_ / "Data").string()), (dir_ / "Data").string());
}

using KeyStore = ScratchDir;

TEST_F(KeyStore, ParsesValuesOfEveryKind) {
  const platform::CKeyStoreText text(
      "[Software\\A]\n\"S\"=\"q\\\"x\\\\y\\n\"\r\n\"D\"=dword:0000002a\n\"B\"=hex:01,ff\n"
      "junk line\n\"Bad\"=dword:123456789\n[\\Software\\Empty\\]\n");
  auto entries = text.Entries();
  ASSERT_EQ(entries.size(), 6u);  // key A, its four values, key Empty
  EXPECT_EQ(entries[1].value.text, "q\"x\\y\n");
  EXPECT_EQ(entries[2].value.dword, 42u);
  EXPECT_EQ(entries[3].value.bytes, (std::vector<uint8_t>{1, 255}));
  EXPECT_EQ(entries[4].name, "Bad");  // there, but not a value this store reads
  EXPECT_EQ(entries[4].value.kind, platform::RKeyValue::Other);
  EXPECT_EQ(entries[5].key, "Software\\Empty");
  EXPECT_TRUE(entries[5].key_only);
}

// A key line that names only the root (in any case) is the root's own key,
// with an empty path.
TEST_F(KeyStore, AKeyLineOfTheRootAloneHasAnEmptyPath) {
  const platform::CKeyStoreText text("[HKEY_CURRENT_USer]\r\n\"v\"=\"1\"\n[HKEY_CURRENT_USER\\Software]\n");
  const auto entries = text.Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, "");
  EXPECT_TRUE(entries[0].key_only);
  EXPECT_EQ(entries[1].name, "v");
  EXPECT_EQ(entries[1].value.text, "1");
  EXPECT_EQ(entries[2].key, "Software");
}

// UTF-16, little-endian with its byte-order mark, of ASCII and Latin-1 text
// given as UTF-8 (two-byte sequences only).
std::string Utf16(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0xC0) c = (c & 0x1F) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

class KeyStoreFiles : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    old_ = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    g_run.secure_mode = false;
  }
  void TearDown() override {
    g_run.secure_mode = false;
    if (old_.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    ScratchDir::TearDown();
  }
  fs::path Store() const { return dir_ / "vantrel" / "HKEY_CURRENT_USER.reg"; }
  void WriteStore(const std::string& bytes) {
    fs::remove_all(dir_ / "vantrel");
    fs::create_directories(dir_ / "vantrel");
    std::ofstream(Store(), std::ios::binary) << bytes;
  }
  std::string ReadStore() const {
    std::ifstream in(Store(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string old_;
};

platform::RKeyValue Text(const std::string& s) {
  platform::RKeyValue v;
  v.text = s;
  return v;
}

// A file as the registry editor exports it, with lines a person added and
// lines of kinds this store does not read: writes change only the lines of
// what they write, in the file's own encoding and line ends.
TEST_F(KeyStoreFiles, WritesKeepEveryLineTheReaderDidNotTake) {
  const std::string before =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; kept by hand, caf\xC3\xA9\r\n"
      "[HKEY_CURRENT_USER\\Software\\Vantrel\\1]\r\n"
      "\"Path\"=hex(2):25,00,41,00,00,00\r\n"
      "\"Blob\"=hex:01,02,03,\\\r\n"
      "  04,05\r\n"
      "\"Old\" = \"text\"\r\n"
      "@=\"Zo\xC3\xAB\"\r\n"
      "Junk that is no value\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\1]\r\n"
      "\"Old\"=\"machine\"\r\n";
  const std::string after =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; kept by hand, caf\xC3\xA9\r\n"
      "[HKEY_CURRENT_USER\\Software\\Vantrel\\1]\r\n"
      "\"Path\"=hex(2):25,00,41,00,00,00\r\n"
      "\"Blob\"=hex:01,02,03,\\\r\n"
      "  04,05\r\n"
      "\"old\"=\"new\"\r\n"
      "@=\"Zo\xC3\xAB\"\r\n"
      "\"Added\"=dword:00000005\r\n"
      "Junk that is no value\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\1]\r\n"
      "\"Old\"=\"machine\"\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\New]\r\n"
      "\"v\"=\"x\"\r\n";
  using platform::KeyRoot;
  for (bool wide : {false, true}) {
    WriteStore(wide ? Utf16(before) : before);
    platform::RKeyValue v;
    ASSERT_TRUE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, "Software\\Vantrel\\1", "blob", v)) << wide;
    EXPECT_EQ(v.bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    ASSERT_TRUE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, "Software\\Vantrel\\1", "OLD", v));
    EXPECT_EQ(v.text, "text") << "the other root's block is not read here";
    ASSERT_TRUE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, "Software\\Vantrel\\1", "", v));
    EXPECT_EQ(v.text, wide ? "Zo\xEB" : "Zo\xC3\xAB");  // the runner's single-byte text
    ASSERT_TRUE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, "Software\\Vantrel\\1", "path", v));
    EXPECT_EQ(v.kind, platform::RKeyValue::Other);
    platform::RKeyValue five;
    five.kind = platform::RKeyValue::Dword;
    five.dword = 5;
    EXPECT_TRUE(platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "\\Software\\Vantrel\\1", "old", Text("new")));
    EXPECT_TRUE(platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "Software/Vantrel/1", "Added", five));
    EXPECT_TRUE(platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "Software\\New", "v", Text("x")));
    EXPECT_TRUE(platform::KeyStoreCreateKey(KeyRoot::CurrentUser, "software\\new"));  // there already
    EXPECT_EQ(ReadStore(), wide ? Utf16(after) : after) << wide;
    ASSERT_TRUE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, "Software\\Vantrel\\1", "Old", v));
    EXPECT_EQ(v.text, "new");
  }
  // A key named like another root is kept under this one, and reads back.
  EXPECT_TRUE(platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "HKEY_LOCAL_MACHINE\\x", "v", Text("mine")));
  platform::RKeyValue v;
  ASSERT_TRUE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, "hkey_local_machine\\X", "v", v));
  EXPECT_EQ(v.text, "mine");
  EXPECT_NE(ReadStore().find(Utf16("[HKEY_CURRENT_USER\\HKEY_LOCAL_MACHINE\\x]").substr(2)), std::string::npos);
}

// A FIFO in the store file's place would block a plain open() until some
// writer came: the store neither reads nor writes it, and secure mode, whose
// preference it may hold, stays on.
TEST_F(KeyStoreFiles, AFifoInPlaceOfTheStoreIsRefusedWithoutBlocking) {
  fs::create_directories(dir_ / "vantrel");
  ASSERT_EQ(mkfifo(Store().c_str(), 0600), 0);
  const pid_t child = fork();
  if (child == 0) {
    alarm(30);  // a hang ends the child by a signal
    using platform::KeyRoot;
    ReadSecureMode();
    platform::RKeyValue v;
    const bool ok = g_run.secure_mode &&
                    !platform::KeyStoreKeyExists(KeyRoot::CurrentUser, "Software") &&
                    !platform::KeyStoreReadValue(KeyRoot::CurrentUser, "Software", "v", v) &&
                    !platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "Software", "v", Text("x")) &&
                    !platform::KeyStoreCreateKey(KeyRoot::CurrentUser, "Software\\New");
    _exit(ok ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(fs::is_fifo(Store()));
}

TEST_F(KeyStoreFiles, SecureModeFollowsThePreferences) {
  const std::string key = "[Software\\Vantrel\\Version 8\\Preferences]\n";
  const std::string regedit =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Vantrel\\Version 8\\Preferences]\r\n\"Warning\"=dword:00000001\r\n";
  struct Case {
    std::string file;  // empty: no store at all
    bool secure;
    const char* said;  // on standard error; nullptr: nothing
  } cases[] = {
      {"", false, nullptr},
      {key + "\"Warning\"=dword:00000001\n", true, nullptr},
      {"[software\\vantrel\\version 8\\PREFERENCES]\n\"warning\"=dword:00000001\n", true, nullptr},
      {key + "\"Warning\"=dword:00000000\n", false, nullptr},
      {key + "\"Warning\"=dword:00000001\n\"VantrelRunning\"=dword:00000000\n", false, nullptr},
      {key + "\"Warning\"=dword:00000001\n\"VantrelRunning\"=dword:00000001\n", true, nullptr},
      {key + "\"VantrelRunning\"=dword:00000001\n", false, nullptr},
      {"[Software\\Other]\n\"Warning\"=dword:00000001\n", false, nullptr},
      // A binary flag is set when any of its first four bytes is.
      {key + "\"Warning\"=hex:00,00,00,01\n", true, nullptr},
      {key + "\"Warning\"=hex:00,00,00,00,01\n", false, nullptr},
      // As the registry editor writes it, and as a person may.
      {regedit, true, nullptr},
      {Utf16(regedit), true, nullptr},
      {key + "\"Warning\"=dword:1\n", true, nullptr},
      {key + "  \"Warning\" = DWORD: 1 \r\n", true, nullptr},
      {"[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Version 8\\Preferences]\n\"Warning\"=dword:1\n", false, nullptr},
      // There, but not readable as a number: said, and left off.
      {key + "\"Warning\"=\"1\"\n", false, "\"Warning\" in "},
      {key + "\"Warning\"=1\n", false, "\"Warning\" in "},
      {key + "Warning=1\n", false, "holds lines that cannot be read"},
      {key + "\"Warning\"=dword:1\n\"VantrelRunning\"=\"no\"\n", true, "\"VantrelRunning\" in "},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "vantrel");
    if (!c.file.empty()) WriteStore(c.file);
    g_run.secure_mode = !c.secure;
    testing::internal::CaptureStderr();
    ReadSecureMode();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_run.secure_mode, c.secure) << c.file;
    if (c.said)
      EXPECT_NE(said.find(c.said), std::string::npos) << c.file << "\n" << said;
    else
      EXPECT_EQ(said, "") << c.file;
  }
}

// Start-up reads the preference in one pass that keeps only the file's
// current line: it must find what the whole-file reader finds, also past
// lines longer than what it reads at once, in blocks of the key split by such
// lines, behind continued values that look like key lines, and in UTF-16.
TEST_F(KeyStoreFiles, StartUpFindsThePreferenceAsTheWholeFileReaderDoes) {
  using platform::KeyRoot;
  const auto same = [](const platform::RKeyValue& a, const platform::RKeyValue& b) {
    return a.kind == b.kind && a.text == b.text && a.dword == b.dword && a.bytes == b.bytes;
  };
  const std::string key = "[Software\\Vantrel\\Version 8\\Preferences]\n";
  const std::string huge_key = "[Software\\" + std::string(3 << 20, 'k') + "]\n";
  const std::string huge_value = "[Software\\Big]\n\"big\"=\"" + std::string(3 << 20, 'v') + "\"\n";
  std::string short_lines = "[Software\\Many]\n";
  for (int i = 0; short_lines.size() < (size_t(5) << 19); ++i) short_lines += "\"" + std::to_string(i) + "\"=\"x\"\n";
  const std::string garbage = std::string(2 << 20, '#') + "\n";
  struct Case {
    const char* what;
    std::string file;
    bool secure;
  } cases[] = {
      {"after a huge key line", huge_key + key + "\"Warning\"=dword:1\n", true},
      {"after a huge value", huge_value + key + "\"Warning\"=dword:1\n", true},
      {"after many short lines", short_lines + key + "\"Warning\"=dword:1\n", true},
      {"past a huge malformed line of the key", key + garbage + "\"Warning\"=dword:1\n", true},
      {"past a huge comment of the key", key + ";" + garbage + "\"Warning\"=dword:1\n", true},
      {"past a huge line of NUL bytes in the key", key + std::string(2 << 20, '\0') + "\n\"Warning\"=dword:1\n", true},
      {"a later line of the name wins", key + "\"Warning\"=dword:1\n\"WARNING\"=dword:0\n", false},
      {"a later line of the name wins, in a later block",
       key + "\"Warning\"=dword:0\n[Software\\Other]\n" + key + "\"warning\"=dword:1\n", true},
      {"a later block wins", key + "\"Warning\"=dword:1\n" + huge_key + key + "\"VantrelRunning\"=dword:0\n", false},
      {"values of a huge foreign key do not count", huge_key + "\"Warning\"=dword:1\n", false},
      {"a continued value swallows a key line",
       "[Software\\Other]\n\"x\"=hex:01,\\\n  [Software\\Vantrel\\Version 8\\Preferences]\n\"Warning\"=dword:1\n", false},
      {"a continued flag", key + "\"Warning\"=hex:00,\\\n  00,00,01\n", true},
      {"a huge continued value swallows a key line",
       "[Software\\Other]\n\"x\"=hex:" + std::string(1 << 20, '0') + ",\\\n  " + key + "\"Warning\"=dword:1\n", false},
      {"a huge key line of another root ends the key",
       key + "\"Warning\"=dword:0\n[HKEY_USERS\\" + std::string(3 << 20, 'k') + "]\n\"Warning\"=dword:1\n", false},
      {"a huge key line of this root's name",
       "[HKEY_CURRENT_USER\\" + std::string(3 << 20, 'k') + "]\n" + key + "\"Warning\"=dword:1\n", true},
      {"a root's name cut off where a huge key line is looked at",
       ";\n" + std::string(4080, ' ') + "[HKEY_CURRENT_USER\\" + std::string(1 << 20, 'k') + "]\n\"x\"=hex:01,\\\n  " + key +
           "\"Warning\"=dword:1\n",
       false},
      {"the key led by separators past what is looked at",
       "[Software\\A]\n[" + std::string(1 << 20, '\\') + "Software\\Vantrel\\Version 8\\Preferences]\n\"Warning\"=dword:1\n",
       true},
      {"the key followed by separators past what is looked at",
       "[Software\\A]\n[Software\\Vantrel\\Version 8\\Preferences" + std::string(1 << 20, '/') + "]\n\"Warning\"=dword:1\n",
       true},
      {"slashes and case", "[/SOFTWARE/vantrel/Version 8/preferences/]\n\"warning\"=dword:1\n", true},
      {"escaped name", key + "\"Warn\\ing\"=dword:1\n", true},
      {"UTF-16 after a huge value", Utf16(huge_value + key + "\"Warning\"=dword:1\n"), true},
      {"another root's block ends the key", key + "[HKEY_USERS\\x]\n\"Warning\"=dword:1\n", false},
  };
  for (const Case& c : cases) {
    WriteStore(c.file);
    g_run.secure_mode = !c.secure;
    ReadSecureMode();
    EXPECT_EQ(g_run.secure_mode, c.secure) << c.what;
    // The pass agrees with the whole-file reader on everything it answers.
    const std::string path = "Software\\Vantrel\\Version 8\\Preferences";
    const auto scan = platform::KeyStoreScanKey(KeyRoot::CurrentUser, path, {"Warning", "VantrelRunning"});
    EXPECT_EQ(scan.key_exists, platform::KeyStoreKeyExists(KeyRoot::CurrentUser, path)) << c.what;
    EXPECT_EQ(scan.has_unread_lines, platform::KeyStoreKeyHasUnreadLines(KeyRoot::CurrentUser, path)) << c.what;
    for (const char* name : {"Warning", "VantrelRunning"}) {
      platform::RKeyValue whole;
      const bool found = platform::KeyStoreReadValue(KeyRoot::CurrentUser, path, name, whole);
      ASSERT_EQ(scan.Find(name) != nullptr, found) << c.what << " " << name;
      if (found) EXPECT_TRUE(same(*scan.Find(name), whole)) << c.what << " " << name;
    }
  }
}

using TempFolder = ScratchDir;

TEST_F(TempFolder, NamesAreFreshAndDeletionStaysInsideTheFolder) {
  CreateTempFolder();
  const std::string& tmp = GetTempFolder();
  ASSERT_FALSE(tmp.empty());
  EXPECT_EQ(fs::status(tmp).permissions() & fs::perms::all, fs::perms::owner_all);
  std::string name = TempFileName(".wav");
  EXPECT_EQ(name.substr(name.size() - 4), ".wav");
  EXPECT_EQ(name.compare(0, tmp.size(), tmp), 0);
  EXPECT_FALSE(fs::exists(name));

  // A folder outside the temporary folder loses only its empty sub-folders:
  // its files, and files behind links, are left alone.
  Touch(dir_ / "outside" / "keep.txt");
  fs::create_directories(dir_ / "outside" / "empty" / "deeper");
  DeleteFolderTree((dir_ / "outside").string());
  EXPECT_TRUE(fs::exists(dir_ / "outside" / "keep.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "outside" / "empty"));

  fs::path inside = fs::path(tmp) / "work";
  Touch(inside / "a" / "b.txt");
  Touch(dir_ / "target" / "precious.txt");
  fs::create_directory_symlink(dir_ / "target", inside / "link");
  DeleteFolderTree(inside.string());
  EXPECT_FALSE(fs::exists(inside));
  EXPECT_TRUE(fs::exists(dir_ / "target" / "precious.txt"));

  std::string made = tmp;
  RemoveTempFolder();
  EXPECT_FALSE(fs::exists(made));
  EXPECT_TRUE(GetTempFolder().empty());
}

TEST(ProgramLaunch, ArgumentsSplitLikeACommandLine) {
  EXPECT_EQ(platform::SplitArguments("  a \"b c\" d\\\"e \"\" f"),
            (std::vector<std::string>{"a", "b c", "d\"e", "", "f"}));
  EXPECT_TRUE(platform::SplitArguments("   ").empty());
}

using ProgramLaunchFiles = ScratchDir;

TEST_F(ProgramLaunchFiles, RunsWithoutShellAndWaits) {
  // No shell: the ";" and "$HOME" reach the program as plain text.
  fs::path out = dir_ / "out.txt";
  EXPECT_TRUE(RunProgram("/usr/bin/touch", "\"" + out.string() + "\" ;rm", dir_.string(), true));
  EXPECT_TRUE(fs::exists(out));
  EXPECT_TRUE(fs::exists(dir_ / ";rm"));
  EXPECT_FALSE(RunProgram(dir_.string() + "\\no_such_program", "", "", true));
}

// xdg-open takes a word starting with "-" as an option and knows no "--":
// such a target reaches it as an absolute path; addresses go as they are.
TEST_F(ProgramLaunchFiles, ATargetStartingWithADashNeverReachesXdgOpenAsAnOption) {
  fs::create_directories(dir_ / "bin");
  const fs::path handler = dir_ / "bin" / "xdg-open";
  std::ofstream(handler) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0.args\"\n";
  fs::permissions(handler, fs::perms::owner_all);
  const std::string old_path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", ((dir_ / "bin").string() + ":" + old_path).c_str(), 1);
  struct Case {
    std::string target, folder, given;
  } cases[] = {
      {"--help", dir_.string(), (dir_ / "--help").string()},
      {"-page.html", "", fs::current_path().string() + "/-page.html"},
      {"http://example.invalid/-x", "", "http://example.invalid/-x"},
  };
  for (const Case& c : cases) {
    fs::remove(dir_ / "bin" / "xdg-open.args");
    ASSERT_TRUE(platform::OpenWithDesktop(c.target, c.folder)) << c.target;
    for (int wait = 0; !fs::exists(dir_ / "bin" / "xdg-open.args") && wait < 1000; ++wait) usleep(10000);
    std::ifstream in(dir_ / "bin" / "xdg-open.args");
    std::string given;
    std::getline(in, given);
    EXPECT_EQ(given, c.given) << c.target;
  }
  setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
