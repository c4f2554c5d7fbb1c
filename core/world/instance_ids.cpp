#include "core/world/instance_ids.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/loop/loop_state.h"
#include "core/loop/run_state.h"
#include "core/resources/room_table.h"
#include "core/world/instance.h"
#include "core/world/room.h"
#include "script/error_report.h"

namespace {

// Numbers up to this name objects, not instances.
constexpr int32_t kLowestIdBelow = 100000;
constexpr int32_t kHighestId = std::numeric_limits<int32_t>::max();

// The ids above the last one given that instances held when they were last
// read, ascending. They are read when the last id changed other than here
// and when the ids start again from below; between those times every new
// id is above them all or among them, so the list stays whole. Not reset
// with the game: a fresh start sets the last id, which reads them anew.
struct RInstanceIdState {
  bool read = false;
  int32_t given = 0;
  std::vector<int32_t> held;
  size_t passed = 0;  // the held ids at or below `given`
};

RInstanceIdState g_instance_ids;

void NoteHeld(const CRoom* room, int32_t above, std::vector<int32_t>& held) {
  if (!room) return;
  for (const auto* list : {&room->instances, &room->deactivated})
    for (const CInstance* inst : *list)
      if (inst->id > above) held.push_back(inst->id);
  // A room not entered yet makes these when it starts.
  for (const RRoomInstance& record : room->instance_records)
    if (record.id > above) held.push_back(record.id);
}

// Starts giving ids after `last`, past those any instance holds: in the
// rooms as loaded, the live rooms, the current one and among those carried
// to the next room.
void ReadHeldIds(int32_t last) {
  RInstanceIdState& s = g_instance_ids;
  s.held.clear();
  for (int32_t i = 0; i < GetRoomCount(); ++i) NoteHeld(GetRoom(i), last, s.held);
  for (const auto& room : g_loop.live_rooms) NoteHeld(room.get(), last, s.held);
  NoteHeld(g_loop.current_room, last, s.held);
  for (const auto& inst : g_loop.carried)
    if (inst->id > last) s.held.push_back(inst->id);
  std::sort(s.held.begin(), s.held.end());
  s.passed = 0;
  s.given = last;
  s.read = true;
}

// Where the ids start again: above the ids the game data gave its rooms'
// instances, unless those reach the top themselves.
int32_t RestartBelow() {
  const int32_t loaded = LoadedLastInstanceId();
  return loaded > kLowestIdBelow && loaded < kHighestId ? loaded : kLowestIdBelow;
}

// The next id above `given` that no instance held, or 0 at the top.
int32_t NextFree() {
  RInstanceIdState& s = g_instance_ids;
  while (s.given < kHighestId) {
    ++s.given;
    while (s.passed < s.held.size() && s.held[s.passed] < s.given) ++s.passed;
    if (s.passed == s.held.size() || s.held[s.passed] != s.given) return s.given;
  }
  return 0;
}

}  // namespace

int32_t NextInstanceId() {
  RInstanceIdState& s = g_instance_ids;
  if (!s.read || s.given != g_run.LastInstanceId) ReadHeldIds(g_run.LastInstanceId);
  // A last id below the range (from a broken saved game) starts as the top does.
  int32_t id = s.given >= kLowestIdBelow ? NextFree() : 0;
  if (id == 0) {
    ReadHeldIds(RestartBelow());
    id = NextFree();
  }
  if (id == 0 && RestartBelow() > kLowestIdBelow) {
    ReadHeldIds(kLowestIdBelow);
    id = NextFree();
  }
  if (id == 0) {
    // Every id is held: more instances than memory can hold, so never seen.
    ShowRuntimeError("No instance id is left for a new instance.", true);
    id = kHighestId;
  }
  g_run.LastInstanceId = id;
  return id;
}

void InstanceIdsReplaced() { g_instance_ids.read = false; }
