// Builds the game-data writer's description of a whole game from a
// description folder: "game.json" and the files it names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/game_writer.h"
#include "tools/build_game/check_code.h"

// The name of the description file inside the folder.
constexpr const char* kDescriptionFileName = "game.json";

// Fills game from the folder's description. Every field left out keeps the
// default the authoring tool gives it. Throws EDescriptionError, whose text
// names the description file and the field, at the first problem.
// origins, when given, receives where each script came from. A game
// without "game_id" gets one of its own from its folder's name (so two games
// keep apart their saves and highscores, and a rebuild keeps its id); the
// result is that name, or empty when game.json gives the id.
std::string ReadGameDescription(const std::filesystem::path& folder, GameDesc& game,
                                TScriptOrigins* origins = nullptr);
// The id a game without "game_id" gets from its name: a fixed hash of the
// name's bytes, from 1 to 2147483646, never the old shared default 424242.
int32_t GameIdFromName(const std::string& name);
