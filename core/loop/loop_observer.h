// What a tool that watches the running game (the debugger) plugs into the
// loop: a hook told after the work of every step and a sink that takes the
// game's debug messages. Plugs set at start-up, not run-time state; the loop
// knows nothing of who installs them, and a game without them pays one test
// of a flag per step.
#pragma once

#include <string>

// Called at the close of every step that ran to its end (before the step's
// input is reset), only while the game runs in debug mode.
using TStepObserver = void (*)();
void SetStepObserver(TStepObserver observer);
// Tells the observer, when one is installed and the game is in debug mode.
void NotifyStepObserver();

// Takes one debug message of the game; null for none.
using TDebugMessageSink = void (*)(const std::string& text);
void SetDebugMessageSink(TDebugMessageSink sink);
// Hands the text to the sink; false when none is installed or the game is
// not in debug mode (the caller then says it elsewhere).
bool SendDebugMessage(const std::string& text);
