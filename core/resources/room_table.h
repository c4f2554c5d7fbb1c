// The room table and the room order.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"

class CRoom;

constexpr int32_t kRoomSectionVersion = 800;
constexpr int32_t kRoomOrderVersion = 700;

void ClearRooms();
bool LoadRooms(CStream& s);
int32_t GetRoomCount();
// The last instance id the game data gave its rooms' instances (0 before a
// game is loaded).
int32_t LoadedLastInstanceId();
bool RoomExists(int32_t index);
std::string GetRoomName(int32_t index);
int32_t FindRoomByName(const std::string& name);
CRoom* GetRoom(int32_t index);
int32_t AddRoom();
// A new room "__newroom" + index copying the room (instances keep their
// ids); -1 when it does not exist.
int32_t DuplicateRoom(int32_t index);
// False when either index lies outside the table; an empty destination slot
// gets a new room; an empty source slot gives a room at its defaults.
bool AssignRoom(int32_t destination, int32_t source);

bool LoadRoomOrder(CStream& s);
int32_t GetFirstRoom();
int32_t GetLastRoom();
int32_t GetPreviousRoom(int32_t room);
int32_t GetNextRoom(int32_t room);
