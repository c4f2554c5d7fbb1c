// Run-time and compile error reporting.
#pragma once

#include <string>

class CCode;

// Reports a run-time error of the game with the current event context, then
// shows the error window, writes the log or aborts as the game settings say.
void ShowRuntimeError(const std::string& message, bool fatal);
