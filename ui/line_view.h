// A read-only view of many lines of text in one font, without wrapping: it
// draws only the lines that fit, appending costs only the new lines, and a
// vertical scroll bar (or the wheel and the arrow and page keys) moves
// through them. Made for long logs and tables in a fixed-pitch font.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/scroll_bar.h"
#include "ui/widget.h"

namespace ui {

class LineView : public Widget {
 public:
  using Widget::Widget;
  Color back_color = colors::kWindow;

  const std::vector<std::string>& Lines() const { return lines_; }
  // Replaces the lines with those of the text (CR LF, CR or LF end a line; a
  // last line end adds no empty line); the first line shown stays the same
  // as far as the new text reaches.
  void SetText(std::string_view text);
  // Adds the lines of the text after the others.
  void AppendText(std::string_view text);
  // The lines joined, each ended with CR LF.
  std::string Text() const;

  int TopLine() const { return top_; }
  void ScrollToLine(int line);
  // Whole lines the text area holds.
  int VisibleLineCount() const;
  Rect TextArea() const;       // local coordinates
  Rect ScrollBarRect() const;  // local coordinates

  bool Focusable() const override { return true; }
  bool OnKeyDown(int key, Mods mods) override;
  void OnMouseDown(int x, int y, int button, int clicks) override;
  void OnMouseUp(int x, int y, int button, bool inside) override;
  void OnMouseMove(int x, int y, bool captured) override;
  bool OnWheel(int steps) override;
  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;

 private:
  int LineHeight() const;
  // The scroll bar's range for the lines and the height now.
  const ScrollBar& Bar() const;
  std::vector<std::string> lines_;
  int top_ = 0;
  mutable ScrollBar bar_;
};

}  // namespace ui
