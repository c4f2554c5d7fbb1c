/*
 * Lines removes the '&' marker when show_accel is set and wraps to rect.w when word_wrap is set.
 * TextHeight, FitHeight and Paint all build on it. Paint underlines the mnemonic by matching its
 * index in the stripped text against running line offsets.
 */
#include "ui/label.h"

#include "ui/canvas.h"

namespace ui {

std::vector<std::string> Label::Lines() const {
  // Only the stripped text is needed here, so no underline index is asked for.
  const std::string shown = show_accel ? StripMnemonic(text, nullptr) : text;
  return WrapText(GetFont(font), shown, word_wrap ? rect.w : 0);
}

int Label::TextHeight() const {
  return static_cast<int>(Lines().size()) * GetFont(font).LineHeight();
}

void Label::FitHeight() { rect.h = TextHeight(); }

void Label::Paint(Canvas& cv, const Rect& r, const PaintState&) const {
  if (!transparent) cv.Fill(r, back_color);
  const Font& f = GetFont(font);
  const auto lines = Lines();
  const int block = static_cast<int>(lines.size()) * f.LineHeight();
  // A block taller than the box gives a y above r.y.
  int y = center_vertically ? r.y + (r.h - block) / 2 : r.y;
  const Color color = enabled ? text_color : colors::kGrayText;
  // The value -1 lies in no line's range, so nothing is underlined unless StripMnemonic sets it.
  int underline = -1;
  if (show_accel) StripMnemonic(text, &underline);
  int offset = 0;  // index of the line's first character in the shown text
  for (const auto& line : lines) {
    const int x = AlignedX(r, f.TextWidth(line), align);
    cv.Text(f, x, y, line, color);
    if (underline >= offset && underline < offset + static_cast<int>(line.size())) {
      const int ux = x + f.TextWidth(std::string_view(line).substr(0, underline - offset));
      const int uw = f.CharWidth(static_cast<unsigned char>(line[underline - offset]));
      // The underline spans the character's width, one pixel below the ascent.
      cv.HLine(ux, ux + uw, y + f.Ascent() + 1, color);
    }
    offset += static_cast<int>(line.size());
    y += f.LineHeight();
  }
}

}  // namespace ui
