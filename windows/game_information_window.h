// The game information window: a read-only rich-text page that fills the
// window, set up from the game's settings (caption, border, size, position,
// background). Escape closes it. The same page can be painted into the game
// window instead of a window of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ui {
class Dialog;
class RichTextView;
}  // namespace ui

// The window's settings as the game gives them; width and height are the
// window's outer size.
struct RHelpSettings {
  std::string caption;
  int32_t left = -1, top = -1, width = 600, height = 400;
  bool border = true;
  bool sizeable = true;
  bool stay_on_top = false;
  uint32_t color = 0xFFFFE1;  // background, 0x00BBGGRR
};

// Where a window of that outer size goes on a screen: the size limited to
// the screen, a negative left or top centring it (halved toward zero).
struct RHelpPlacement {
  int32_t left, top, width, height;
};

class THelpForm {
 public:
  THelpForm();
  ~THelpForm();
  THelpForm(const THelpForm&) = delete;
  THelpForm& operator=(const THelpForm&) = delete;

  ui::Dialog& Form() { return *form_; }
  ui::RichTextView* Editor = nullptr;

  // Caption, border style, stay on top, background and the window's place.
  void ApplySettings(const RHelpSettings& s, int32_t screen_width, int32_t screen_height);
  // The page from rich text, or plain text when it is not rich text.
  void SetText(std::string_view text);
  // The client area and the text that fills it.
  void SetClientSize(int32_t width, int32_t height);
  // Escape closes the window; true when the key was taken.
  bool FormKeyDown(int key);

 private:
  std::unique_ptr<ui::Dialog> form_;
};

// The one game information window of the process, made on first use.
THelpForm& GetHelpForm();
