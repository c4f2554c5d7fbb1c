// A multi-line text box with a vertical scroll bar; read-only by default.
#pragma once

#include <string>
#include <vector>

#include "ui/scroll_bar.h"
#include "ui/widget.h"

namespace ui {

class Memo : public Widget {
 public:
  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;
  using Widget::Widget;
  Color back_color = colors::kWindow;
  bool read_only = true;
  bool word_wrap = true;
  bool want_return = false;

  const std::vector<std::string>& Lines() const { return lines_; }
  // All lines joined by CR LF, as the text box holds them.
  std::string Text() const;
  void AddLine(std::string line);
  void Clear();
  void SelectAll() { all_selected_ = true; }
  void ClearSelection() { all_selected_ = false; }
  bool AllSelected() const { return all_selected_; }

  // Display lines: the lines wrapped to the text area.
  const std::vector<std::string>& DisplayLines() const;
  int VisibleLineCount() const;
  int TopLine() const;  // first display line shown
  void ScrollToLine(int line);
  void ScrollToBottom();
  Rect TextArea() const;      // local coordinates
  Rect ScrollBarRect() const; // local coordinates
  const ScrollBar& Bar() const;

  bool Focusable() const override { return true; }
  bool WantsChars() const override { return true; }
  bool WantsReturn() const override { return want_return; }
  bool OnKeyDown(int key, Mods mods) override;
  void OnMouseDown(int x, int y, int button, int clicks) override;
  void OnMouseUp(int x, int y, int button, bool inside) override;
  void OnMouseMove(int x, int y, bool captured) override;
  bool OnWheel(int steps) override;

 private:
  void Relayout() const;
  std::vector<std::string> lines_;
  bool all_selected_ = false;
  mutable std::vector<std::string> display_;
  mutable bool dirty_ = true;
  mutable Rect layout_rect_;
  mutable FontSpec layout_font_;
  mutable ScrollBar bar_;
};

}  // namespace ui
