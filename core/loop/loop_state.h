// What the game loop owns while a game runs: the live rooms, which of them
// is current, the persistent instances on their way to the next room, the
// count of rounds with its limit, and the plugs it calls. Only the game loop
// (core/loop/game_loop.cpp) makes, frees or replaces live rooms; the rest of
// the game reads the current room here and changes rooms through the
// pending room change. ResetGameLoop (core/loop/game_loop.h) frees what the
// record holds, without any event, and gives it its start-up values; the
// plugs, set at start-up, stay.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CInstance;
class CRoom;

// What the game loop calls at its fixed points (core/loop/game_loop.h):
// installed at start-up, not run-time state; null for none.
struct LoopPlugs {
  void (*between_steps)() = nullptr;  // SetBetweenStepsHook
  void (*game_end)() = nullptr;       // SetGameEndHook
};

// Plain fields of one global, so a read of the current room costs what a
// read of a loose global costs (every pass over the instances starts there).
struct LoopState {
  // Rooms visited so far, by room index; null where a room has no live room
  // (not visited yet, or left while not persistent).
  std::vector<std::unique_ptr<CRoom>> live_rooms;
  // The live room of the room index below; null while no room runs.
  CRoom* current_room = nullptr;
  // The index of the current room (the built-in variable room).
  int32_t room = 0;
  // Persistent instances taken out of the room left, entered into the next.
  std::vector<std::unique_ptr<CInstance>> carried;
  // After this many rounds the loop ends the game (negative: no limit).
  int64_t step_limit = -1;
  // Rounds run since RunGame started the game; restarts go on counting.
  int64_t steps_run = 0;
  LoopPlugs plugs;
};

extern LoopState g_loop;
