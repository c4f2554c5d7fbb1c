// The room and game-flow built-ins, and the requests they and the actions
// make: each only records the pending room change, which the step loop
// carries out between steps.
#pragma once

#include <cstdint>
#include <string>

namespace RoomFlow {

// The pending room change becomes the room and transition_kind the
// transition; a room that does not exist is a fatal error ("Unexisting room
// number: " + room) and the change becomes an abort.
void GotoRoom(int32_t room, int32_t transition);
void GotoPreviousRoom(int32_t transition);
void GotoNextRoom(int32_t transition);
void RestartRoom(int32_t transition);
void RequestGameEnd();
void RequestGameRestart();
void RequestGameLoad(const std::string& file);

}  // namespace RoomFlow

// Registers room_goto .. sleep, in their fixed order; the game family calls
// it after its other names.
void RegisterRoomFunctions();
