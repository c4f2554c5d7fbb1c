// The registry built-ins over the key store and the INI built-ins over the
// game's INI file: values, roots, messages, Windows profile semantics, and
// that nothing is lost when a writer is killed or two write at once.
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "core/loop/run_state.h"
#include "platform/files/ini_file.h"
#include "platform/files/key_store.h"
#include "platform/text/user_locale.h"
#include "tests/support/fixtures/file_fixture.h"

namespace filetest {
namespace {

using Messages = std::vector<std::string>;
using platform::KeyRoot;
using platform::RKeyValue;

class RegistryIni : public FileTest {
 protected:
  const std::string game_key_ = "Software\\Vantrel\\4242";
};

RKeyValue Text(const std::string& s) {
  RKeyValue v;
  v.text = s;
  return v;
}

TEST_F(RegistryIni, GameKeyValuesReadBackExactly) {
  EXPECT_EQ(Call("registry_read_string", {"never"}).Str(), "");
  EXPECT_EQ(Call("registry_read_real", {"never"}).real, 0);
  EXPECT_FALSE(platform::KeyStoreKeyExists(KeyRoot::CurrentUser, game_key_));  // reading creates nothing
  EXPECT_EQ(Call("registry_exists", {"never"}).real, 0);
  EXPECT_FALSE(platform::KeyStoreKeyExists(KeyRoot::CurrentUser, game_key_));  // nor does asking

  for (double x : {0.1, -1e300, 5e-324, 123456789.123456789}) {
    Call("registry_write_real", {"Score", x});
    double back = Call("registry_read_real", {"SCORE"}).real;
    EXPECT_EQ(std::memcmp(&back, &x, sizeof x), 0) << x;  // all 64 bits
  }
  EXPECT_EQ(Call("registry_read_string", {"score"}).Str(), "");  // a real is no string
  Call("registry_write_string", {"Name", "Ann \"the\" \\ player\nline two"});
  EXPECT_EQ(Call("registry_read_string", {"name"}).Str(), "Ann \"the\" \\ player\nline two");
  EXPECT_EQ(Call("registry_read_real", {"name"}).real, 0);  // a string is no real
  Call("registry_write_string", {"Score", "now text"});     // replaces whatever kind
  EXPECT_EQ(Call("registry_read_string", {"score"}).Str(), "now text");
  EXPECT_EQ(Call("registry_exists", {"NAME"}).real, 1);
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(RegistryIni, RootsOfTheExtForms) {
  platform::KeyStoreWriteValue(KeyRoot::LocalMachine, "Software\\Other", "v", Text("machine"));
  EXPECT_EQ(Call("registry_read_string_ext", {"\\Software\\Other", "v"}).Str(), "");  // current user
  Call("registry_set_root", {1.0});
  EXPECT_EQ(Call("registry_read_string_ext", {"\\Software\\Other", "V"}).Str(), "machine");
  EXPECT_EQ(Call("registry_read_string_ext", {"software/other", "v"}).Str(), "machine");
  Call("registry_set_root", {7.0});  // any other value: the current user
  Call("registry_write_real_ext", {"Software\\Mine", "x", 2.5});
  EXPECT_EQ(Call("registry_read_real_ext", {"software\\mine", "X"}).real, 2.5);
  RKeyValue v;
  EXPECT_TRUE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, "Software\\Mine", "x", v));
  Call("registry_set_root", {3.0});
  EXPECT_EQ(Call("registry_exists_ext", {"Software\\New", "x"}).real, 0);
  EXPECT_FALSE(platform::KeyStoreKeyExists(KeyRoot::Users, "Software\\New"));
  EXPECT_EQ(platform::KeyStoreState(KeyRoot::Users), platform::KeyStoreFileState::Missing);  // not even made
}

TEST_F(RegistryIni, SecureModeRefusesOnlyTheExtWriters) {
  for (bool secure : {true, false}) {
    g_run.secure_mode = secure;
    Call("registry_write_string_ext", {"Software\\Ext", "s", "t"});
    Call("registry_write_real_ext", {"\\Software\\Ext", "r", 1.0});
    Call("registry_write_string", {"own", "yes"});
    EXPECT_EQ(Call("registry_exists_ext", {"Software\\Made", "x"}).real, 0);
    g_run.secure_mode = false;
    Messages expected;
    if (secure)
      expected = {"In Secure mode you cannot write registry entries in Software\\Ext",
                  "In Secure mode you cannot write registry entries in \\Software\\Ext"};
    EXPECT_EQ(TakeMessages(), expected);
    EXPECT_EQ(Call("registry_read_string_ext", {"Software\\Ext", "s"}).Str(), secure ? "" : "t");
    EXPECT_EQ(Call("registry_read_string", {"own"}).Str(), "yes");
    EXPECT_FALSE(platform::KeyStoreKeyExists(KeyRoot::CurrentUser, "Software\\Made"));
  }
}

TEST_F(RegistryIni, IniMessagesBeforeOpenAndForPaths) {
  struct RCase {
    const char* name;
    std::vector<RValue> args;
    const char* message;
  };
  const RCase cases[] = {
      {"ini_read_string", {"s", "k", "d"}, "Trying to read from undefined INI file"},
      {"ini_read_real", {"s", "k", 1.0}, "Trying to read from undefined INI file"},
      {"ini_key_exists", {"s", "k"}, "Trying to read from undefined INI file"},
      {"ini_section_exists", {"s"}, "Trying to read from undefined INI file"},
      {"ini_write_string", {"s", "k", "v"}, "Trying to write to undefined INI file"},
      {"ini_write_real", {"s", "k", 1.0}, "Trying to write to undefined INI file"},
      {"ini_key_delete", {"s", "k"}, "Trying to change undefined INI file"},
      {"ini_section_delete", {"s"}, "Trying to change undefined INI file"},
  };
  for (const RCase& c : cases) {
    RValue r = Call(c.name, c.args);
    EXPECT_EQ(TakeMessages(), Messages{c.message}) << c.name;
    EXPECT_TRUE(r.IsReal() && r.real == 0) << c.name;
  }
  Call("ini_open", {"game.ini"});
  Call("ini_write_string", {"s", "k", "v"});
  Call("ini_open", {"sub\\other.ini"});
  Call("ini_open", {"sub/other.ini"});
  EXPECT_EQ(TakeMessages(), Messages(2, "INI files must be located in the same directory as the program"));
  EXPECT_EQ(Call("ini_read_string", {"s", "k", ""}).Str(), "v");  // still game.ini
  Call("ini_close");
  Call("ini_read_string", {"s", "k", ""});
  EXPECT_EQ(TakeMessages(), Messages{"Trying to read from undefined INI file"});
}

// In secure mode an INI file's name passes the test of every other writer:
// no control character (nor a NUL that would cut the name), no drive
// prefix, no link out of the game's folder. The INI file open before stays.
TEST_F(RegistryIni, InSecureModeIniNamesPassTheWritersNameTest) {
  const std::string outside = folder_ + "_outside.ini";
  Write("inner_target.ini", "");
  ASSERT_EQ(symlink(outside.c_str(), PathOf("out_link.ini").c_str()), 0);
  ASSERT_EQ(symlink(PathOf("inner_target.ini").c_str(), PathOf("in_link.ini").c_str()), 0);
  Call("ini_open", {"kept.ini"});
  g_run.secure_mode = true;
  for (const std::string& name : {std::string("x\x01y.ini"), std::string("x\0y.ini", 7), std::string("C:"),
                                 std::string("C:x.ini"), std::string("out_link.ini"), std::string("..")}) {
    Call("ini_open", {name});
    EXPECT_EQ(TakeMessages(), Messages{"INI files must be located in the same directory as the program"}) << name;
    Call("ini_write_string", {"s", "k", "v"});
  }
  EXPECT_EQ(Read("kept.ini"), "[s]\r\nk=v\r\n");
  EXPECT_FALSE(Exists("x"));
  EXPECT_FALSE(access(outside.c_str(), F_OK) == 0);
  struct stat link {};
  EXPECT_TRUE(lstat(PathOf("out_link.ini").c_str(), &link) == 0 && S_ISLNK(link.st_mode));
  // A link that stays in the folder passes, as it does for the other writers.
  Call("ini_open", {"in_link.ini"});
  Call("ini_write_string", {"s", "k", "inner"});
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(Call("ini_read_string", {"s", "k", ""}).Str(), "inner");
  g_run.secure_mode = false;
}

TEST_F(RegistryIni, IniFilesFollowWindowsProfileSemantics) {
  Write("Game.INI",
        "; settings\r\n[Video]\r\nWidth = 640 \r\nname=\"Quoted value\"\r\n\r\n[Empty]\r\n[video]\r\nwidth=1\r\n");
  Call("ini_open", {"game.ini"});  // found without regard to case
  EXPECT_EQ(Call("ini_read_string", {"VIDEO", "width", "d"}).Str(), "640");  // the first one wins
  EXPECT_EQ(Call("ini_read_string", {"video", "Name", "d"}).Str(), "Quoted value");
  EXPECT_EQ(Call("ini_read_string", {"video", "missing", "dflt"}).Str(), "dflt");
  EXPECT_EQ(Call("ini_read_string", {"nosection", "width", "dflt"}).Str(), "dflt");
  EXPECT_EQ(Call("ini_key_exists", {"Video", "NAME"}).real, 1);
  EXPECT_EQ(Call("ini_section_exists", {"empty"}).real, 0);  // a header without keys
  EXPECT_EQ(Call("ini_section_exists", {"video"}).real, 1);

  Call("ini_write_string", {"Video", "width", "800"});
  Call("ini_write_string", {"Video", "Depth", "32"});
  Call("ini_write_string", {"Sound", "on", "1"});
  EXPECT_EQ(Read("Game.INI"),
            "; settings\r\n[Video]\r\nwidth=800\r\nname=\"Quoted value\"\r\nDepth=32\r\n\r\n[Empty]\r\n[video]\r\n"
            "width=1\r\n[Sound]\r\non=1\r\n");
  Call("ini_key_delete", {"video", "NAME"});
  Call("ini_section_delete", {"EMPTY"});
  Call("ini_key_delete", {"none", "x"});
  EXPECT_EQ(Read("Game.INI"), "; settings\r\n[Video]\r\nwidth=800\r\nDepth=32\r\n\r\n[video]\r\nwidth=1\r\n[Sound]\r\non=1\r\n");
  // A long value is cut where the profile functions cut it.
  Call("ini_write_string", {"Sound", "long", std::string(3000, 'x')});
  EXPECT_EQ(Call("ini_read_string", {"sound", "long", ""}).Str(), std::string(2047, 'x'));
  // Matching quotes around a value go, even around nothing; a lone quote stays.
  Write("q.ini", "[q]\r\ne=\"\"\r\ns=''\r\none=\"\r\n");
  Call("ini_open", {"q.ini"});
  EXPECT_EQ(Call("ini_read_string", {"q", "e", "d"}).Str(), "");
  EXPECT_EQ(Call("ini_read_string", {"q", "s", "d"}).Str(), "");
  EXPECT_EQ(Call("ini_read_string", {"q", "one", "d"}).Str(), "\"");
  EXPECT_TRUE(TakeMessages().empty());
}

// An INI file there that this user cannot read, in a folder it may write
// (another user's file in a shared game folder): a write would replace it
// with a file of the one value, so it fails and the file stays.
TEST_F(RegistryIni, AnIniFileThatCannotBeReadIsNeverReplaced) {
  const std::string kept = "[a]\r\nk=1\r\n";
  Write("game.ini", kept);
  Call("ini_open", {"game.ini"});
  ASSERT_EQ(chmod(PathOf("game.ini").c_str(), 0200), 0);
  // Root reads every file: its file-system checks are made as nobody's.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
    setfsuid(65534);
  }
  Call("ini_write_string", {"b", "x", "2"});
  Call("ini_write_real", {"a", "k", 2.0});
  if (root) setfsuid(0);
  chmod(PathOf("game.ini").c_str(), 0600);
  EXPECT_EQ(Read("game.ini"), kept);
  EXPECT_EQ(TakeMessages(), (Messages{"Error writing INI file.", "Error writing INI file."}));
}

TEST_F(RegistryIni, IniRealsInBothDirections) {
  Write("r.ini",
        "[r]\na=1,5e2\nb=2.5.1\nc=-3E-2\nd=+4\ne=12abc\nf=\ng=1-\nh=1e999999999999\ni=0.000000000000000000001e20\n");
  Call("ini_open", {"r.ini"});
  struct RCase {
    const char* key;
    double value;
  };
  const RCase cases[] = {{"a", 150},  {"b", 2.5}, {"c", -0.03},         {"d", 0},   {"e", 12},
                         {"f", 0},    {"g", -1},  {"h", HUGE_VAL},      {"i", 0.1}};
  for (const RCase& c : cases) EXPECT_DOUBLE_EQ(Call("ini_read_real", {"r", c.key, 9.0}).real, c.value) << c.key;

  for (const char* separator : {".", ","}) {
    platform::SetUserDecimalSeparator(separator);
    EXPECT_EQ(Call("ini_read_real", {"r", "missing", 0.25}).real, 0.25) << separator;
    Call("ini_write_real", {"w", "x", 1.5});
    EXPECT_EQ(Call("ini_read_string", {"w", "x", ""}).Str(), std::string("1") + separator + "5");
    EXPECT_EQ(Call("ini_read_real", {"w", "x", 0.0}).real, 1.5);
  }
  platform::SetUserDecimalSeparator(".");
  struct RText {
    double x;
    const char* text;
  };
  const RText texts[] = {{1e20, "1E20"}, {1e-5, "1E-5"}, {0.0001, "0.0001"}, {123456789012345.0, "123456789012345"},
                         {1.0 / 3, "0.333333333333333"}, {-2, "-2"}};
  for (const RText& t : texts) {
    Call("ini_write_real", {"w", "t", t.x});
    EXPECT_EQ(Call("ini_read_string", {"w", "t", ""}).Str(), t.text);
  }
  platform::SetUserDecimalSeparator("");
}

// ---- nothing lost

// Runs body in a child process that ends with _exit, so nothing of the test
// process (its exit handlers, the leak checker) runs twice.
template <typename Body>
pid_t Child(Body body) {
  pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  return pid;
}

void WaitFor(pid_t pid) {
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A writer replaces a large value again and again and is killed at some
// point: every read before and after sees the old or the new value whole,
// and a value written earlier is never lost.
TEST_F(RegistryIni, KeyStoreAndIniSurviveAKilledWriter) {
  const std::string a(100000, 'a'), b(100000, 'b');
  const std::string ini = PathOf("kill.ini");
  platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "Software\\Keep", "kept", Text("yes"));
  platform::IniWriteValue(ini, "keep", "kept", "yes");
  platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "Software\\Big", "v", Text(a));
  platform::IniWriteValue(ini, "big", "v", "a");
  pid_t writer = Child([&] {
    for (int i = 0;; ++i) {
      platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "Software\\Big", "v", Text(i % 2 ? a : b));
      platform::IniWriteValue(ini, "big", "v", i % 2 ? a : b);
    }
  });
  ASSERT_GT(writer, 0);
  auto check = [&] {
    RKeyValue v;
    ASSERT_TRUE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, "Software\\Big", "v", v));
    EXPECT_TRUE(v.text == a || v.text == b);
    ASSERT_TRUE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, "Software\\Keep", "kept", v));
    EXPECT_EQ(v.text, "yes");
    std::string s;
    ASSERT_TRUE(platform::IniReadValue(ini, "big", "v", s));
    EXPECT_TRUE(s == "a" || s == std::string(2047, 'a') || s == std::string(2047, 'b'));
    ASSERT_TRUE(platform::IniReadValue(ini, "keep", "kept", s));
    EXPECT_EQ(s, "yes");
  };
  for (int i = 0; i < 20; ++i) check();
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  check();
  // The writers still work after the kill: its lock went with it.
  platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "Software\\Big", "v", Text("after"));
  platform::IniWriteValue(ini, "big", "v", "after");
  RKeyValue v;
  ASSERT_TRUE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, "Software\\Big", "v", v));
  EXPECT_EQ(v.text, "after");
}

// Reads follow every rewrite of the store, also one by another process
// that keeps the file's size.
TEST_F(RegistryIni, ReadsSeeEachRewriteOfTheSameSize) {
  RKeyValue v;
  for (int n = 0; n < 20; ++n) {
    const std::string text = "value" + std::to_string(n % 10);
    WaitFor(Child([&] { platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "Software\\Same", "v", Text(text)); }));
    ASSERT_TRUE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, "Software\\Same", "v", v));
    EXPECT_EQ(v.text, text);
    platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "Software\\Same", "v", Text(text + "!"));
    ASSERT_TRUE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, "Software\\Same", "v", v));
    EXPECT_EQ(v.text, text + "!");
  }
}

TEST_F(RegistryIni, TwoProcessesWritingDifferentKeysLoseNeither) {
  const std::string ini = PathOf("two.ini");
  constexpr int kWrites = 40;
  std::vector<pid_t> children;
  for (int c = 0; c < 2; ++c) {
    children.push_back(Child([&, c] {
      for (int n = 0; n < kWrites; ++n) {
        std::string name = "c" + std::to_string(c) + "_" + std::to_string(n);
        platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "Software\\Two", name, Text(name));
        platform::IniWriteValue(ini, "two", name, name);
      }
    }));
  }
  for (pid_t pid : children) WaitFor(pid);
  for (int c = 0; c < 2; ++c)
    for (int n = 0; n < kWrites; ++n) {
      std::string name = "c" + std::to_string(c) + "_" + std::to_string(n), s;
      RKeyValue v;
      EXPECT_TRUE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, "Software\\Two", name, v) && v.text == name)
          << name;
      EXPECT_TRUE(platform::IniReadValue(ini, "two", name, s) && s == name) << name;
    }
}

}  // namespace
}  // namespace filetest
