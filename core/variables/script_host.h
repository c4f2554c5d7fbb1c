// The game's side of the language's host (script/script_host.h): the live
// room's instances, resource names, extension functions, the event being
// run; and the error switches of the game settings.
#pragma once

#include "script/script_host.h"

// Installs it; the program's start-up calls this before any code runs, and
// so does every test that runs code in a game of its own.
void InstallGameScriptHost();

// The game settings' three error switches, for the error reporter's plug.
RErrorSettings GameErrorSettings();
