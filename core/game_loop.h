// The game loop: starting and ending the game, entering and leaving rooms,
// the fixed order of one step, the wait that keeps the room's speed, the
// special keys and the pending room changes carried out between steps.
#pragma once

#include <cstdint>
#include <string>

// Services of parts that are not part of this build yet. Each one left unset
// does nothing, so the loop runs without them.
struct RRunServices {
  void (*update_particles)() = nullptr;       // one step of every particle system
  void (*clear_effects)() = nullptr;          // built-in effects of the room left
  void (*begin_transition)(int32_t kind) = nullptr;
  void (*play_transition)() = nullptr;
  bool (*init_extensions)() = nullptr;        // false: reported, the game does not start a room
  bool (*final_extensions)() = nullptr;
  void (*save_game)(const std::string& file) = nullptr;
  void (*load_game)(const std::string& file) = nullptr;
  void (*show_game_information)() = nullptr;
  void (*update_debugger)() = nullptr;
};
RRunServices& RunServices();

void RunGame();
void PauseGame();
void StopGame();
void StepGame();
void DoSingleStep();

void StartGame();
void EndGame();
void StartRoom(int32_t index, bool starting);
void EndRoom(bool ending);
void ChangeRoom(int32_t index);
void LoadPendingGame();
void DoGameStep();
void HandleSpecialKeys();
void RunStepLoop();

// Carries out the pending room change; false when the game is to end.
bool CarryOutPendingRoomChange();

// How many persistent instances wait to enter the next room.
int32_t CarriedInstanceCount();

// A limit of rounds for tests and benchmarks: after that many rounds the
// loop ends the game as if asked to (negative: no limit, the default).
void SetStepLimit(int64_t rounds);
// Rounds the loop has run since RunGame started the game (restarts go on counting).
int64_t StepsRun();

// The loop as at start-up: live rooms and carried instances freed without
// any event, no current room, no step limit, no rounds run, no services.
void ResetGameLoop();
