// Builds the game-data writer's description of a whole game from a
// description folder: "game.json" and the files it names.
#pragma once

#include <filesystem>

#include "tests/support/game_writer.h"
#include "tools/build_game/check_code.h"

// The name of the description file inside the folder.
constexpr const char* kDescriptionFileName = "game.json";

// Fills game from the folder's description. Every field left out keeps the
// default the authoring tool gives it. Throws EDescriptionError, whose text
// names the description file and the field, at the first problem.
// origins, when given, receives where each script came from.
void ReadGameDescription(const std::filesystem::path& folder, GameDesc& game, TScriptOrigins* origins = nullptr);
