/*
 * The constructor builds the whole dialog: a word-wrapped prompt sized to its text, an edit box
 * below it with the starting text selected, and OK and Cancel buttons centred beneath. Run hands
 * the dialog to RunModal and compares the result with kMrOk. Text then reads the edit box. The
 * Dialog owns the widgets; the public pointers are the raw ones that Add returned.
 */
#include "ui/input_box.h"

#include <algorithm>

#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/edit_box.h"
#include "ui/label.h"
#include "ui/modal.h"

namespace ui {
namespace {

constexpr int kMargin = 8;
constexpr int kMinWidth = 300;
constexpr int kMaxWidth = 640;  // a longer prompt wraps
constexpr int kEditHeight = 21;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kGap = 8;

std::unique_ptr<Button> MakeButton(const char* name, const char* caption, int result) {
  auto b = std::make_unique<Button>(name);
  b->caption = caption;
  b->modal_result = result;
  b->rect.w = kButtonWidth;
  b->rect.h = kButtonHeight;
  return b;
}

}  // namespace

InputBox::InputBox(const std::string& caption, const std::string& prompt, const std::string& text)
    : form_(std::make_unique<Dialog>()) {
  Dialog& form = *form_;
  form.caption = caption;
  form.close_result = kMrCancel;

  auto label = std::make_unique<Label>("Prompt");
  label->text = prompt;
  label->show_accel = false;
  label->word_wrap = true;
  const int text_width = GetFont(label->font).TextWidth(prompt);
  // For example, a 500-pixel prompt gives width 516, and a 50-pixel prompt gives 300. A prompt
  // wider than 640 wraps in the label.
  const int width = std::clamp(text_width + 2 * kMargin, kMinWidth, kMaxWidth);
  // The height starts at 0. FitHeight sets it from the wrapped lines, which needs the width set
  // first.
  label->rect = {kMargin, kMargin, width - 2 * kMargin, 0};
  label->FitHeight();
  Prompt = form.Add(std::move(label));

  auto edit = std::make_unique<EditBox>("Edit");
  edit->rect = {kMargin, Prompt->rect.y + Prompt->rect.h + 4, width - 2 * kMargin, kEditHeight};
  edit->SetText(text);
  edit->SelectAll();
  Edit = form.Add(std::move(edit));

  const int buttons_y = Edit->rect.y + Edit->rect.h + kGap + 4;
  auto ok = MakeButton("OkButton", "OK", kMrOk);
  ok->is_default = true;
  auto cancel = MakeButton("CancelButton", "Cancel", kMrCancel);
  cancel->is_cancel = true;
  // This centres the pair. For width 300, left = (300 - 158) / 2 = 71, and Cancel goes at 154.
  const int left = (width - 2 * kButtonWidth - kGap) / 2;
  ok->rect.x = left;
  cancel->rect.x = left + kButtonWidth + kGap;
  ok->rect.y = cancel->rect.y = buttons_y;
  OkButton = form.Add(std::move(ok));
  CancelButton = form.Add(std::move(cancel));

  form.client_width = width;
  form.client_height = buttons_y + kButtonHeight + kGap;
  // Focus is chosen here, so the modal run keeps it on the edit box instead of the first focusable
  // widget.
  form.SetFocus(Edit);
}

InputBox::~InputBox() = default;

bool InputBox::Run(const ModalHooks* hooks) { return RunModal(*form_, hooks).result == kMrOk; }

const std::string& InputBox::Text() const { return Edit->Text(); }

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& text) {
  InputBox box(caption, prompt, text);
  // On Cancel, Escape or the close box, text is left as it was.
  if (!box.Run()) return false;
  text = box.Text();
  return true;
}

}  // namespace ui
