// The code error text and the run-time error reporter.
#include "script/error_report.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <utility>
#include <vector>

#include "base/report_lines.h"
#include "platform/files/file_ops.h"
#include "platform/text/cp1252.h"
#include "script/script_host.h"
#include "script/script_table.h"
#include "script/value.h"

ErrorState g_errors;

namespace {

constexpr int32_t kProgramKind = 1;

// Whether the character at index i (0-based) of s ends a line the way the
// error text counts lines: a carriage return, or a line feed that does not
// follow one.
bool EndsLine(const std::string& s, size_t i) {
  return s[i] == '\r' || (s[i] == '\n' && (i == 0 || s[i - 1] != '\r'));
}

// Line and column of position p (1-based) the way the error text counts them:
// a carriage return, or a line feed that does not follow one, starts a line.
void CountLineAndColumn(const std::string& s, size_t p, int32_t& line, int32_t& column) {
  line = 1;
  column = 0;
  for (size_t i = 1; i <= p; ++i) {
    if (EndsLine(s, i - 1)) {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
}

// The source line holding position p (1-based): from just after the line
// end before it to the next line end. With CR LF line ends it starts with the
// line feed, which the report drops when it shows the line.
std::string SourceLineAt(const std::string& s, size_t p) {
  size_t start = std::max<size_t>(p, 1) - 1;  // 0-based
  while (start > 0 && !EndsLine(s, start - 1)) --start;
  size_t end = start;
  while (end < s.size() && !EndsLine(s, end)) ++end;
  return s.substr(start, end - start);
}

// The report's lines ended by line_end, for a file or a stream.
std::string WithLineEnds(const std::string& text, const char* line_end) {
  std::string out;
  for (const std::string& line : ReportLines(text)) out += line + line_end;
  return out;
}

// A terminal reads UTF-8; the game's text is Windows-1252.
void WriteToStandardError(const std::string& text) {
  std::cerr << platform::Cp1252ToUtf8(WithLineEnds(text, "\n")) << std::flush;
}

// False when the log could not be written (full disk, file-size limit, no
// rights), and when its name is a link out of its folder or a file with
// other hard links: the game ships its folder, and a log written through
// such a name would empty and fill a file elsewhere with the game's texts.
bool WriteErrorLog(const std::string& text) {
  const bool first = g_errors.log_not_yet_written;
  g_errors.log_not_yet_written = false;
  platform::FileHandle log;
  if (!log.OpenOwnFile(g_errors.log_path, first)) return false;
  const std::string lines = WithLineEnds(text, "\r\n") + "\r\n\r\n";
  return log.Write(lines.data(), lines.size()) && log.Close();
}

// One repeated stretch of a call chain's frames: its scripts, outermost
// first, and how many times the stretch runs in a row.
struct RFrameRun {
  std::vector<std::string> names;
  int32_t count = 1;
};

const std::string kFrameHead = "In script ";
const std::string kFramesHead = "In scripts ";

// Reads one frame line at the start of text from at ("In script a:\r", "In
// script a (3 times):\r" or "In scripts a, b (3 times):\r"); false when the
// text there is no frame line.
bool ReadFrameLine(const std::string& text, size_t& at, RFrameRun& run) {
  const bool several = text.compare(at, kFramesHead.size(), kFramesHead) == 0;
  if (!several && text.compare(at, kFrameHead.size(), kFrameHead) != 0) return false;
  const size_t end = text.find(":\r", at);
  if (end == std::string::npos) return false;
  std::string body = text.substr(at + (several ? kFramesHead : kFrameHead).size(), end - at -
                                 (several ? kFramesHead : kFrameHead).size());
  run = RFrameRun{};
  const size_t count_at = body.find(" (");
  if (count_at != std::string::npos) {
    const long count = std::strtol(body.c_str() + count_at + 2, nullptr, 10);
    run.count = count < 1 || count > INT32_MAX ? 0 : int32_t(count);
    body.erase(count_at);
  }
  if (run.count < 1 || body.empty()) return false;
  for (size_t from = 0;;) {
    const size_t comma = body.find(", ", from);
    run.names.push_back(body.substr(from, comma - from));
    if (comma == std::string::npos) break;
    from = comma + 2;
  }
  at = end + 2;
  return true;
}

// How many times the n frames at i repeat in a row.
size_t Repeats(const std::vector<std::string>& frames, size_t i, size_t n) {
  const auto at = [&](size_t k) { return frames.begin() + std::ptrdiff_t(k); };
  size_t times = 1;
  while (i + (times + 1) * n <= frames.size() && std::equal(at(i), at(i + n), at(i + times * n))) ++times;
  return times;
}

// The frames as runs: at each place the stretch of up to four scripts whose
// repeats cover the most frames.
std::vector<RFrameRun> FrameRuns(const std::vector<std::string>& frames) {
  constexpr size_t kLongestCycle = 4;
  std::vector<RFrameRun> runs;
  for (size_t i = 0; i < frames.size();) {
    size_t best = 1, best_times = Repeats(frames, i, 1);
    for (size_t n = 2; n <= kLongestCycle && i + 2 * n <= frames.size(); ++n) {
      const size_t times = Repeats(frames, i, n);
      if (times > 1 && times * n > best * best_times) best = n, best_times = times;
    }
    runs.push_back({{frames.begin() + std::ptrdiff_t(i), frames.begin() + std::ptrdiff_t(i + best)},
                    int32_t(best_times)});
    i += best * best_times;
  }
  return runs;
}

std::string FrameLine(const RFrameRun& run) {
  std::string line = run.names.size() > 1 ? kFramesHead : kFrameHead;
  for (size_t k = 0; k < run.names.size(); ++k) line += (k ? ", " : "") + run.names[k];
  if (run.count > 1) line += " (" + std::to_string(run.count) + " times)";
  return line + ":\r";
}

// The name of the script whose compiled code this is, or empty.
std::string ScriptNameOfCode(const CCode* code) {
  for (int32_t i = 0; i < int32_t(g_script_slots.count); ++i)
    if (CompiledScriptCode(i) == code) return GetScriptName(i);
  return "";
}

// Whether the message is a code error text, which names its own place (a
// failed script that a built-in ran reports it so).
bool CarriesPlace(const std::string& message) {
  static const std::string kInCode = "Error in code at line ", kInExpression = "Error in expression:";
  for (const std::string* head : {&kFrameHead, &kFramesHead, &kInCode, &kInExpression})
    if (message.compare(0, head->size(), *head) == 0) return true;
  return false;
}

}  // namespace

std::string WithCallPlace(const std::string& message) {
  const CCode* code = g_errors.call_code;
  if (code == nullptr || CarriesPlace(message)) return message;
  std::string source;
  code->GetSource(source);
  const std::string script = ScriptNameOfCode(code);
  return (script.empty() ? "" : kFrameHead + script + ":\r") +
         FormatCodeErrorText(source, code->kind(), g_errors.call_position, message);
}

void AddScriptFrame(const std::string& name) {
  // Frames are read back only as far as a call chain can reach: a count
  // beyond it is left in the text as it stands.
  constexpr size_t kMostFrames = 4 * kMaxScriptDepth;
  std::string& text = g_errors.code_error_text;
  std::vector<std::string> frames{name};
  size_t at = 0, next = 0;
  RFrameRun run;
  while (ReadFrameLine(text, next, run) && frames.size() + size_t(run.count) * run.names.size() <= kMostFrames) {
    for (int32_t k = 0; k < run.count; ++k) frames.insert(frames.end(), run.names.begin(), run.names.end());
    at = next;
  }
  std::string lines;
  for (const RFrameRun& r : FrameRuns(frames)) lines += FrameLine(r);
  text = lines + text.substr(at);
}

size_t SkipScriptFrames(const std::string& text, std::string& innermost) {
  innermost.clear();
  size_t at = 0;
  RFrameRun run;
  while (ReadFrameLine(text, at, run)) innermost = run.names.back();
  return at;
}

std::string FormatCodeErrorText(const std::string& source, int32_t kind, int32_t position,
                                const std::string& message) {
  int64_t p = std::max<int64_t>(position, 1);
  p = std::min<int64_t>(p, static_cast<int64_t>(source.size()));
  int32_t line = 0;
  int32_t column = 0;
  CountLineAndColumn(source, static_cast<size_t>(p), line, column);
  if (kind == kProgramKind) {
    // The caret stands under the column's character as the line is shown:
    // after the three spaces, without the line feed a CR LF line starts with.
    const std::string shown = SourceLineAt(source, static_cast<size_t>(p));
    const size_t indent = size_t(column) + (shown.empty() || shown[0] != '\n' ? 2 : 1);
    return "Error in code at line " + std::to_string(line) + ":" + "\r" + "   " + shown + "\r" +
           std::string(indent, ' ') + "^" + "\r" + "at position " + std::to_string(column) + ": " + message;
  }
  return "Error in expression:" + source + "\r" + " position " + std::to_string(column) + ": " + message;
}

void BuildCompileErrorText(const CCode* code, int32_t position, const std::string& message) {
  if (g_errors.code_error_latched) return;
  g_errors.code_error_latched = true;
  g_errors.code_error_text.clear();
  std::string source;
  int32_t kind = kProgramKind;
  if (code != nullptr) {
    code->GetSource(source);
    kind = code->kind();
  }
  g_errors.code_error_text = FormatCodeErrorText(source, kind, position, message);
}

void ShowRuntimeError(const std::string& message, bool fatal) {
  const std::string crlf = "\r\n";
  std::string text = fatal ? "FATAL ERROR in" : "ERROR in";
  const RErrorPlace place = ScriptHost().error_place();
  text += crlf + "action number " + std::to_string(place.action_number) + crlf;
  if (place.time_line) {
    text += "at time step " + std::to_string(place.time_step) + crlf + "of time line " + place.owner_name + ":" +
            crlf;
  } else {
    // The plain step's name starts with its (empty) kind and a space.
    const size_t name_start = std::min(place.event_name.find_first_not_of(' '), place.event_name.size());
    text += "of " + place.event_name.substr(name_start) + crlf + "for object " + place.owner_name + ":" + crlf;
  }
  text += crlf + WithCallPlace(message);
  ReportError(text, fatal);
}

static RErrorSettings CurrentErrorSettings();

void ReportError(const std::string& text, bool fatal) {
  if (g_errors.abort_underway) return;
  RErrorSettings settings = CurrentErrorSettings();
  if (settings.abort_on_all_errors) fatal = true;
  // Written before the window waits, so a watching script sees it at once.
  const RErrorOutput& output = g_errors.output;
  const bool on_standard_error = output.to_standard_error && (settings.show_error_messages || fatal);
  if (on_standard_error) WriteToStandardError(text);
  if (settings.show_error_messages && output.window != nullptr) {
    bool abort = output.window(text, !fatal);
    if (!fatal && abort) fatal = true;
  }
  // A log that cannot be written must not swallow the error when it is the
  // only place errors go.
  if (settings.write_error_log && !WriteErrorLog(text) && !on_standard_error) WriteToStandardError(text);
  g_errors.last = text;
  g_errors.occurred = true;
  if (fatal) g_errors.abort_underway = true;
  // The game drops the input the window may have left pending and, for a
  // fatal error, stops its step loop and winds down.
  ScriptHost().error_handled(fatal);
}

bool ErrorAbortUnderway() { return g_errors.abort_underway; }

void SetErrorOutput(const RErrorOutput& plug) { g_errors.output = plug; }

const RErrorOutput& ErrorOutput() { return g_errors.output; }

static RErrorSettings CurrentErrorSettings() {
  return g_errors.output.settings != nullptr ? g_errors.output.settings() : RErrorSettings{};
}

void SetErrorLogPath(const std::string& path) { g_errors.log_path = path; }

void ResetErrorReporting() {
  ErrorState fresh;
  fresh.output = g_errors.output;
  fresh.log_path = std::move(g_errors.log_path);
  g_errors = std::move(fresh);
}
