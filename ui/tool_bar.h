// A tool bar: a row of small picture buttons and separator gaps. Each button
// has a hint that shows as a tooltip while the mouse rests on it, may be
// disabled (its picture greyed, clicks ignored), and runs its handler when
// clicked (pressed and released on it).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "ui/widget.h"

namespace ui {

struct ToolButton {
  // The picture, centred on the button; or, instead, code that draws it into
  // the rectangle given (greyed when enabled is false).
  std::shared_ptr<Bitmap> icon;
  std::function<void(Canvas& cv, const Rect& box, bool enabled)> draw_icon;
  std::string hint;
  bool separator = false;
  bool enabled = true;
  std::function<void()> on_click;
};

class ToolBar : public Widget {
 public:
  using Widget::Widget;
  static constexpr int kSeparatorWidth = 8;
  static constexpr int kIndent = 2;  // left of the first button
  int button_width = 26;
  int button_height = 24;

  // A deque, so that references to buttons stay valid as more are added.
  std::deque<ToolButton> buttons;

  ToolButton& AddButton(std::shared_ptr<Bitmap> icon, std::string hint, std::function<void()> on_click);
  ToolButton& AddSeparator();

  // A button's place in local coordinates (separators have one too), and
  // the button at a local point (-1 for none and for separators).
  Rect ButtonRect(int index) const;
  int ButtonAt(int x, int y) const;
  // The button under the mouse, and the one held down, -1 for none.
  int HotButton() const { return hot_; }
  int PressedButton() const { return pressed_; }
  // Runs an enabled button's handler; true when it ran.
  bool Click(int index);

  void OnMouseDown(int x, int y, int button, int clicks) override;
  void OnMouseUp(int x, int y, int button, bool inside) override;
  void OnMouseMove(int x, int y, bool captured) override;
  void OnMouseLeave() override;
  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;

 private:
  void SetHot(int index);
  int hot_ = -1;
  int pressed_ = -1;
};

// The picture with its colours turned to light greys, alpha kept: how a
// disabled button shows its icon.
Bitmap GreyedBitmap(const Bitmap& picture);

}  // namespace ui
