// A line or block of static text, with an optional underlined mnemonic
// and word wrap.
#pragma once

#include <string>
#include <vector>

#include "ui/widget.h"

namespace ui {

class Label : public Widget {
 public:
  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;
  using Widget::Widget;
  std::string text;
  Align align = Align::Left;
  bool center_vertically = false;
  bool word_wrap = false;
  bool show_accel = true;  // '&' marks an underlined character
  bool transparent = true;
  Color back_color = colors::kFace;

  // The lines as drawn (after mnemonic removal and wrapping).
  std::vector<std::string> Lines() const;
  int TextHeight() const;
  // Sets the height to the text's (a label that sizes itself).
  void FitHeight();
};

}  // namespace ui
