// The game loop: starting and ending the game, entering and leaving rooms,
// the fixed order of one step, the wait that keeps the room's speed, the
// special keys and the pending room changes carried out between steps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CRoom;

void RunGame();
void PauseGame();
void StopGame();
void StepGame();

void StartGame();
void EndGame();
void StartRoom(int32_t index, bool starting);
void ChangeRoom(int32_t index);
void DoGameStep();
void HandleSpecialKeys();

// Frees every live room and carried instance without any event, then makes
// rooms the live rooms and the slot of room the current room, which must
// hold one. Loading a saved game ends with it.
void ReplaceLiveRooms(std::vector<std::unique_ptr<CRoom>> rooms, int32_t room);

// Called at the close of every EndGame (the game's end, a restart, an abort
// after an error, the window closed), after the game-end events: the file
// family plugs in the closing of the files the game left open. A plug set at
// start-up, not run-time state; null for none.
using TGameEndHook = void (*)();
void SetGameEndHook(TGameEndHook hook);

// Called between steps, when no event runs: once the game or a room has
// started, after every step and after every room change. The file family
// plugs in marking what the game has written so far as whole, which is what
// an end that cuts the game short leaves of the files it keeps open. A plug
// set at start-up; null for none.
using TBetweenStepsHook = void (*)();
void SetBetweenStepsHook(TBetweenStepsHook hook);

// A limit of rounds for tests and benchmarks: after that many rounds the
// loop ends the game as if asked to (negative: no limit, the default).
void SetStepLimit(int64_t rounds);
// Rounds the loop has run since RunGame started the game (restarts go on counting).
int64_t StepsRun();

// The loop as at start-up (core/loop/loop_state.h): live rooms and carried
// instances freed without any event, no current room, no step limit, no
// rounds run.
void ResetGameLoop();
