#include "core/saved_state/saved_game.h"

#include <memory>
#include <new>
#include <utility>

#include "base/saved_form.h"
#include "base/stream.h"
#include "core/loop/game_loop.h"
#include "core/loop/loop_state.h"
#include "core/loop/score_state.h"
#include "core/loop/run_state.h"
#include "core/world/instance_ids.h"
#include "core/world/room.h"
#include "core/drawing/room_draw.h"
#include "core/loading/secure_mode.h"
#include "platform/files/atomic_file.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_translate.h"
#include "script/error_report.h"
#include "script/variable_list.h"
#include "script/variables.h"

namespace {

// The globals block: saving writes the running globals; loading reads it
// apart from them, to be installed with the rest of the saved game.
struct RSavedGlobals {
  bool present = false;  // false: a block of another version, which changes nothing
  CVariableList list;
  std::vector<uint8_t> flags;

  void SaveToStream(CStream& s) const { SaveGlobalVariables(s); }
  bool LoadFromStream(CStream& s) {
    present = ReadGlobalVariables(s, list, flags);
    return true;
  }
};

// One live-room slot's room in its saved state.
struct RSavedRoom {
  CRoom* room;
  void SaveToStream(CStream& s) const { room->SaveStateToStream(s); }
  bool LoadFromStream(CStream& s) { return room->LoadStateFromStream(s); }
};

// The saved game as a record. Saving points it at the running game; loading
// fills it apart from the running game, which takes it over only once the
// whole file has been read and checked.
struct RSavedGame {
  int32_t game_id = 0;
  int32_t room = 0;
  int32_t transition_kind = 0;
  int32_t score = 0;
  int32_t lives = 0;
  double health = 0;
  int32_t cursor_sprite = -1;
  int32_t cursor_image_counter = 0;
  bool automatic_draw = true;
  RSavedGlobals globals;
  // One slot per room index; null where that room has no live room.
  std::vector<CRoom*> rooms;
  // The rooms a load made, by slot, until the running game takes them.
  std::vector<std::unique_ptr<CRoom>> made;
  int32_t last_instance_id = 0;
  int32_t last_tile_id = 0;
};

constexpr size_t kSavedSlotBytes = 4;  // the present flag of an empty slot

template <class IO>
void TransferRooms(IO& io, RSavedGame& g) {
  int32_t count = int32_t(g.rooms.size());
  io.Count(count, kSavedSlotBytes);
  if constexpr (IO::kReading) {
    g.rooms.assign(size_t(count), nullptr);
    g.made.clear();
    g.made.resize(size_t(count));
  }
  for (size_t slot = 0; slot < g.rooms.size(); ++slot) {
    CRoom*& room = g.rooms[slot];
    bool present = room != nullptr;
    io.Boolean(present);
    if (!present) continue;
    if constexpr (IO::kReading) {
      g.made[slot] = std::make_unique<CRoom>();
      room = g.made[slot].get();
    }
    RSavedRoom state{room};
    io.Nested(state);
  }
}

template <class IO>
void Transfer(IO& io, RSavedGame& g) {
  io.Version(kSavedGameVersion);
  io.Integer(g.game_id);
  io.Integer(g.room);
  io.Integer(g.transition_kind);
  io.Integer(g.score);
  io.Integer(g.lives);
  io.Real(g.health);
  io.Integer(g.cursor_sprite);
  io.Integer(g.cursor_image_counter);
  io.Boolean(g.automatic_draw);
  io.Nested(g.globals);
  TransferRooms(io, g);
  io.Integer(g.last_instance_id);
  io.Integer(g.last_tile_id);
}

// Reads a whole saved game into g. The version and the game id are checked
// first, each with its own answer; any other refusal is kBroken, as is a
// current room that has no live room in the file.
ESavedGameCheck ReadSavedGame(CStream& s, int32_t game_id, RSavedGame& g) {
  try {
    if (s.ReadInteger() != kSavedGameVersion) return ESavedGameCheck::kOtherVersion;
    if (s.ReadInteger() != game_id) return ESavedGameCheck::kOtherGame;
    s.SetPosition(0);
    CSavedFormReader io(s);
    Transfer(io, g);
  } catch (const EStreamError&) {
    return ESavedGameCheck::kBroken;
  } catch (const std::bad_alloc&) {
    return ESavedGameCheck::kBroken;
  }
  if (g.room < 0 || size_t(g.room) >= g.rooms.size() || g.rooms[size_t(g.room)] == nullptr)
    return ESavedGameCheck::kBroken;
  return ESavedGameCheck::kOk;
}

// Puts the checked saved game in the place of the running one.
void InstallSavedGame(RSavedGame& g) {
  g_run.transition_kind = g.transition_kind;
  g_score.score = g.score;
  g_score.lives = g.lives;
  g_score.health = g.health;
  g_run.cursor_sprite = g.cursor_sprite;
  g_run.cursor_image_counter = g.cursor_image_counter;
  g_run.automatic_draw = g.automatic_draw;
  if (g.globals.present) InstallGlobalVariables(g.globals.list, g.globals.flags);
  ReplaceLiveRooms(std::move(g.made), g.room);
  // Any value is safe: ids out of range start again above those held.
  g_run.LastInstanceId = g.last_instance_id;
  InstanceIdsReplaced();
  g_run.LastTileId = g.last_tile_id;
  UpdateWindowSize();
}

}  // namespace

std::vector<uint8_t> SavedGameBytes() {
  RSavedGame g;
  g.game_id = g_run.game_id;
  g.room = g_loop.room;
  g.transition_kind = g_run.transition_kind;
  g.score = g_score.score;
  g.lives = g_score.lives;
  g.health = g_score.health;
  g.cursor_sprite = g_run.cursor_sprite;
  g.cursor_image_counter = g_run.cursor_image_counter;
  g.automatic_draw = g_run.automatic_draw;
  for (const std::unique_ptr<CRoom>& room : g_loop.live_rooms) g.rooms.push_back(room.get());
  g.last_instance_id = g_run.LastInstanceId;
  g.last_tile_id = g_run.LastTileId;
  CStream s;
  CSavedFormWriter io(s);
  Transfer(io, g);
  return std::move(s.Bytes());
}

void SaveGameToFile(const std::string& file_name) {
  if (SecureRefusesName(file_name)) {
    ShowRuntimeError("In secure mode you cannot save game to file " + file_name, false);
    return;
  }
  bool saved = false;
  try {
    const std::vector<uint8_t> bytes = SavedGameBytes();
    saved = platform::WriteFileAtomically(platform::NativePath(file_name), bytes.data(), bytes.size());
  } catch (const std::bad_alloc&) {
    saved = false;
  }
  if (!saved) ShowRuntimeError("Failed to save game to file " + file_name, false);
}

void LoadGameFromFile(const std::string& file_name) {
  const std::string path = platform::NativePath(file_name);
  if (!platform::IsRegularFile(path)) return;
  CStream s;
  RSavedGame g;
  const ESavedGameCheck check = platform::ReadWholeFile(path, s.Bytes()) ? ReadSavedGame(s, g_run.game_id, g)
                                                                           : ESavedGameCheck::kBroken;
  switch (check) {
    case ESavedGameCheck::kOk:
      InstallSavedGame(g);
      return;
    case ESavedGameCheck::kOtherVersion:
      ShowRuntimeError("Cannot load game saved with other version.", false);
      return;
    case ESavedGameCheck::kOtherGame:
      ShowRuntimeError("This is a save file for a different game!", false);
      return;
    case ESavedGameCheck::kBroken:
      ShowRuntimeError("Failed to load game from file " + file_name, false);
      return;
  }
}

ESavedGameCheck CheckSavedGame(const std::vector<uint8_t>& bytes, int32_t game_id) {
  CStream s(bytes);
  RSavedGame g;
  return ReadSavedGame(s, game_id, g);
}
