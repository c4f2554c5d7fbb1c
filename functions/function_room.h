// The room and game-flow built-ins. Each only records the pending room
// change (core/world/instance_commands.h), which the step loop carries out between steps.
#pragma once

#include <cstdint>
#include <string>

namespace RoomFlow {

// The load file name becomes the file and the pending room change -300;
// the step loop reads the saved game after the step.
void RequestGameLoad(const std::string& file);

// Waits the rounded number of microseconds the milliseconds give; a wait
// below one microsecond is none, one longer than a day is a day.
void SleepMilliseconds(double milliseconds);

}  // namespace RoomFlow

// Registers room_goto .. sleep, in their fixed order; the game family calls
// it after its other names.
void RegisterRoomFunctions();
