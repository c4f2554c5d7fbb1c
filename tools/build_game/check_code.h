// The game's code checked with the engine's own compiler before a game is
// packed, so that a game whose code does not compile is refused at build
// time instead of stopping at start-up. Code is also given the authoring
// tool's CR LF line ends, which the error window's line and caret expect.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/game_writer.h"

// Where a script came from: its file, named as game.json is (the game folder
// as given, then the file), and the file's line of its first line.
struct RScriptOrigin {
  std::string file;
  int32_t first_line = 1;
};
using TScriptOrigins = std::map<std::string, RScriptOrigin>;

// Gives every code text of the game (scripts, code actions, action
// arguments, time-line moments, room and instance creation code, trigger
// conditions) CR LF line ends, whatever ends it came with.
void UseCrLfLineEnds(GameDesc& game);

// What checking the game's code found, one line for each: where the code is,
// its line and column, and the message, in the desktop's UTF-8. Errors refuse the game; warnings
// point at code the language accepts but that is almost surely a mistake (a
// comment never closed).
struct RCodeCheck {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

// Compiles every code text of the game against the loaded game (resource
// names, scripts and built-in functions must be known: call it after the
// game data was loaded). Origins holds the place of every script of the game,
// as ReadGameDescription records it.
RCodeCheck CheckCode(const GameDesc& game, const TScriptOrigins& origins);

// Defines the game's constants as the runner's start does before it compiles
// any code, with the runner's own definition: the extension packages'
// constants, then the game's own in their order, each seeing the resources
// and the constants before it. Gives the error, naming the description file,
// the field and why, of the constant the runner would stop at (the runner
// goes no further, nor does the check); empty when every one is defined. Call it after the game data was loaded
// and before CheckCode, so code is compiled against the constants as the
// game's code is.
std::string DefineConstants(const GameDesc& game, const std::string& description_file);
