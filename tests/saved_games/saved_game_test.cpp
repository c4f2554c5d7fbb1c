// Saved games in-process: a game run by the loop is saved, changed and
// loaded back, by the built-ins and by the save and load keys; the reader's
// refusals leave the running game as it was; a save that cannot be written
// leaves the previous file as it was.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/loop/game_loop.h"
#include "core/loop/loop_state.h"
#include "core/loop/score_state.h"
#include "core/loop/run_state.h"
#include "core/loop/input_state.h"
#include "core/world/instance.h"
#include "core/resources/path.h"
#include "core/world/room.h"
#include "core/saved_state/saved_game.h"
#include "core/resources/timeline.h"
#include "script/function_registry.h"
#include "script/variable_list.h"
#include "script/variable_names.h"
#include "script/variables.h"
#include "tests/support/fixtures/loop_fixture.h"
#include "tests/support/fixtures/registry_support.h"

namespace looptest {
namespace {

namespace fs = std::filesystem;

// Event type numbers the tests match fired events against; kOther with numbers 2 and 4 are the
// events that must not fire after a load.
constexpr int32_t kCreate = 0, kStep = 3, kOther = 7, kOtherGameStart = 2, kOtherRoomStart = 4;
constexpr int32_t kKeyF5 = 116, kKeyF6 = 117;
// Objects are added as keeper, mover, controller, so the mover is object 1 and the controller is
// object 2.
constexpr int32_t kMoverObject = 1;

// The game: a persistent first room whose keeper goes on to the second
// room; there movers follow a path and a time line with alarms, variables
// and arrays set, one of them deactivated, and the controller sets globals,
// a globalvar and the game-wide values.
constexpr const char* kKeeperStep = "if (room == 0 && global.went == 0) { global.went = 1; v = 7; room_goto(1); }";
constexpr const char* kMoverCreate = R"(
a = "text"; b[3] = 4.5; c[2, 5] = "x";
alarm[0] = 10; alarm[5] = 3; gravity = 0.5; friction = 0.1;
timeline_index = 0; timeline_position = 3; timeline_running = 1;
path_start(0, 2, 1, 0);
)";
// Makes and deactivates one mover, so the second room holds one deactivated instance, which the
// first test checks before saving.
constexpr const char* kControllerCreate = R"(
global.g = 5; global.arr[2] = "s"; globalvar gv; gv = 3;
score = 12; lives = 2; health = 40; transition_kind = 3;
global.m = instance_create(50, 60, 1);
instance_deactivate_object(global.m);
)";

class SavedGames : public LoopGame {
 protected:
  // Each test runs with a fresh temporary folder as its working folder, so files the game saves by
  // bare name land there; TearDown goes back to the old folder and removes this one.
  void SetUp() override {
    LoopGame::SetUp();
    char buf[4096];
    old_folder_ = getcwd(buf, sizeof buf) ? buf : "/";
    std::string base = (fs::temp_directory_path() / "saved_game_XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place in base's buffer, so base then names the created
    // folder.
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    folder_ = base;
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    g_run.secure_mode = false;
  }
  void TearDown() override {
    // Reset here too, because a secure-mode test would otherwise leave it on for later tests.
    g_run.secure_mode = false;
    LoopGame::TearDown();
    if (chdir(old_folder_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old_folder_;
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  void BuildGame() {
    auto path = std::make_shared<CPath>();
    path->SetClosed(false);
    path->AddPoint(0, 0, 100);
    path->AddPoint(100, 0, 100);
    game_.paths.push_back(WEntry<CPath>{true, "path", path});
    auto line = std::make_shared<CTimeLine>();
    line->AddMoment(100);
    line->GetMomentEvent(0)->actions.push_back(Code("var n; n = 0"));
    game_.timelines.push_back(WEntry<CTimeLine>{true, "line", line});
    // global.went starts at 0, so the keeper sends the game to room 1 only once.
    game_.library_init_code = {"global.went = 0"};
    ObjectBuilder keeper, mover, controller;
    keeper.On(kStep, 0, Code(kKeeperStep));
    mover.On(kCreate, 0, Code(kMoverCreate));
    controller.On(kCreate, 0, Code(kControllerCreate));
    AddObject("keeper", keeper);
    AddObject("mover", mover);
    AddObject("controller", controller);
    const int32_t first = AddRoom("first");
    // Persistent, so the first room stays in live_rooms[0] after the game leaves it, together with
    // the keeper and the v = 7 it set.
    RoomRes(first).persistent = true;
    Place(first, 0, 0, 0);
    const int32_t second = AddRoom("second");
    Place(second, kMoverObject, 10, 20);
    Place(second, kMoverObject, 30, 40);
    Place(second, 2, 0, 0);
  }

  // Changes what a save holds, everywhere: an instance's fields and
  // variables, the instance list, a room left behind, the globals, the
  // game-wide values and both id counters.
  static void ChangeEverything() {
    // Expects to run in the second room, where instance 0 is a mover; live_rooms[0]'s instance 0
    // is the keeper.
    CRoom& here = *g_loop.current_room;
    CInstance& mover = *here.GetInstance(0);
    mover.SetPosition(300, 300);
    mover.alarm[0] = 99;
    mover.variables.SetValue(GetUserVariableId("a"), 0, RValue("changed"));
    // Adding an instance also advances the last instance id, so both id counters differ from the
    // save.
    here.AddInstance(kMoverObject, 5, 5);
    g_loop.live_rooms[0]->GetInstance(0)->variables.SetValue(GetUserVariableId("v"), 0, RValue(99.0));
    SetGlobalVariable(GetUserVariableId("g"), 0, RValue(99.0));
    g_score.score = 1;
    g_score.health = 2;
    g_run.LastTileId += 5;
  }

  static double InstanceReal(CInstance* inst, const std::string& name) {
    RValue v;
    // An unset variable reads as -1, so a lost variable is told apart from a zero value.
    return inst->variables.GetValue(GetUserVariableId(name), 0, v) ? v.real : -1;
  }

  std::string ReadFile(const std::string& name) const {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(folder_ + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 std::streamsize(bytes.size()));
  }
  static std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
  // Sorted, so the comparison does not depend on directory order.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The reported messages that contain the text.
  int Reported(const std::string& text) const {
    return int(std::count_if(errors_.begin(), errors_.end(),
                             [&](const std::string& e) { return e.find(text) != std::string::npos; }));
  }

  std::string folder_;
  std::string old_folder_;
};

TEST_F(SavedGames, LoadingPutsBackEveryRoomInstanceGlobalAndCounterWithoutEvents) {
  BuildGame();
  std::vector<uint8_t> saved;
  int32_t last_id = 0;
  size_t fired_before_load = 0;
  int phase = 0;
  // on_pump_ runs at each pump with the step count. Phase 0 waits until room 1 has run a few
  // steps, then saves, changes and loads. Phase 1 waits until the room change the load asked for
  // has been done.
  on_pump_ = [&](int64_t steps) {
    if (phase == 0 && g_loop.room == 1 && steps >= 3) {
      phase = 1;
      ASSERT_EQ(g_loop.current_room->DeactivatedCount(), 1);
      ASSERT_NE(g_loop.live_rooms[0], nullptr);
      saved = SavedGameBytes();
      last_id = g_run.LastInstanceId;
      registry_test::Call("game_save", {RValue("slot.sav")});
      // game_save writes exactly the bytes SavedGameBytes gives for the same state.
      EXPECT_EQ(ReadFile("slot.sav"), Text(saved));
      ChangeEverything();
      registry_test::Call("game_load", {RValue("slot.sav")});
      // Taken after game_load returns, so only events fired while the load is carried out are
      // scanned below.
      fired_before_load = Fired().size();
    } else if (phase == 1 && g_run.pending_room_change == kRoomChangeNone) {
      phase = 2;
      // Serialising the loaded state again and comparing it with the saved bytes checks every
      // saved field at once.
      EXPECT_EQ(Text(SavedGameBytes()), Text(saved));
      EXPECT_EQ(g_loop.room, 1);
      EXPECT_EQ(g_loop.current_room, g_loop.live_rooms[1].get());
      EXPECT_EQ(InstanceReal(g_loop.live_rooms[0]->GetInstance(0), "v"), 7);
      for (size_t i = fired_before_load; i < Fired().size(); ++i) {
        const RFired& f = Fired()[i];
        EXPECT_NE(f.type, kCreate) << "event " << i;
        EXPECT_FALSE(f.type == kOther && (f.number == kOtherRoomStart || f.number == kOtherGameStart)) << i;
      }
      // The id counter came back from the save, so the next instance gets last_id + 1, not an id
      // after the one ChangeEverything made.
      EXPECT_EQ(g_loop.current_room->AddInstance(kMoverObject, 0, 0)->id, last_id + 1);
    }
  };
  Play(8);
  EXPECT_EQ(phase, 2);
  EXPECT_EQ(GlobalReal("g"), 5);
  EXPECT_EQ(g_score.score, 12);
  // The streamed message is only evaluated when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

// A saved game whose last instance id is near the top of the range: the
// instances made after it keep positive ids that no other instance holds
// (past the top they start again above the rooms' own ids), and code
// reaches each of them.
TEST_F(SavedGames, ALastInstanceIdNearTheTopGoesOnWithFreeIds) {
  BuildGame();
  int phase = 0;
  on_pump_ = [&](int64_t steps) {
    if (phase == 0 && g_loop.room == 1 && steps >= 3) {
      phase = 1;
      std::vector<uint8_t> bytes = SavedGameBytes();
      // The last 8 bytes hold the last instance id and then the last tile id, so this overwrites
      // the instance counter.
      const int32_t near_top = 2147483000;  // then the last tile id
      std::memcpy(bytes.data() + bytes.size() - 8, &near_top, sizeof near_top);
      WriteFile("top.sav", bytes);
      registry_test::Call("game_load", {RValue("top.sav")});
    } else if (phase == 1 && g_run.pending_room_change == kRoomChangeNone) {
      phase = 2;
      EXPECT_EQ(g_run.LastInstanceId, 2147483000);
      CRoom& here = *g_loop.current_room;
      const size_t before = size_t(here.InstanceCount());
      int32_t id = -1;
      ASSERT_TRUE(FindBuiltinFunction("execute_string", id));
      // Each of the 1000 new instances must get an id above 100000, exist, and keep a field
      // written through it; any failure adds 1 to global.bad.
      RValue code[kMaxCallArguments] = {RValue(R"(
        global.bad = 0;
        repeat (1000) {
          i = instance_create(0, 0, 1);
          i.x = 77;
          if (i <= 100000 || !instance_exists(i) || i.x != 77) global.bad += 1;
        })")};
      RValue result;
      CInstance* self = here.GetInstance(0);
      // Called with the room's first instance as both self and other, and with one argument.
      GetBuiltinFunction(id)->handler(self, self, 1, code, result);
      EXPECT_EQ(GlobalReal("bad"), 0);
      EXPECT_EQ(size_t(here.InstanceCount()), before + 1000);
      std::vector<int32_t> ids;
      // Collects ids from every live room, active and deactivated instances alike.
      for (const auto& room : g_loop.live_rooms)
        if (room)
          for (const auto* list : {&room->instances, &room->deactivated})
            for (const CInstance* inst : *list) ids.push_back(inst->id);
      std::sort(ids.begin(), ids.end());
      // On a sorted list, no equal neighbours means no id is held twice.
      EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
      EXPECT_GT(ids.front(), 100000);
      // Counting from 2147483000, the first 647 creations reach 2147483647; the other 353 wrap
      // around, which is why the counter ends below the loaded value.
      EXPECT_EQ(ids.back(), 2147483647);
      EXPECT_LT(g_run.LastInstanceId, 2147483000);
    }
  };
  Play(8);
  EXPECT_EQ(phase, 2);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(SavedGames, F5SavesAndF6LoadsTheGamesOwnFile) {
  BuildGame();
  int phase = 0;
  int32_t count = 0;
  on_pump_ = [&](int64_t steps) {
    if (phase == 0 && g_loop.room == 1 && steps >= 3) {
      phase = 1;
      // The loop treats F5 as a save to _save424242.sav and clears the last key once it has
      // handled it; F6 loads that same file.
      SetKeyboardLastKey(kKeyF5);
    } else if (phase == 1 && fs::exists("_save424242.sav")) {
      phase = 2;
      EXPECT_EQ(GetKeyboardLastKey(), 0);
      count = g_loop.current_room->InstanceCount();
      ChangeEverything();
      SetKeyboardLastKey(kKeyF6);
    } else if (phase == 2 && GetKeyboardLastKey() == 0) {
      phase = 3;
      EXPECT_EQ(g_score.score, 12);
      // The instance count is back to the one at the save, so the instance ChangeEverything added
      // is gone.
      EXPECT_EQ(g_loop.current_room->InstanceCount(), count);
      EXPECT_EQ(InstanceReal(g_loop.live_rooms[0]->GetInstance(0), "v"), 7);
    }
  };
  Play(10);
  EXPECT_EQ(phase, 3);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(SavedGames, SaveAndLoadKeysDoNothingWhenTheSettingIsOff) {
  BuildGame();
  game_.settings.key_f5_f6_save_load = false;
  on_pump_ = [&](int64_t steps) {
    // F5 is pressed at step 1; with the setting off, no save file appears within four steps.
    if (steps == 1) SetKeyboardLastKey(kKeyF5);
  };
  Play(4);
  EXPECT_FALSE(fs::exists("_save424242.sav"));
}

// Each refused file is reported with its message and changes nothing; a
// missing file changes nothing and reports nothing.
TEST_F(SavedGames, RefusedFilesLeaveTheRunningGameUntouched) {
  BuildGame();
  // Takes the vector by value, so each case changes its own copy and good stays as it was.
  auto set_int = [](std::vector<uint8_t> b, size_t at, int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  auto cut = [](std::vector<uint8_t> b, size_t size) {
    b.resize(size);
    return b;
  };
  bool checked = false;
  on_pump_ = [&](int64_t steps) {
    if (checked || g_loop.room != 1 || steps < 3) return;
    checked = true;
    const std::vector<uint8_t> good = SavedGameBytes();
    const CRoom* room = g_loop.current_room;
    const struct {
      const char* name;
      std::vector<uint8_t> bytes;
      std::string message;
    } cases[] = {
        {"old.sav", set_int(good, 0, 530), "Cannot load game saved with other version."},
        {"other.sav", set_int(good, 4, 424243), "This is a save file for a different game!"},
        {"empty.sav", {}, "Failed to load game from file empty.sav"},
        {"half.sav", cut(good, good.size() / 2), "Failed to load game from file half.sav"},
        // Every room read whole, the id counters missing.
        {"counters.sav", cut(good, good.size() - 4), "Failed to load game from file counters.sav"},
        {"noroom.sav", set_int(good, 8, 57), "Failed to load game from file noroom.sav"},
        {"missing.sav", {}, ""},
    };
    for (const auto& c : cases) {
      // missing.sav has no message and is never written, so the load finds no file.
      if (c.message.size()) WriteFile(c.name, c.bytes);
      errors_.clear();
      LoadGameFromFile(c.name);
      // A refused file gives exactly one report and a missing file gives none.
      EXPECT_EQ(errors_.size(), c.message.empty() ? 0u : 1u) << c.name;
      if (c.message.size()) {
        EXPECT_EQ(Reported(c.message), 1) << c.name;
      }
      // After every refusal the state serialises to the same bytes and the current room is the
      // same object.
      EXPECT_EQ(Text(SavedGameBytes()), Text(good)) << c.name;
      EXPECT_EQ(g_loop.current_room, room) << c.name;
    }
  };
  Play(4);
  EXPECT_TRUE(checked);
}

TEST_F(SavedGames, SecureModeSavesUnderBareNamesOnly) {
  fs::create_directory(folder_ + "/sub");
  g_run.secure_mode = true;
  // A folder part with either separator, or an absolute path, is refused with its own message, and
  // nothing is written into sub.
  for (const std::string name : {"sub/a.sav", "sub\\a.sav", "/tmp/a.sav"}) {
    errors_.clear();
    registry_test::Call("game_save", {RValue(name)});
    EXPECT_EQ(Reported("In secure mode you cannot save game to file " + name), 1) << name;
  }
  EXPECT_TRUE(fs::is_empty(folder_ + "/sub"));
  errors_.clear();
  // A bare name is allowed in secure mode and holds the current state.
  registry_test::Call("game_save", {RValue("bare.sav")});
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(ReadFile("bare.sav"), Text(SavedGameBytes()));
}

TEST_F(SavedGames, ASaveThatCannotBeWrittenLeavesThePreviousFileWhole) {
  WriteFile("slot.sav", {'o', 'l', 'd'});
  // Saving into a folder that does not exist fails with a report, and slot.sav is not touched.
  registry_test::Call("game_save", {RValue("no_folder/slot.sav")});
  EXPECT_EQ(Reported("Failed to save game to file no_folder/slot.sav"), 1);

  // A full disk: the file size limit makes every write past a few bytes fail.
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  // A 16-byte file size limit makes any write of a saved game fail.
  small.rlim_cur = 16;
  // SIGXFSZ is ignored so that an oversized write fails with an error instead of ending the test
  // process; the limit and the handler are both restored after the save.
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  errors_.clear();
  registry_test::Call("game_save", {RValue("slot.sav")});
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(Reported("Failed to save game to file slot.sav"), 1);
  EXPECT_EQ(ReadFile("slot.sav"), "old");
  // Only slot.sav remains, so the failed save left no partial file beside it.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"slot.sav"});
}

// The seeds of the reader's fuzz corpus were written by the save writer:
// each reads as a whole saved game of its game, or is refused as it says.
TEST(SavedGameCorpus, SeedsStillReadAsTheirNamesSay) {
  // The corpus folder is found two levels above TEST_DATA_DIR.
  const fs::path corpus = fs::path(TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / "saved_game_fuzz";
  int seeds = 0;
  for (const auto& e : fs::directory_iterator(corpus)) {
    std::ifstream in(e.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = e.path().filename().string();
    // A seed whose name starts with "refused" must check as broken; every other seed must read as
    // a whole save of game 424242.
    const ESavedGameCheck expected = name.starts_with("refused") ? ESavedGameCheck::kBroken : ESavedGameCheck::kOk;
    EXPECT_EQ(CheckSavedGame(bytes, 424242), expected) << name;
    ++seeds;
  }
  // At least two seeds are required, so an empty corpus folder fails rather than passing with no
  // checks.
  EXPECT_GE(seeds, 2);
}

}  // namespace
}  // namespace looptest
