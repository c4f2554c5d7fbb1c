// Run-time and compile error reporting.
#pragma once

#include <cstdint>
#include <string>

class CCode;

// Reports a run-time error with the place the host names (action, event or
// time line moment, owner), then shows the error window, writes the log or
// aborts as the error switches say.
void ShowRuntimeError(const std::string& message, bool fatal);

// The pending code error text: the first error of a compilation or execution,
// with its line and position. Callers pick it up and extend it.
extern std::string CodeErrorText;
extern bool CodeErrorLatched;
void BuildCompileErrorText(const CCode* code, int32_t position, const std::string& message);
// The text BuildCompileErrorText records, from a source and its kind (1 a
// program, otherwise an expression); no latch involved.
std::string FormatCodeErrorText(const std::string& source, int32_t kind, int32_t position,
                                const std::string& message);
// Reports a text where no event context applies (or after wrapping it).
void ReportError(const std::string& text, bool fatal);

// The last text ReportError handled and whether any was handled (the game's
// error_last and error_occurred; the game may clear error_occurred).
extern std::string error_last;
extern bool error_occurred;
// Set by the first fatal report and never cleared; later reports are dropped.
bool ErrorAbortUnderway();

// The three game settings that steer ReportError. By default the script host
// gives them; tests may plug in their own source.
struct RErrorSettings {
  bool show_error_messages = true;
  bool write_error_log = false;
  bool abort_on_all_errors = false;
};
using TErrorSettingsSource = RErrorSettings (*)();
void SetErrorSettingsSource(TErrorSettingsSource source);
RErrorSettings CurrentErrorSettings();

// The window the reporter shows: (text, allow ignore) -> true for abort. The
// default shows the error window; tests plug in a recorder.
using TErrorWindow = bool (*)(const std::string& text, bool allow_ignore);
void SetErrorWindow(TErrorWindow window);
TErrorWindow DefaultErrorWindow();

// The log file written beside the game; tests may point it elsewhere.
void SetErrorLogPath(const std::string& path);

// Puts the reporter back in its start state (no abort, log not yet written,
// error_last empty); for a new run within one process, such as a test.
void ResetErrorReporting();
