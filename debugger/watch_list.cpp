/*
 * Keeps the debugger's watched expressions, their last value texts and their compiled code.
 * Append, Change and Delete edit the list. Change throws away the compiled code and value only
 * when the text really differs, so the next Update recompiles just that watch. Update runs every
 * watch. FileText and FileLines turn the list into watch-file text and back.
 */
#include "debugger/watch_list.h"

#include "core/events/event_context.h"
#include "core/world/instance.h"
#include "debugger/debug_text.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/value.h"

CWatchList::CWatchList() = default;
CWatchList::~CWatchList() = default;

void CWatchList::Append(const std::string& expression) {
  watches_.emplace_back();
  watches_.back().expression = expression;
}

void CWatchList::Change(int32_t index, const std::string& expression) {
  // The empty row below the last watch has index count(), so editing it adds a watch.
  if (index == count()) {
    Append(expression);
    return;
  }
  if (index < 0 || index > count()) return;
  RWatch& watch = watches_[size_t(index)];
  // The same text keeps the compiled code, a failed-compile mark and the last value.
  if (watch.expression == expression) return;
  // A fresh RWatch clears the value, the code and compile_failed, so the next Update compiles the
  // new text.
  watch = RWatch{};
  watch.expression = expression;
}

void CWatchList::Delete(int32_t index) {
  if (index < 0 || index >= count()) return;
  watches_.erase(watches_.begin() + index);
}

void CWatchList::Clear() { watches_.clear(); }

std::string CWatchList::FileText() const {
  std::string text;
  for (const RWatch& watch : watches_) text += watch.expression + "\r\n";
  return text;
}

std::vector<std::string> CWatchList::FileLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    // CR LF counts as one line end, so "a\r\nb\rc" gives a, b, c. Empty lines in the middle stay:
    // "a\n\nb" gives a, "", b.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(std::move(line));
    line.clear();
  }
  // A final line end adds no empty line, so "a\r\n" gives just a.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

void CWatchList::Update() {
  for (RWatch& watch : watches_) Evaluate(watch);
}

void CWatchList::Evaluate(RWatch& watch) {
  // A compile or a run sets the error context for its own messages; the
  // game's context stays as it was.
  REventContextKeeper keep_context;
  // Compiles once per text. A failed compile is not retried until Change gives the watch new text.
  if (!watch.code && !watch.compile_failed) {
    watch.code = std::make_unique<CCode>(watch.expression, true);
    if (!watch.code->Compile()) {
      watch.code.reset();
      watch.compile_failed = true;
      // The latch in g_errors is cleared here and after a failed run, so a watch's failure does
      // not stay latched there.
      g_errors.code_error_latched = false;
    }
  }
  if (watch.compile_failed) {
    watch.value = "COMPILE ERROR";
    return;
  }
  // A temporary instance built from zeros serves as both self and other for the run.
  CInstance temp(0, 0, 0, 0);
  RValue result;
  if (!TryExecuteCode(&temp, &temp, watch.code.get(), result)) g_errors.code_error_latched = false;
  watch.value = FormatDebugValue(result);
}
