// What a game keeps on disk survives the runner's end by force: killed at
// twenty random moments while it rewrites a text file, an INI
// file, the key store and a saved game every step, each store holds its old
// or its new contents whole, and the next start removes the partial files
// the kills left; killed while it adds highscores, the table is whole. Under a
// small file-size limit a write that would pass it fails and is reported, the
// old file stays whole, and the runner goes on.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/events/action.h"
#include "core/resources/object.h"
#include "core/world/room.h"
#include "core/saved_state/saved_game.h"
#include "highscores/table.h"
#include "platform/files/ini_file.h"
#include "platform/files/key_store.h"
#include "tests/support/fixtures/packed_game.h"
#include "tests/support/test_parts.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kCreate = 0, kStep = 3;
constexpr int32_t kGameId = 737373;
constexpr int kLines = 300;
constexpr int kPackedKills = 20;

GameDesc GameRunning(const std::string& create, const std::string& step) {
  auto o = std::make_shared<CObject>();
  o->GetOrAddEvent(kCreate, 0)->actions.push_back(CodeAction(create));
  o->GetOrAddEvent(kStep, 0)->actions.push_back(CodeAction(step));
  GameDesc game;
  game.settings.show_errors = false;
  game.settings.write_error_log = true;
  game.game_id = kGameId;
  game.objects = {{true, "obj_writer", o}};
  auto room = std::make_shared<CRoom>();
  room->speed = 1000;
  room->instance_records = {{0, 0, 0, 100001, ""}};
  game.rooms = {{true, "rm_only", room}};
  game.last_instance_id = 100001;
  return game;
}

// Every step writes its number into the four stores: kLines lines of the
// text file, two keys of the INI file, a key-store value and (through a
// global) the saved game.
constexpr const char* kStoresCreate = R"(
var i;
global.n = 0;
if (registry_exists("n")) global.n = real(registry_read_string("n"));
for (i = 0; i < 3000; i += 1) global.pad[i] = "padding that makes the saved game take a while " + string(i);
)";
constexpr const char* kStoresStep = R"(
var f, i, s;
global.n += 1;
s = string(global.n);
f = file_text_open_write("store.txt");
for (i = 0; i < 300; i += 1) { file_text_write_string(f, s); file_text_writeln(f); }
file_text_close(f);
ini_open("store.ini");
ini_write_string("s", "a", s);
ini_write_string("s", "b", s);
ini_close();
registry_write_string("n", s);
game_save("slot.sav");
)";

extern "C" char** environ;

// The packed game running beside the test, until it is killed.
class RunningGame {
 public:
  RunningGame(const std::string& exe, const std::vector<std::string>& env, const std::vector<std::string>& unset,
              const fs::path& folder) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e, name = entry.substr(0, entry.find('='));
      bool drop = std::find(unset.begin(), unset.end(), name) != unset.end();
      for (const std::string& n : env) drop = drop || n.substr(0, n.find('=')) == name;
      if (!drop) entries.push_back(entry);
    }
    entries.insert(entries.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = exe;
    char* argv[] = {program.data(), nullptr};
    const std::string output = (folder / "output.txt").string();
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(folder.c_str()) != 0 || out < 0) _exit(127);
      dup2(out, 1);
      dup2(out, 2);
      execve(program.c_str(), argv, envp.data());
      _exit(127);
    }
    if (out >= 0) close(out);
  }
  ~RunningGame() {
    if (pid_ > 0) Kill();
  }
  bool Started() const { return pid_ > 0; }
  // The status as the shell gives it (128 + signal for a kill).
  int Kill() {
    int status = 0;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }

 private:
  pid_t pid_ = -1;
};

class StoreSurvival : public PackedGame {
 protected:
  std::string ReadFile(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> PartialFiles() const {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (e.path().filename().string().rfind(".vt-part-", 0) == 0) found.push_back(e.path().string());
    return found;
  }
  // Each store absent (killed before its first write) or whole.
  void ExpectWholeStores(int run) const {
    const fs::path text = dir_ / "store.txt";
    if (fs::exists(text)) {
      const std::string bytes = ReadFile(text);
      const std::string line = bytes.substr(0, bytes.find("\r\n") + 2);
      std::string whole;
      for (int i = 0; i < kLines; ++i) whole += line;
      EXPECT_TRUE(line.size() > 2 && bytes == whole) << "run " << run << ": " << bytes.size() << " bytes";
    }
    const std::string ini = (dir_ / "store.ini").string();
    if (fs::exists(ini)) {
      std::string a, b;
      EXPECT_TRUE(platform::IniReadValue(ini, "s", "a", a)) << run;
      // b is written after a: the file holds a's newer value or both equal.
      if (platform::IniReadValue(ini, "s", "b", b)) {
        EXPECT_TRUE(a == b || std::stoi(a) == std::stoi(b) + 1) << run;
      }
    }
    const fs::path store = dir_ / "config" / "vantrel" / "HKEY_CURRENT_USER.reg";
    if (fs::exists(store)) {
      const std::string text_of_store = ReadFile(store);
      EXPECT_FALSE(platform::CKeyStoreText(text_of_store).Entries().empty()) << run;
      EXPECT_EQ(text_of_store.back(), '\n') << run;
    }
    const fs::path save = dir_ / "slot.sav";
    if (fs::exists(save)) {
      const std::string saved = ReadFile(save);
      EXPECT_EQ(CheckSavedGame(std::vector<uint8_t>(saved.begin(), saved.end()), kGameId), ESavedGameCheck::kOk)
          << run;
    }
  }
};

TEST_F(StoreSurvival, KillsAtRandomMomentsLeaveEveryStoreWhole) {
  // One run to its end: the stores exist.
  auto first = Run(GameRunning(kStoresCreate, kStoresStep), {"VANTREL_MAX_STEPS=2"});
  ASSERT_EQ(first.exit_status, 0) << first.err;
  ExpectWholeStores(0);
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pause_ms(0, 40);
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                        "VANTREL_MESSAGES=stderr",   "TMPDIR=" + temp_base_.string(),
                                        "XDG_CONFIG_HOME=" + (dir_ / "config").string()};
  const fs::path text = dir_ / "store.txt";
  int moment = 0;
  for (int run = 1; run <= kPackedKills; ++run) {
    // The moment falls among the writes: a few milliseconds after this run
    // has rewritten the text file.
    const fs::file_time_type before = fs::last_write_time(text);
    RunningGame game(exe_, env, {"DISPLAY", "WAYLAND_DISPLAY", "VANTREL_MAX_STEPS"}, dir_);
    ASSERT_TRUE(game.Started());
    for (int wait = 0; fs::last_write_time(text) == before && wait < 12000; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(fs::last_write_time(text), before) << ReadFile(dir_ / "output.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
    EXPECT_EQ(game.Kill(), 128 + 9) << ReadFile(dir_ / "output.txt");
    ExpectWholeStores(++moment);
  }
  EXPECT_EQ(moment, 20);
  // The next start sweeps what the kills left in the game's folder and the
  // key store's folder, and writes whole stores again.
  auto last = Run(GameRunning(kStoresCreate, kStoresStep), {"VANTREL_MAX_STEPS=2"});
  EXPECT_EQ(last.exit_status, 0) << last.err;
  EXPECT_EQ(PartialFiles(), std::vector<std::string>{});
  ExpectWholeStores(moment + 1);
}

// Every step adds the next score to the highscore table, so the table whole
// always holds ten consecutive scores, each under its own name.
constexpr const char* kHighscoreStep = R"(
var n;
n = highscore_value(1) + 1;
highscore_add("p" + string(n), n);
)";

// Killed at random moments while it adds a score every step, the runner
// leaves the table as it was before or after an add, never half moved down
// (an entry twice, the new one lost, the old tenth gone).
TEST_F(StoreSurvival, KillsDuringHighscoreAddsLeaveTheTableWhole) {
  const fs::path store = dir_ / "config" / "vantrel" / "HKEY_CURRENT_USER.reg";
  const std::string key = "Software\\Vantrel\\Scores\\" + std::to_string(kGameId);
  auto expect_whole_table = [&](int run) {
    const platform::CKeyStoreText text(ReadFile(store));
    std::vector<std::string> table, expected;
    int32_t top = 0;
    for (int rank = 1; rank <= 10; ++rank) {
      platform::RKeyValue value;
      RHighscoreEntry entry{"<nobody>", 0};
      if (text.ReadValue(key, "Rank" + std::to_string(rank), value)) {
        EXPECT_TRUE(DecodeHighscore(value.text, kGameId, entry)) << run;
      }
      if (rank == 1) top = entry.score;
      table.push_back(entry.name + ":" + std::to_string(entry.score));
      const int32_t score = std::max(top - (rank - 1), 0);
      expected.push_back((score > 0 ? "p" + std::to_string(score) : std::string("<nobody>")) + ":" +
                         std::to_string(score));
    }
    EXPECT_EQ(table, expected) << "run " << run;
    return top;
  };
  auto first = Run(GameRunning("", kHighscoreStep), {"VANTREL_MAX_STEPS=12"});
  ASSERT_EQ(first.exit_status, 0) << first.err;
  EXPECT_EQ(expect_whole_table(0), 12);
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pause_ms(0, 40);
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                        "VANTREL_MESSAGES=stderr",   "TMPDIR=" + temp_base_.string(),
                                        "XDG_CONFIG_HOME=" + (dir_ / "config").string()};
  for (int run = 1; run <= kPackedKills; ++run) {
    const fs::file_time_type before = fs::last_write_time(store);
    RunningGame game(exe_, env, {"DISPLAY", "WAYLAND_DISPLAY", "VANTREL_MAX_STEPS"}, dir_);
    ASSERT_TRUE(game.Started());
    for (int wait = 0; fs::last_write_time(store) == before && wait < 12000; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(fs::last_write_time(store), before) << ReadFile(dir_ / "output.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
    EXPECT_EQ(game.Kill(), 128 + 9) << ReadFile(dir_ / "output.txt");
    expect_whole_table(run);
  }
}

// The first step writes every store small, the second tries to write each
// past the limit, the third shows the game still runs.
constexpr const char* kLimitStep = R"(
var f, i, s;
step_number += 1;
s = "small";
if (step_number == 2) { s = "x"; repeat (20) s += s; }
f = file_text_open_write("t.txt"); file_text_write_string(f, s); file_text_close(f);
ini_open("t.ini"); ini_write_string("s", "k", s); ini_close();
registry_write_string("k", s);
if (step_number == 2) for (i = 0; i < 30000; i += 1) global.pad[i] = "padding that makes the saved game large " + string(i);
game_save("t.sav");
if (step_number == 3) { f = file_text_open_write("alive.txt"); file_text_close(f); game_end(); }
)";

TEST_F(StoreSurvival, AFileSizeLimitFailsTheWriteInsteadOfKillingTheRunner) {
  // 1024 blocks of 512 bytes: the small stores fit, the large ones do not.
  launcher_ = {"/bin/sh", "-c", "ulimit -f 1024 && exec \"$0\""};
  auto r = Run(GameRunning("step_number = 0;", kLimitStep), {"VANTREL_MAX_STEPS=10"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "alive.txt")) << r.err;
  const std::string log = ReadFile(dir_ / "game_errors.log");
  for (const char* message : {"Error writing file.", "Error writing INI file.", "Failed to write registry value k",
                              "Failed to save game to file t.sav"})
    EXPECT_NE(log.find(message), std::string::npos) << message << "\n" << log;
  EXPECT_EQ(ReadFile(dir_ / "t.txt"), "small");
  std::string value;
  EXPECT_TRUE(platform::IniReadValue((dir_ / "t.ini").string(), "s", "k", value));
  EXPECT_EQ(value, "small");
  const std::string saved = ReadFile(dir_ / "t.sav");
  EXPECT_EQ(CheckSavedGame(std::vector<uint8_t>(saved.begin(), saved.end()), kGameId), ESavedGameCheck::kOk);
  EXPECT_EQ(PartialFiles(), std::vector<std::string>{});
}

}  // namespace
