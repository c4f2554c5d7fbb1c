/*
 * Keeps one error window for the whole process, fed one report at a time. ShowErrorForm appends
 * the text to the memo. Unless messages go to standard error, it then readies the window and runs
 * it modally, turning the result into true for abort. Copy and Clear act on the memo without
 * closing the window.
 */
#include "windows/error_window.h"

#include "base/report_lines.h"
#include "platform/desktop/clipboard.h"
#include "platform/desktop/message_box.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/memo.h"
#include "ui/modal.h"

namespace {

ui::Button* AddButton(ui::Dialog& form, const char* name, int x, const char* caption, const char* hint) {
  auto button = std::make_unique<ui::Button>(name);
  // Every button sits on the same bottom row; only x differs.
  button->rect = {x, 328, 75, 25};
  button->caption = caption;
  button->hint = hint;
  button->show_hint = true;
  return form.Add(std::move(button));
}

// The reporter has written the text to standard error already. A scripted
// run that asks for its messages there never waits on the window: the
// report counts as answered with Abort, as an unattended window closes.
bool ShowRealErrorForm(const std::string& text, bool allow_ignore) {
  TErrorForm& form = GetErrorForm();
  form.AppendReport(text);
  // The report is appended even here, so the list still holds it if the window is shown later.
  if (platform::MessagesOnStandardError()) return true;
  form.PrepareShow(allow_ignore);
  const ui::ModalOutcome outcome = ui::RunModal(form.ErrorForm());
  // Any result but Ignore counts as abort, including closing, whose close_result is kMrAbort.
  return outcome.result != ui::kMrIgnore;
}

}  // namespace

TErrorForm::TErrorForm() : form_(std::make_unique<ui::Dialog>()) {
  ui::Dialog& form = *form_;
  form.caption = "Error Messages";
  form.client_width = 499;
  form.client_height = 361;
  form.bordered = true;
  form.close_result = ui::kMrAbort;

  auto memo = std::make_unique<ui::Memo>("ErrorMemo");
  memo->rect = {8, 8, 481, 305};
  memo->read_only = true;
  // Return then reaches the default Abort button instead of the memo.
  memo->want_return = false;
  memo->font.family = "Courier New";
  memo->font.pixel_size = 12;
  ErrorMemo = form.Add(std::move(memo));

  AbortBtn = AddButton(form, "AbortBtn", 8, "&Abort", "Abort the execution of the game");
  AbortBtn->is_default = true;
  AbortBtn->modal_result = ui::kMrAbort;
  IgnoreBtn = AddButton(form, "IgnoreBtn", 96, "&Ignore", "Ignore the error and continue the game");
  IgnoreBtn->modal_result = ui::kMrIgnore;
  CopyBtn = AddButton(form, "CopyBtn", 328, "&Copy", "Copy the error messages to the clipboard");
  CopyBtn->on_click = [this] { CopyBtnClick(); };
  ClearBtn = AddButton(form, "ClearBtn", 416, "C&lear", "Clear the list of error messages");
  ClearBtn->on_click = [this] { ClearBtnClick(); };
}

TErrorForm::~TErrorForm() = default;

void TErrorForm::AppendReport(const std::string& text) {
  ErrorMemo->AddLine("");
  // A rule of 43 underscores separates each report from the one before it.
  ErrorMemo->AddLine(std::string(43, '_'));
  for (auto& line : ReportLines(text)) ErrorMemo->AddLine(std::move(line));
  ErrorMemo->ScrollToBottom();
}

void TErrorForm::PrepareShow(bool allow_ignore) {
  IgnoreBtn->visible = allow_ignore;
  // Each showing starts on the message list, as a freshly shown window does.
  form_->SetFocus(ErrorMemo);
}

void TErrorForm::CopyBtnClick() {
  // The top visible line is saved so the list returns to the same view after the select-all.
  const int top = ErrorMemo->TopLine();
  ErrorMemo->SelectAll();
  // Copies the memo's whole text; the selection is cleared right after, so nothing stays
  // highlighted.
  ClipboardSetText(ErrorMemo->Text());
  ErrorMemo->ClearSelection();
  ErrorMemo->ScrollToLine(0);
  ErrorMemo->ScrollToLine(top);
}

void TErrorForm::ClearBtnClick() { ErrorMemo->Clear(); }

TErrorForm& GetErrorForm() {
  // A function-local static, built on the first call and reused afterwards, which is why reports
  // accumulate across showings.
  static TErrorForm form;
  return form;
}

bool ShowErrorForm(const std::string& text, bool allow_ignore) { return ShowRealErrorForm(text, allow_ignore); }
