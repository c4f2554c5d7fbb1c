// The game loop: starting and ending the game, entering and leaving rooms,
// the fixed order of one step, the wait that keeps the room's speed, the
// special keys and the pending room changes carried out between steps.
#pragma once

#include <cstdint>
#include <string>

// Services of other areas the loop calls. Each one left unset does nothing
// (window queries answer "active"), so the loop runs headless and in tests.
struct RRunServices {
  void (*screen_redraw)() = nullptr;          // draw the room into the frame
  void (*update_window_size)() = nullptr;     // size the window to the room
  void (*show_game_window)() = nullptr;       // first room of a game
  bool (*window_active)() = nullptr;          // the game window has the focus
  void (*update_particles)() = nullptr;       // one step of every particle system
  void (*clear_effects)() = nullptr;          // built-in effects of the room left
  void (*begin_transition)(int32_t kind) = nullptr;
  void (*play_transition)() = nullptr;
  bool (*init_extensions)() = nullptr;        // false: reported, the game does not start a room
  bool (*final_extensions)() = nullptr;
  void (*save_game)(const std::string& file) = nullptr;
  void (*load_game)(const std::string& file) = nullptr;
  void (*save_screenshot)(const std::string& file) = nullptr;
  void (*show_game_information)() = nullptr;
  void (*toggle_fullscreen)() = nullptr;      // default: the window's own switch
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
