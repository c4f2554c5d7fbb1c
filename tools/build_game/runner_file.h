// The program build_game packs a game behind must be the runner: any other
// file would make a packed "game" that the shell runs as a script, or that
// starts some other program.
#pragma once

#include <string>

// The section the runner's program has and no other program has.
constexpr const char* kRunnerSection = ".vantrel_runner";

// Whether the file is a runner ready to take a game: a 64-bit ELF program
// with the runner's section and no game's data behind it yet. False with
// why set otherwise.
bool IsRunnerFile(const std::string& path, std::string& why);
