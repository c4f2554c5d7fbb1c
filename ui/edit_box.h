// A one-line text box: caret, selection, clipboard keys and horizontal
// scrolling that keeps the caret in view.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/widget.h"

namespace ui {

class EditBox : public Widget {
 public:
  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;
  using Widget::Widget;
  Color back_color = colors::kWindow;
  size_t max_length = 0;  // 0: no limit
  bool read_only = false;
  std::function<void()> on_change;

  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  void SelectAll();
  size_t Caret() const { return caret_; }
  size_t SelStart() const;
  size_t SelLength() const;
  // First pixel of text shown at the left edge of the text area.
  int ScrollX() const { return scroll_x_; }
  int TextAreaWidth() const { return rect.w - 6; }
  // The height that shows one line of the font with the box's frame and
  // margins: the font's line height and 7 pixels (21 with the usual font).
  int FitHeight() const;

  bool Focusable() const override { return true; }
  bool WantsChars() const override { return true; }
  bool OnKeyDown(int key, Mods mods) override;
  bool OnChar(unsigned char ch) override;
  void OnMouseDown(int x, int y, int button, int clicks) override;

 private:
  void DeleteSelection();
  void Insert(std::string_view s);
  void MoveCaret(size_t to, bool extend);
  void KeepCaretVisible();
  size_t IndexAt(int x) const;
  void Changed();
  std::string text_;
  size_t caret_ = 0;
  size_t anchor_ = 0;  // the other end of the selection
  int scroll_x_ = 0;
};

}  // namespace ui
