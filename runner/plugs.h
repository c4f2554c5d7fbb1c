// The plugs the program installs into the layers below it at start-up.
#pragma once

#include "script/error_report.h"

// The error reporter's output in the game: the game settings' switches, the
// error window, and standard error beside it.
RErrorOutput GameErrorOutput();

// Installs every plug (the error output); the start-up calls it before any
// game code runs.
void InstallPlugs();
