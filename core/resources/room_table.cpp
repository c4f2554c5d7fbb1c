/*
 * Holds the rooms in two parallel vectors indexed by room index, one of rooms (null when absent)
 * and one of names, plus the room order the game moves through. LoadRooms fills both vectors from
 * the game data, then sets the run state's last instance and tile ids. LoadRoomOrder must come
 * after it, since each order entry is checked against the loaded rooms.
 */
#include "core/resources/room_table.h"

#include <memory>
#include <vector>

#include "core/world/room.h"
#include "core/loop/run_state.h"

namespace {

struct RRoomTable {
  std::vector<std::unique_ptr<CRoom>> rooms;
  std::vector<std::string> names;
  std::vector<int32_t> order;
  // The last instance id as read by LoadRooms, kept apart from g_run's value; 0 after clearing.
  int32_t loaded_last_instance_id = 0;
};

RRoomTable& Table() {
  static RRoomTable table;
  return table;
}

// Each entry reads at least its compressed block's length, so a count above the remaining bytes
// divided by 4 is refused before resizing.
constexpr size_t kMinEntryBytes = 4;

bool ReadRoomEntry(CStream& s, size_t index) {
  auto block = s.ReadCompressedStream();
  if (!block->ReadBoolean()) return true;
  Table().names[index] = block->ReadString();
  auto room = std::make_unique<CRoom>();
  bool ok = room->LoadFromStream(*block);
  // The room is stored even when its record fails; the false return then stops the section.
  Table().rooms[index] = std::move(room);
  return ok;
}

}  // namespace

void ClearRooms() {
  Table().loaded_last_instance_id = 0;
  Table().rooms.clear();
  Table().names.clear();
}

bool LoadRooms(CStream& s) {
  ClearRooms();
  if (s.ReadInteger() != kRoomSectionVersion) return false;
  int32_t count = s.ReadInteger();
  if (count < 0 || size_t(count) > s.Remaining() / kMinEntryBytes) return false;
  Table().rooms.resize(size_t(count));
  Table().names.resize(size_t(count));
  for (size_t i = 0; i < size_t(count); ++i)
    if (!ReadRoomEntry(s, i)) return false;
  g_run.LastInstanceId = s.ReadInteger();
  Table().loaded_last_instance_id = g_run.LastInstanceId;
  g_run.LastTileId = s.ReadInteger();
  return true;
}

int32_t LoadedLastInstanceId() { return Table().loaded_last_instance_id; }

int32_t GetRoomCount() { return int32_t(Table().rooms.size()); }

bool RoomExists(int32_t index) { return GetRoom(index) != nullptr; }

CRoom* GetRoom(int32_t index) {
  if (index < 0 || index >= GetRoomCount()) return nullptr;
  return Table().rooms[size_t(index)].get();
}

std::string GetRoomName(int32_t index) {
  if (!RoomExists(index)) return "<undefined>";
  return Table().names[size_t(index)];
}

int32_t FindRoomByName(const std::string& name) {
  // A linear scan, so the lowest existing index with exactly this name wins.
  for (int32_t i = 0; i < GetRoomCount(); ++i)
    if (RoomExists(i) && Table().names[size_t(i)] == name) return i;
  return -1;
}

int32_t AddRoom() {
  int32_t index = GetRoomCount();
  Table().rooms.push_back(std::make_unique<CRoom>());
  Table().names.push_back("__newroom" + std::to_string(index));
  return index;
}

// The order must name rooms of the table: the game starts with its first
// entry and moves along it.
bool LoadRoomOrder(CStream& s) {
  Table().order.clear();
  if (s.ReadInteger() != kRoomOrderVersion) return false;
  int32_t count = s.ReadInteger();
  // At least one entry is needed, because the first entry is the starting room.
  if (count < 1 || size_t(count) > s.Remaining() / 4) return false;
  std::vector<int32_t> order(static_cast<size_t>(count));
  for (auto& r : order) {
    r = s.ReadInteger();
    // On a bad entry the order stays empty, as it was cleared first.
    if (!RoomExists(r)) return false;
  }
  Table().order = std::move(order);
  return true;
}

static int32_t GetRoomOrderCount() { return int32_t(Table().order.size()); }

static int32_t GetRoomOrderEntry(int32_t position) {
  if (position < 0 || position >= GetRoomOrderCount()) return -1;
  return Table().order[size_t(position)];
}

int32_t GetFirstRoom() { return GetRoomOrderEntry(0); }

int32_t GetLastRoom() { return GetRoomOrderEntry(GetRoomOrderCount() - 1); }

int32_t GetPreviousRoom(int32_t room_index) {
  const auto& order = Table().order;
  // Scans from the front, so a room listed twice takes the room before its first listing; the
  // first entry has no previous room.
  for (size_t i = 1; i < order.size(); ++i)
    if (order[i] == room_index) return order[i - 1];
  return -1;
}

int32_t GetNextRoom(int32_t room_index) {
  const auto& order = Table().order;
  // Scans from the back: in order 2, 5, 2, 7 the next room after 2 is 7, while the previous room
  // of 2 is 5.
  for (size_t i = order.size(); i >= 2; --i)
    if (order[i - 2] == room_index) return order[i - 1];
  return -1;
}

int32_t DuplicateRoom(int32_t index) {
  const CRoom* source = GetRoom(index);
  if (!source) return -1;
  int32_t copy = AddRoom();
  GetRoom(copy)->Assign(source);
  return copy;
}

bool AssignRoom(int32_t destination, int32_t source) {
  const int32_t count = GetRoomCount();
  if (destination < 0 || destination >= count || source < 0 || source >= count) return false;
  if (destination == source) return true;
  auto& slot = Table().rooms[size_t(destination)];
  if (!slot) slot = std::make_unique<CRoom>();
  slot->Assign(GetRoom(source));
  return true;
}
