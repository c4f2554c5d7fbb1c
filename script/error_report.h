// Run-time and compile error reporting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CCode;

// Reports a run-time error with the place the host names (action, event or
// time line moment, owner) and, for a built-in called from code, the call's
// place in the code, worded as a code error text; then shows the error window, writes the log or
// aborts as the error switches say.
void ShowRuntimeError(const std::string& message, bool fatal);

// The three game settings that steer ReportError.
struct RErrorSettings {
  bool show_error_messages = true;
  bool write_error_log = false;
  bool abort_on_all_errors = false;
};

// The reporter's one plug, where its output goes: the switches that steer it
// and the window that shows a report, (text, allow ignore) -> true for abort.
// The program installs the game's switches and its error window at start-up;
// tests plug in recorders. A null entry means the default switches above, or
// no window. With to_standard_error each report the player is shown, and
// each fatal one, is also written to standard error, lines ending in LF.
struct RErrorOutput {
  RErrorSettings (*settings)() = nullptr;
  bool (*window)(const std::string& text, bool allow_ignore) = nullptr;
  bool to_standard_error = false;
};

// The reporter's state as one record. Its first two fields are installed by
// the program or a test (SetErrorOutput, SetErrorLogPath) and kept by
// ResetErrorReporting; every other field is the error state of a run, which
// the reset gives its start value by assigning a fresh record.
struct ErrorState {
  RErrorOutput output;
  // The log file written beside the game; tests may point it elsewhere.
  std::string log_path = "game_errors.log";

  // The pending code error text: the first error of a compilation or
  // execution, with its line and position. Callers pick it up and extend it.
  std::string code_error_text;
  bool code_error_latched = false;
  // The last text ReportError handled and whether any was handled (the
  // game's variables of the same names; the game may clear `occurred`).
  std::string last;
  bool occurred = false;
  // Set by the first fatal report and never cleared but by a reset; later
  // reports are dropped.
  bool abort_underway = false;
  // The first write of a run truncates the log; later ones append.
  bool log_not_yet_written = true;
  // The call of a built-in now running from code (null code outside one), so
  // that an error the built-in reports names the call's place.
  const CCode* call_code = nullptr;
  int32_t call_position = 0;
};
extern ErrorState g_errors;

void BuildCompileErrorText(const CCode* code, int32_t position, const std::string& message);
// The text BuildCompileErrorText records, from a source and its kind (1 a
// program, otherwise an expression); no latch involved.
std::string FormatCodeErrorText(const std::string& source, int32_t kind, int32_t position,
                                const std::string& message);
// Adds a script's frame in front of the pending code error text ("In script
// name:" and a carriage return), as each failing level of a call chain does on
// its way out. A chain that repeats itself (a script calling itself, or a few
// calling each other in turn) is said once with its count: "In script r (512
// times):", "In scripts a, b (256 times):".
void AddScriptFrame(const std::string& name);
// Where the frame lines at the start of a code error text end, with the
// innermost script they name (empty when there are none).
size_t SkipScriptFrames(const std::string& text, std::string& innermost);

// The message placed at the built-in call now running from code, as the code
// error text words a place (after its script's frame line inside a script);
// the message as it stands outside such a call or when it names its place.
std::string WithCallPlace(const std::string& message);

// Marks the built-in call now running from code for the reports it makes, and
// puts the outer one back when it ends; a null code marks a call from outside
// code (a function action).
class CBuiltinCallScope {
 public:
  CBuiltinCallScope(const CCode* code, int32_t position)
      : code_(g_errors.call_code), position_(g_errors.call_position) {
    g_errors.call_code = code;
    g_errors.call_position = position;
  }
  ~CBuiltinCallScope() {
    g_errors.call_code = code_;
    g_errors.call_position = position_;
  }
  CBuiltinCallScope(const CBuiltinCallScope&) = delete;
  CBuiltinCallScope& operator=(const CBuiltinCallScope&) = delete;

 private:
  const CCode* code_;
  int32_t position_;
};

// Reports a text where no event context applies (or after wrapping it).
void ReportError(const std::string& text, bool fatal);

// Whether a fatal report was handled (g_errors.abort_underway).
bool ErrorAbortUnderway();

void SetErrorOutput(const RErrorOutput& output);
const RErrorOutput& ErrorOutput();

void SetErrorLogPath(const std::string& path);

// Puts the reporter back in its start state (a fresh ErrorState: no pending
// error, no abort, log not yet written, nothing reported), keeping the
// installed output and log path; for a new run within one process, such as
// a test.
void ResetErrorReporting();
