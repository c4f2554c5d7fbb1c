// A push button: a click runs its handler and may end the dialog with a
// modal result; an optional skin replaces the drawn frame.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "ui/widget.h"

namespace ui {

class Button : public Widget {
 public:
  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;
  using Widget::Widget;
  std::string caption;
  bool is_default = false;  // Return clicks it
  bool is_cancel = false;   // Escape clicks it
  int modal_result = kMrNone;
  bool focusable = true;
  std::function<void()> on_click;
  // An optional skin: normal, mouse over and pressed pictures drawn in place
  // of the frame, with the caption over them.
  std::array<std::shared_ptr<Bitmap>, 3> skin;
  Color hover_text_color = colors::kText;
  // The caption's accelerator is the character after its last '&' (every
  // '&' counts) rather than after its first single one; it is underlined.
  bool last_mnemonic_wins = false;

  bool Pressed() const { return pressed_ && hot_; }
  bool Hot() const { return hot_; }
  unsigned char Mnemonic() const;
  // Runs the click handler, then ends the dialog with the modal result if any.
  void Click();

  bool Focusable() const override { return focusable; }
  bool OnKeyDown(int key, Mods mods) override;
  void OnMouseDown(int x, int y, int button, int clicks) override;
  void OnMouseUp(int x, int y, int button, bool inside) override;
  void OnMouseMove(int x, int y, bool captured) override;
  void OnMouseEnter() override { hot_ = true; }
  void OnMouseLeave() override { hot_ = false; }

 private:
  bool pressed_ = false;
  bool hot_ = false;
};

}  // namespace ui
