// The error window: shows the accumulated error messages with Abort, Ignore,
// Copy and Clear. Closing the window counts as Abort.
#pragma once

#include <memory>
#include <string>

namespace ui {
class Dialog;
class Memo;
class Button;
}  // namespace ui

// Appends the text to the window's list and shows it modally; true when the
// player chose to abort. Without ignore allowed only Abort is offered. The
// program plugs it into the language's error reporter.
bool ShowErrorForm(const std::string& text, bool allow_ignore);

// The error window's model: made once, hidden between reports, and keeping
// every message of the run until the player clears them.
class TErrorForm {
 public:
  TErrorForm();
  ~TErrorForm();
  TErrorForm(const TErrorForm&) = delete;
  TErrorForm& operator=(const TErrorForm&) = delete;

  ui::Dialog& ErrorForm() { return *form_; }
  ui::Memo* ErrorMemo = nullptr;
  ui::Button* AbortBtn = nullptr;
  ui::Button* IgnoreBtn = nullptr;
  ui::Button* CopyBtn = nullptr;
  ui::Button* ClearBtn = nullptr;

  // Adds a report to the list (a blank line, a rule, then the text's lines)
  // and scrolls to its end.
  void AppendReport(const std::string& text);
  // Readies the window for a modal run: Ignore shown only when allowed.
  void PrepareShow(bool allow_ignore);
  void CopyBtnClick();
  void ClearBtnClick();

 private:
  std::unique_ptr<ui::Dialog> form_;
};

// The one error window of the process, made on first use.
TErrorForm& GetErrorForm();
