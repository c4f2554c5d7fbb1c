/*
 * Drives one shared, borderless message window: a background picture, wrapping text, an optional
 * edit box and three picture buttons whose modal results are 1 to 3. PrepareMessage or
 * PrepareInput sets the text and the visible buttons, then Layout sizes the window from the
 * background or from width_ and height_ and places the buttons along the bottom. FormKeyDown and
 * FormKeyPress map Escape to 0, Enter to the first visible button and accelerators to their
 * buttons. RunOrWrite shows the window or writes the message to standard error, and the Set*
 * methods keep the game's look across showings.
 */
#include "windows/message_dialog.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/desktop/message_box.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/edit_box.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/modal.h"
#include "windows/message_dialog_skin.h"

namespace {

constexpr ui::Color kWhite{255, 255, 255};
constexpr int kMargin = 24;     // left and right of the text, the edit box and the outer buttons
constexpr int kTextTop = 16;
constexpr int kGap = 16;        // below the buttons and above them
// A window larger than any screen only costs memory; the game's size
// setting is kept within this.
constexpr int kLargestSide = 8192;

// Upper case of a Windows-1252 character: ASCII and the accented letters.
unsigned char UpperCase(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // 0xE0 to 0xFE map to 0xC0 to 0xDE; 0xF7 is the division sign, not a letter, and 0xFF is left as
  // it is because its capital is not 32 below.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  return c;
}

void ApplyFontChange(const RMessageFontChange& change, ui::FontSpec& font, ui::Color& colour) {
  // Only the fields that are set change anything: an empty name, a negative size or colour, or a
  // style outside 0 to 3 keeps the current value.
  if (!change.name.empty()) font.family = change.name;
  // Size 0 asks for the default size, as a font of height 0 does.
  if (change.size == 0) font.pixel_size = ui::FontSpec{}.pixel_size;
  // Points are converted with the family just chosen.
  if (change.size > 0) font.pixel_size = ui::FontSpec::FromPoints(font.family, change.size).pixel_size;
  if (change.colour >= 0) colour = ui::Color::FromBgr(static_cast<uint32_t>(change.colour));
  if (change.style >= 0 && change.style <= 3) {
    // Style 0 is plain, 1 bold, 2 italic and 3 bold italic.
    font.bold = change.style == 1 || change.style == 3;
    font.italic = change.style == 2 || change.style == 3;
  }
}

}  // namespace

TMessageForm::TMessageForm() : form_(std::make_unique<ui::Dialog>()) {
  ui::Dialog& form = *form_;
  form.bordered = false;
  // Closing without a button gives 0, the same as Escape.
  form.close_result = 0;
  form.back_color = ui::colors::kFace;
  form.client_width = 348;
  form.client_height = 129;
  form.on_key_down = [this](int key, ui::Mods mods) { return FormKeyDown(key, mods); };
  form.on_key_press = [this](unsigned char ch) { return FormKeyPress(ch); };

  auto background = std::make_unique<ui::Image>("BackgroundImage");
  background->stretch = true;
  // Layout takes the window width from this picture while no width is set.
  background->picture = std::make_shared<ui::Bitmap>(DefaultMessageBackground());
  BackgroundImage = form.Add(std::move(background));

  auto label = std::make_unique<ui::Label>("TextLabel");
  label->transparent = true;
  label->word_wrap = true;
  label->show_accel = false;
  label->text_color = kWhite;
  TextLabel = form.Add(std::move(label));

  auto edit = std::make_unique<ui::EditBox>("TextEdit");
  edit->back_color = ui::Color::FromBgr(3947580);
  edit->text_color = kWhite;
  edit->rect.h = edit->FitHeight();
  edit->visible = false;
  TextEdit = form.Add(std::move(edit));

  const auto images = DefaultMessageButtons();
  for (int i = 0; i < kButtons; ++i) {
    auto button = std::make_unique<ui::Button>("Button" + std::to_string(i + 1));
    // Buttons are pictures with a label, not controls that take the focus:
    // keys always reach the window's own handling.
    button->focusable = false;
    // Each button ends the window with its number, 1 to 3.
    button->modal_result = i + 1;
    button->font.bold = true;
    button->text_color = kWhite;
    button->hover_text_color = kWhite;
    button->last_mnemonic_wins = true;  // underlines the accelerator that answers
    Buttons[i] = form.Add(std::move(button));
  }
  // The images also give every button its size.
  SetButtonImages(images);
}

TMessageForm::~TMessageForm() = default;

void TMessageForm::SetButtonText(int index, const std::string& text) {
  unsigned char accelerator = 0;
  // The last "&" followed by a character sets the accelerator, so "Y&e&s" answers to "s"; a
  // trailing "&" is ignored and a text without one has none (0).
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '&') accelerator = static_cast<unsigned char>(text[i + 1]);
  accelerators_[index] = accelerator;
  Buttons[index]->caption = text;
}

void TMessageForm::PrepareMessage(const std::string& text, const std::string& button1, const std::string& button2,
                                  const std::string& button3) {
  message_ = text;
  const std::string* texts[] = {&button1, &button2, &button3};
  for (int i = 0; i < kButtons; ++i) {
    SetButtonText(i, *texts[i]);
    // An empty button text hides that button.
    Buttons[i]->visible = !texts[i]->empty();
  }
  TextEdit->visible = false;
  // Clears any focus the edit box kept from an earlier input.
  form_->SetFocus(nullptr);
  Layout();
}

void TMessageForm::PrepareInput(const std::string& prompt, const std::string& default_text) {
  message_ = prompt;
  // Buttons 1 and 3 keep the texts of earlier messages, only hidden.
  Buttons[0]->visible = false;
  Buttons[2]->visible = false;
  // The reply is answered through button 2.
  SetButtonText(1, "OK");
  Buttons[1]->visible = true;
  TextEdit->SetText(default_text);
  TextEdit->visible = true;
  Layout();
  // Selected after Layout so typing replaces the default text.
  TextEdit->SelectAll();
  form_->SetFocus(TextEdit);
}

int TMessageForm::Run(const ui::ModalHooks* hooks) { return ui::RunModal(*form_, hooks).result; }

int TMessageForm::Result() const { return form_->Result(); }

void TMessageForm::Layout() {
  // A width below 1 means the background picture's width, kept within 1 to 8192.
  const int width = width_ >= 1 ? width_ : BackgroundImage->picture->width;
  const int client_width = std::clamp(width, 1, kLargestSide);
  TextLabel->rect = {kMargin, kTextTop, client_width - 2 * kMargin, 0};
  TextLabel->text = message_ + " ";
  // The height comes from wrapping at the width just set, so the width has to be set first.
  TextLabel->FitHeight();
  // The edit box is as tall as its font needs.
  TextEdit->rect.h = TextEdit->FitHeight();
  int height = height_;
  if (height < 1) {
    // Text, buttons and three gaps, for example 40 + 25 + 48 = 113, plus the edit box and one more
    // gap in an input.
    height = TextLabel->rect.h + Buttons[0]->rect.h + 3 * kGap;
    if (TextEdit->visible) height += TextEdit->rect.h + kGap;
  }
  const int client_height = std::clamp(height, 1, kLargestSide);
  for (int i = 0; i < kButtons; ++i) {
    ui::Rect& r = Buttons[i]->rect;
    // Button 1 sits at the left margin, 2 in the centre and 3 at the right margin; hidden buttons
    // keep their places.
    r.x = i == 0 ? kMargin : i == 1 ? (client_width - r.w) / 2 : client_width - r.w - kMargin;
    r.y = client_height - r.h - kGap;
  }
  // The edit box sits one gap above the button row, which all buttons share.
  TextEdit->rect = {kMargin, Buttons[0]->rect.y - TextEdit->rect.h - kGap, client_width - 2 * kMargin,
                    TextEdit->rect.h};
  BackgroundImage->rect = {0, 0, client_width, client_height};
  form_->client_width = client_width;
  form_->client_height = client_height;
  form_->left = left_;
  form_->top = top_;
}

int TMessageForm::FirstVisibleButton() const {
  for (int i = 0; i < kButtons; ++i)
    if (Buttons[i]->visible) return i + 1;
  return 0;
}

void TMessageForm::Choose(int result) { form_->EndModal(result); }

bool TMessageForm::FormKeyDown(int key, ui::Mods mods) {
  if (key == ui::vk::kEscape) return FormKeyPress(ui::vk::kEscape);
  if (key == ui::vk::kReturn) return FormKeyPress(ui::vk::kReturn);
  if (mods.ctrl && key != 0) {
    for (int i = 0; i < kButtons; ++i) {
      // Ctrl plus an accelerator chooses its button; the key code is compared with the capital
      // letter.
      if (accelerators_[i] != 0 && key == UpperCase(accelerators_[i])) {
        Choose(i + 1);
        return true;
      }
    }
    // Ctrl keys that match no accelerator are left to other handling.
    return false;
  }
  // Alt chords choose nothing here: the toolkit's own mnemonics follow
  // another rule than the buttons' accelerators.
  return mods.alt;
}

bool TMessageForm::FormKeyPress(unsigned char ch) {
  if (ch == ui::vk::kEscape) {
    Choose(0);
    return true;
  }
  const bool typing = TextEdit->visible;
  // Enter always answers with the first visible button; Space does so only without an edit box,
  // where it would be typed text.
  if (ch == ui::vk::kReturn || (ch == ' ' && !typing)) {
    if (const int first = FirstVisibleButton()) {
      Choose(first);
      return true;
    }
  }
  // While the edit box is shown, other characters go to it.
  if (typing) return false;
  for (int i = 0; i < kButtons; ++i) {
    // Matches ignore case, and the first matching button wins; keys that match nothing are still
    // taken.
    if (accelerators_[i] != 0 && UpperCase(ch) == UpperCase(accelerators_[i])) {
      Choose(i + 1);
      break;
    }
  }
  return true;
}

void TMessageForm::SetBackground(ui::Bitmap picture, bool keyed, ui::Color key) {
  BackgroundImage->picture = std::make_shared<ui::Bitmap>(std::move(picture));
  form_->color_keyed = keyed;
  form_->color_key = key;
}

bool TMessageForm::ColorKeyed() const { return form_->color_keyed; }

ui::Color TMessageForm::ColorKey() const { return form_->color_key; }

void TMessageForm::SetButtonImages(std::array<ui::Bitmap, kButtons> images) {
  std::array<std::shared_ptr<ui::Bitmap>, kButtons> skin;
  for (int i = 0; i < kButtons; ++i) skin[i] = std::make_shared<ui::Bitmap>(std::move(images[i]));
  for (ui::Button* b : Buttons) {
    b->skin = skin;
    // Every button takes the first image's size.
    b->rect.w = skin[0]->width;
    b->rect.h = skin[0]->height;
  }
}

void TMessageForm::SetAlpha(double alpha) {
  // The fraction is scaled to 0 to 255: 0.5 gives 128, NaN gives 0 and 2.0 is clamped to 255.
  const double scaled = std::nearbyint(255.0 * alpha);
  alpha_ = std::isnan(scaled) ? 0 : static_cast<int>(std::clamp(scaled, 0.0, 255.0));
  form_->opacity = alpha_ / 255.0;
}

void TMessageForm::SetCaption(bool show, const std::string& caption) {
  form_->bordered = show;
  form_->caption = caption;
}

void TMessageForm::SetTextFont(const RMessageFontChange& change) {
  ApplyFontChange(change, TextLabel->font, TextLabel->text_color);
}

void TMessageForm::SetButtonFont(const RMessageFontChange& change) {
  // Derived from button 1's font and copied to all three, so the buttons always share one font.
  ui::FontSpec font = Buttons[0]->font;
  ui::Color colour = Buttons[0]->text_color;
  ApplyFontChange(change, font, colour);
  for (ui::Button* b : Buttons) {
    b->font = font;
    b->text_color = colour;
  }
}

void TMessageForm::SetInputFont(const RMessageFontChange& change) {
  ApplyFontChange(change, TextEdit->font, TextEdit->text_color);
}

void TMessageForm::SetMouseColor(int64_t colour) {
  // The hover colour is shared by all three buttons.
  for (ui::Button* b : Buttons) b->hover_text_color = ui::Color::FromBgr(static_cast<uint32_t>(colour));
}

void TMessageForm::SetInputColor(int64_t colour) {
  TextEdit->back_color = ui::Color::FromBgr(static_cast<uint32_t>(colour));
}

TMessageForm& GetMessageForm() {
  // One window for the process, so fonts, colours and sizes set earlier carry into later messages.
  static TMessageForm form;
  return form;
}

namespace {

// Shows the prepared window unless the messages are asked for on standard
// error; a message nobody could read in a window (no display, or one
// without a user) is written there too. The window's result: 0 when it
// did not show, as for a window closed without a button.
int RunOrWrite(TMessageForm& form, const std::function<std::string(int result)>& line) {
  int result = 0;
  bool write = true;
  if (!platform::MessagesOnStandardError()) {
    const ui::ModalOutcome outcome = ui::RunModal(form.Form());
    result = outcome.result;
    // Written as well when the window did not show or the display is unattended; the result stays
    // 0 when it did not show.
    write = !outcome.shown || ui::UnattendedDisplay();
  }
  if (write) platform::WriteMessageToStandardError("", line(result));
  return result;
}

}  // namespace

// On standard error a question shows the button that answered it in
// brackets ("none" when none did); an input box shows its reply.
int ShowMessageDialog(const std::string& text, const std::string& button1, const std::string& button2,
                      const std::string& button3) {
  TMessageForm& form = GetMessageForm();
  form.PrepareMessage(text, button1, button2, button3);
  // Counts the non-empty button texts.
  const int buttons = !button1.empty() + !button2.empty() + !button3.empty();
  return RunOrWrite(form, [&](int result) {
    // With fewer than two buttons the line is the text alone.
    if (buttons < 2) return text;
    const bool answered = result >= 1 && result <= TMessageForm::kButtons;
    // Results outside 1 to 3, such as Escape's 0, show as "none"; captions are written without
    // their "&".
    return text + " [" + (answered ? ui::StripMnemonic(form.Buttons[result - 1]->caption, nullptr) : "none") + "]";
  });
}

std::string AskValue(const std::string& prompt, const std::string& default_text) {
  TMessageForm& form = GetMessageForm();
  form.PrepareInput(prompt, default_text);
  RunOrWrite(form, [&](int) { return prompt + " [" + form.TextEdit->Text() + "]"; });
  // The edit box's text is returned however the window ended, Escape included.
  return form.TextEdit->Text();
}
