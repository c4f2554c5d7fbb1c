/*
 * Builds a small game with fixed object families and rooms, starts it, and then drives it with
 * operations chosen from bytes (creating, destroying, reparenting, adding and deleting objects,
 * deactivating, changing, copying, changing rooms, saving, loading, stepping and sorting by
 * depth), each run as script code by a controller instance. Check then compares, for every object,
 * what `with`, instance_find, instance_nearest and instance_furthest visit against the family
 * worked out from the parent chain. Start must come before Apply, Run or Check, which do nothing
 * without a running game; Stop ends it. The shared state is the globals g_run, g_loop and
 * g_errors, plus compiled checks kept per object in checks_, which Stop clears.
 */
#include "tests/support/family_walks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include "core/loading/game_data_loader.h"
#include "core/loop/game_loop.h"
#include "core/loop/loop_state.h"
#include "core/loop/run_state.h"
#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "core/resources/sprite.h"
#include "core/resources/timeline_table.h"
#include "core/saved_state/saved_game.h"
#include "core/variables/builtin_variables.h"
#include "core/variables/script_host.h"
#include "core/world/instance.h"
#include "core/world/room.h"
#include "functions/function_action.h"
#include "functions/function_families.h"
#include "platform/desktop/message_box.h"
#include "script/error_report.h"
#include "script/function_registry.h"
#include "script/interpreter.h"
#include "script/script_table.h"
#include "script/value.h"
#include "tests/support/game_writer.h"
#include "tests/support/test_parts.h"

namespace {

// Object 0 runs the operations' code and is never changed by them; the
// others start as two families: 1 <- 2 <- 3 and 4 <- 5, with 6 alone.
// Instances of 3 and 6 are persistent and follow the game from room to room.
constexpr int32_t kController = 0;
// Picked objects start here, so the controller is never an operation's target.
constexpr int32_t kFirstObject = 1;
// Cap on the object table that op 5 (object_add) keeps to; at the cap it adds nothing.
constexpr int32_t kMostObjects = 24;
constexpr int32_t kRooms = 3;
// What CheckObject expects from instance_nearest and instance_furthest when no instance of the
// family is in the room.
constexpr int32_t kNoone = -4;

struct RObjectPlan {
  int32_t parent;
  bool persistent;
};
// Indexed by object: entry 3's parent is 2, and 2's parent is 1; -1 means no parent.
constexpr RObjectPlan kObjects[] = {{-1, false}, {-1, false}, {1, false}, {2, true},
                                    {-1, false}, {4, false},  {-1, true}};

// Room 0 is persistent and holds one instance of each family member; room
// 1 is not, and holds a few; room 2 is persistent and empty.
struct RPlaced {
  int32_t room, object;
};
// Object 2 is placed twice in room 0, so one family has two instances of the same object.
constexpr RPlaced kPlaced[] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 2}, {1, 3}, {1, 5}, {1, 6}, {1, 1}};

GameDesc MakeGame() {
  GameDesc game;
  game.settings.show_errors = false;
  game.sprites.push_back(WEntry<CSprite>{true, "block", SolidSprite(16, 0xFFFFFFFFu)});
  for (size_t i = 0; i < std::size(kObjects); ++i) {
    auto o = std::make_shared<CObject>();
    // The controller has no sprite; every other object uses sprite 0.
    o->sprite = i == size_t(kController) ? -1 : 0;
    o->parent = kObjects[i].parent;
    o->persistent = kObjects[i].persistent;
    game.objects.push_back(WEntry<CObject>{true, "object" + std::to_string(i), o});
  }
  for (int32_t r = 0; r < kRooms; ++r) {
    auto room = std::make_shared<CRoom>();
    room->persistent = r != 1;
    game.rooms.push_back(WEntry<CRoom>{true, "room" + std::to_string(r), room});
  }
  // Each placed instance is 40 further right and at y = 3x mod 400: the third at x 120, y 360; the
  // fourth at x 160, y 80. Ids count up from last_instance_id.
  int32_t x = 0;
  for (const RPlaced& p : kPlaced) {
    x += 40;
    game.rooms[size_t(p.room)].res->instance_records.push_back(
        RRoomInstance{x, 3 * x % 400, p.object, ++game.last_instance_id, ""});
  }
  game.room_order = {0, 1, 2};
  return game;
}

RErrorSettings Quiet() { return RErrorSettings{false, false, false}; }
bool NoWindow(const std::string&, bool) { return false; }

// RegisterGameFunctions runs only if instance_create is not registered yet, so a second Start does
// not register the game functions again.
void RegisterOnce() {
  InstallGameScriptHost();
  RegisterBuiltinVariables();
  RegisterAllFunctions();
  RegisterActionFunctions();
  int32_t id = -1;
  if (!FindBuiltinFunction("instance_create", id)) RegisterGameFunctions();
}

// Whether the instance's object is `object` or inherits from it, along the
// parent chain through existing objects.
bool InFamily(const CInstance& inst, int32_t object) {
  int32_t o = inst.object_index;
  // The step bound ends the walk on a parent cycle; a missing object, such as parent -1, ends it
  // too.
  for (int32_t steps = 0; steps <= GetObjectCount() && ObjectExists(o); ++steps) {
    if (o == object) return true;
    o = GetObject(o)->parent;
  }
  return false;
}

// Reads whitespace-separated ids, stopping at the first text that is not a number.
std::vector<int32_t> Ids(const std::string& text) {
  std::vector<int32_t> ids;
  std::istringstream in(text);
  for (int32_t id; in >> id;) ids.push_back(id);
  return ids;
}

std::string Show(const std::vector<int32_t>& ids) {
  std::string s = "[";
  // Only the first id goes in without a space: {4, 7} gives "[4 7]".
  for (int32_t id : ids) s += (s.size() > 1 ? " " : "") + std::to_string(id);
  return s + "]";
}

}  // namespace

// The saved games and the error log of the walks go to a folder of their own
// under the machine's temporary folder (TMPDIR); without one the walks cannot
// save and load, so they stop at once rather than write into the working folder.
CFamilyWalks::CFamilyWalks() {
  std::string pattern = (std::filesystem::temp_directory_path() / "family_walks_XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::fprintf(stderr, "family walks: cannot make a folder from %s: %s\n", pattern.c_str(), std::strerror(errno));
    std::abort();
  }
  dir_ = pattern;
}

CFamilyWalks::~CFamilyWalks() {
  // Ends a running game before its folder, with the saved game and the error log, is removed.
  Stop();
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

bool CFamilyWalks::Start(std::string& problem, bool keep_saved_game) {
  Stop();
  std::error_code ignored;
  // A saved game from an earlier start survives only when the caller asks to keep it.
  if (!keep_saved_game) std::filesystem::remove(SavedGame(), ignored);
  RegisterOnce();
  ResetErrorReporting();
  SetErrorOutput({Quiet, NoWindow});
  SetErrorLogPath((dir_ / "errors.log").string());
  if (!ReadGameDataVector(WriteGameData(MakeGame()), problem) || !CompileScripts() || !CompileTimeLineActions() ||
      !CompileObjectActions()) {
    // ReadGameDataVector may already have filled problem; only an empty one gets the generic text.
    if (problem.empty()) problem = "the game does not compile";
    return false;
  }
  g_run.pending_room_change = kRoomChangeNone;
  g_run.game_running = true;
  g_run.automatic_draw = false;
  StartGame();
  controller_ = std::make_unique<CInstance>(0, 0.0, 0.0, kController);
  // A start with no current room counts as failed, and Run, Apply and Check then do nothing.
  started_ = g_loop.current_room != nullptr;
  if (!started_) problem = "the first room did not start";
  return started_;
}

void CFamilyWalks::Stop() {
  // A second Stop, or a Stop with no game, does nothing.
  if (!started_) return;
  started_ = false;
  // The compiled checks belong to this game, so they are dropped before it ends.
  checks_.clear();
  controller_.reset();
  EndGame();
  g_run.game_running = false;
  g_run.pending_room_change = kRoomChangeNone;
}

std::string CFamilyWalks::Run(const std::string& source) {
  if (!started_ || !g_loop.current_room) return {};
  CCode code(source, false);
  if (!code.Compile()) return "does not compile: " + source;
  std::string result = Execute(code);
  // A room change or load that the code asked for is carried out at once, as at the end of a step.
  CarryOutRoomChange();
  return result;
}

std::string CFamilyWalks::Execute(const CCode& code) {
  RValue result;
  ExecuteCode(controller_.get(), controller_.get(), &code, result);
  // The latch is cleared after each run, so one run's error does not carry over to the next.
  g_errors.code_error_latched = false;
  return result.IsString() ? result.Str() : std::string();
}

// As the loop does between steps: another room, or a saved game put in place.
void CFamilyWalks::CarryOutRoomChange() {
  const int32_t change = g_run.pending_room_change;
  if (change == kRoomChangeLoad) {
    g_run.pending_room_change = kRoomChangeNone;
    LoadGameFromFile(g_run.pending_load_file);
  } else if (change >= 0) {
    ChangeRoom(change);
  }
  g_run.pending_room_change = kRoomChangeNone;
}

// An object of the table past the controller, or one past the table's end
// (no object).
int32_t CFamilyWalks::PickObject(uint8_t a) const {
  // With 7 objects (0 to 6) this gives 1 + a % 7, so 1 to 7, and a = 13 picks 7, past the end.
  return kFirstObject + a % (GetObjectCount() - kFirstObject + 1);
}

int32_t CFamilyWalks::PickActive(uint8_t a) const {
  const CRoom* room = g_loop.current_room;
  if (!room || room->instances.empty()) return -1;
  // Gives -1 when the room has no active instances.
  return room->instances[a % room->instances.size()]->id;
}

int32_t CFamilyWalks::PickDeactivated(uint8_t a) const {
  const CRoom* room = g_loop.current_room;
  if (!room || room->deactivated.empty()) return -1;
  return room->deactivated[a % room->deactivated.size()]->id;
}

std::string CFamilyWalks::Apply(uint8_t op, uint8_t a, uint8_t b) {
  if (!started_ || !g_loop.current_room) return "no game";
  // other uses b >> 1, which leaves b's low bit free for the choices the ops make from b & 1.
  const std::string o = std::to_string(PickObject(a)), other = std::to_string(PickObject(b >> 1));
  const std::string active = std::to_string(PickActive(a)), off = std::to_string(PickDeactivated(a));
  std::string code;
  switch (op % 16) {
    case 0: case 1:
      // b picks a cell on a 16 by 16 grid of 24 pixels: b = 53 gives x 120, y 72.
      code = "instance_create(" + std::to_string(b % 16 * 24) + ", " + std::to_string(b / 16 * 24) + ", " + o + ")";
      break;
    case 2: code = "with (" + active + ") instance_destroy()"; break;
    case 3: case 4:
      // One b in three (b % 3 == 0) removes the parent instead of setting other.
      code = "object_set_parent(" + o + ", " + (b % 3 == 0 ? std::string("-1") : other) + ")";
      break;
    case 5:
      if (GetObjectCount() < kMostObjects) code = "object_add()";
      break;
    case 6: code = "object_delete(" + o + ")"; break;
    case 7: code = "instance_deactivate_object(" + active + ")"; break;
    case 8: code = "instance_activate_object(" + off + ")"; break;
    case 9: code = "instance_deactivate_object(" + o + ")"; break;
    case 10: code = "instance_activate_object(" + o + ")"; break;
    case 11: code = "with (" + active + ") instance_change(" + other + ", " + std::to_string(b & 1) + ")"; break;
    case 12: code = "with (" + active + ") instance_copy(" + std::to_string(b & 1) + ")"; break;
    case 13: code = "room_goto(" + std::to_string(b % kRooms) + ")"; break;
    case 14:
      code = std::string(b & 1 ? "game_save" : "game_load") + "(\"" + SavedGame() + "\")";
      break;
    // Op 15: a game step when b is odd; otherwise a depth change followed by the sort.
    default:
      if (b & 1) {
        DoGameStep();
        CarryOutRoomChange();
        return "a step";
      }
      // What drawing the room does first.
      Run("with (" + active + ") depth = " + std::to_string(int32_t(b) - 128));
      g_loop.current_room->SortInstancesByDepth();
      return "depth of " + active + " set, instances sorted by depth";
  }
  if (code.empty()) return "nothing";
  Run(code);
  return code;
}

std::string CFamilyWalks::CheckObject(int32_t object) {
  const std::string x = std::to_string(object);
  // Each object's check is compiled once and reused until Stop.
  std::unique_ptr<CCode>& code = checks_[object];
  if (!code) {
    // The script returns the ids `with` visits, a bar, the ids from instance_find, a bar, then the
    // nearest and furthest ids.
    code = std::make_unique<CCode>("var s, k, n; s = \"\"; with (" + x + ") s += string(id) + \" \"; s += \"|\"; n = instance_number(" + x +
                                "); for (k = 0; k < n; k += 1) s += string(instance_find(" + x +
                                ", k)) + \" \"; return s + \"|\" + string(instance_nearest(0, 0, " + x +
                                ")) + \" \" + string(instance_furthest(0, 0, " + x + "));", false);
    if (!code->Compile()) return "object " + x + ": the check does not compile";
  }
  const std::string walks = Execute(*code);
  const size_t bar1 = walks.find('|'), bar2 = walks.rfind('|');
  // Two distinct bars are needed to split the three parts; anything else means the script failed.
  if (bar1 == std::string::npos || bar1 == bar2) return "object " + x + ": the walks did not run: " + walks;
  const std::vector<int32_t> with = Ids(walks.substr(0, bar1));
  const std::vector<int32_t> found = Ids(walks.substr(bar1 + 1, bar2 - bar1 - 1));
  const std::vector<int32_t> picks = Ids(walks.substr(bar2 + 1));
  std::vector<int32_t> family;
  for (const CInstance* inst : g_loop.current_room->instances)
    if (!inst->marked_destroyed && InFamily(*inst, object)) family.push_back(inst->id);
  std::vector<int32_t> visited = with;
  std::sort(visited.begin(), visited.end());
  std::sort(family.begin(), family.end());
  // `with` must visit in exactly instance_find's order, but it is compared with the family only as
  // a sorted set.
  if (with != found)
    return "object " + x + ": with visits " + Show(with) + ", instance_find lists " + Show(found);
  if (visited != family) return "object " + x + ": with visits " + Show(with) + ", the family is " + Show(family);
  for (int32_t pick : picks) {
    const bool member = std::binary_search(family.begin(), family.end(), pick);
    // With an empty family every pick must be kNoone; otherwise every pick must be a family
    // member.
    if (family.empty() ? pick != kNoone : !member)
      return "object " + x + ": nearest or furthest is " + std::to_string(pick) + ", the family is " + Show(family);
  }
  return {};
}

std::string CFamilyWalks::Check() {
  if (!started_ || !g_loop.current_room) return {};
  // The range includes one past the table's end, so a deleted or absent object is checked too.
  // InFamily matches an object only while it exists.
  for (int32_t object = kFirstObject; object <= GetObjectCount(); ++object) {
    std::string difference = CheckObject(object);
    if (!difference.empty()) return difference;
  }
  return {};
}
