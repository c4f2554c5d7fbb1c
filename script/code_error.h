// Run-time and compile error reporting.
#pragma once

#include <cstdint>
#include <string>

class CCode;

// Reports a run-time error of the game with the current event context, then
// shows the error window, writes the log or aborts as the game settings say.
void ShowRuntimeError(const std::string& message, bool fatal);

// The pending code error text: the first error of a compilation or execution,
// with its line and position. Callers pick it up and extend it.
extern std::string CodeErrorText;
extern bool CodeErrorLatched;
void BuildCompileErrorText(const CCode* code, int32_t position, const std::string& message);
// Reports a text where no event context applies (or after wrapping it).
void ReportError(const std::string& text, bool fatal);
