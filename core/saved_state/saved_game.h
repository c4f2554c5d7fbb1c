// Saved games: the whole state of a running game in one file (the game-wide
// values, the global variables, every live room with all its instances and
// the two id counters), so that loading puts the game back exactly where it
// was, in the saved room, without running any event.
//
// A save is built whole in memory and written through a temporary file that
// is renamed into place: a failed or interrupted save leaves the previous
// file as it was. A load reads and checks the whole file before it replaces
// anything: a file it refuses leaves the running game untouched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kSavedGameVersion = 540;

// Writes the running game to the file. In secure mode a name with "\" or "/"
// is refused; failures are reported as non-fatal errors.
void SaveGameToFile(const std::string& file_name);
// Replaces the running game with the saved one. A missing file does nothing;
// a refused one is reported as a non-fatal error and changes nothing.
void LoadGameFromFile(const std::string& file_name);

// The saved game of the running game, as the file holds it.
std::vector<uint8_t> SavedGameBytes();

// What a check of a saved game's bytes found.
enum class ESavedGameCheck { kOk, kOtherVersion, kOtherGame, kBroken };
// Reads the bytes as a saved game of the given game and checks them whole,
// changing nothing in the running game.
ESavedGameCheck CheckSavedGame(const std::vector<uint8_t>& bytes, int32_t game_id);
