// The message dialog: a borderless, skinnable window that shows the game's
// messages, questions with up to three buttons, and one-line input boxes.
// One window serves the whole run; what the game changes of its look stays.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "ui/widget.h"

namespace ui {
class Dialog;
class Image;
class Label;
class EditBox;
class Button;
struct ModalHooks;
}  // namespace ui

// Shows the text with the buttons whose texts are not empty (button 1 on the
// left, 2 in the middle, 3 on the right); 1, 2 or 3 for the button chosen, 0
// when the window was closed otherwise.
int ShowMessageDialog(const std::string& text, const std::string& button1, const std::string& button2,
                      const std::string& button3);
// Shows the prompt above an edit box holding the default text and an OK
// button; the box's text when the window closes, however it closed.
std::string AskValue(const std::string& prompt, const std::string& default_text);

// A font change: an empty name, a size or colour below 0 and a style
// outside 0..3 keep what the font has.
struct RMessageFontChange {
  std::string name;
  int size = -1;        // points
  int64_t colour = -1;  // 0x00BBGGRR
  int64_t style = -1;   // 0 plain, 1 bold, 2 italic, 3 bold italic
};

class TMessageForm {
 public:
  static constexpr int kButtons = 3;

  TMessageForm();
  ~TMessageForm();
  TMessageForm(const TMessageForm&) = delete;
  TMessageForm& operator=(const TMessageForm&) = delete;

  ui::Dialog& Form() { return *form_; }
  ui::Image* BackgroundImage = nullptr;
  ui::Label* TextLabel = nullptr;
  ui::EditBox* TextEdit = nullptr;
  std::array<ui::Button*, kButtons> Buttons{};

  // Readies a message or an input box and lays the window out; Run shows it.
  void PrepareMessage(const std::string& text, const std::string& button1, const std::string& button2,
                      const std::string& button3);
  void PrepareInput(const std::string& prompt, const std::string& default_text);
  // Shows the window modally; the number of the button that closed it, or 0.
  int Run(const ui::ModalHooks* hooks = nullptr);
  int Result() const;

  // A button's text; its accelerator is the character after the last "&".
  void SetButtonText(int index, const std::string& text);
  unsigned char Accelerator(int index) const { return accelerators_[index]; }

  // The picture stretched over the whole window. With a colour key the
  // window is see-through wherever that colour shows.
  void SetBackground(ui::Bitmap picture, bool keyed, ui::Color key);
  bool ColorKeyed() const;
  ui::Color ColorKey() const;
  // The three button pictures: normal, mouse over, pressed; the buttons take
  // the size of the first.
  void SetButtonImages(std::array<ui::Bitmap, kButtons> images);
  // Translucency 0..1: 255 × a rounded and clamped; 255 is opaque.
  void SetAlpha(double alpha);
  int AlphaValue() const { return alpha_; }
  void SetCaption(bool show, const std::string& caption);
  void SetTextFont(const RMessageFontChange& change);
  void SetButtonFont(const RMessageFontChange& change);
  void SetInputFont(const RMessageFontChange& change);
  void SetMouseColor(int64_t colour);
  void SetInputColor(int64_t colour);
  // Below 0 centred on the screen; below 1 a size fitting the text.
  void SetPosition(int x, int y) { left_ = x, top_ = y; }
  void SetSize(int width, int height) { width_ = width, height_ = height; }

 private:
  void Layout();
  bool FormKeyDown(int key, ui::Mods mods);
  bool FormKeyPress(unsigned char ch);
  // The first visible button's number, 0 when none shows.
  int FirstVisibleButton() const;
  void Choose(int result);

  std::unique_ptr<ui::Dialog> form_;
  std::string message_;
  std::array<unsigned char, kButtons> accelerators_{};
  int alpha_ = 255;
  int left_ = -1, top_ = -1, width_ = -1, height_ = -1;
};

// The one message window of the process, made on first use.
TMessageForm& GetMessageForm();
