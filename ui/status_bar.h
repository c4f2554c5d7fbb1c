// A status bar: panels of fixed widths from the left, each a sunken box with
// one line of text.
#pragma once

#include <string>
#include <vector>

#include "ui/widget.h"

namespace ui {

class StatusBar : public Widget {
 public:
  using Widget::Widget;
  static constexpr int kHeight = 19;  // the bar's usual height
  static constexpr int kGap = 2;      // between panels

  struct Panel {
    int width = 50;
    std::string text;
  };
  std::vector<Panel> panels;

  void AddPanel(int width, std::string text = {});
  size_t PanelCount() const { return panels.size(); }
  // A panel's text; setting one past the last panel does nothing, reading
  // one gives an empty text.
  void SetText(size_t panel, std::string text);
  const std::string& Text(size_t panel) const;
  // A panel's box in local coordinates.
  Rect PanelRect(size_t panel) const;

  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;
};

}  // namespace ui
