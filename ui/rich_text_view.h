// A read-only view of a rich-text document: lays the paragraphs out in its
// width with word wrap, scrolls vertically and paints the runs in their
// fonts, styles and colours.
#pragma once

#include <string>
#include <vector>

#include "ui/rich_text.h"
#include "ui/scroll_bar.h"
#include "ui/widget.h"

namespace ui {

class RichTextView : public Widget {
 public:
  using Widget::Widget;
  // The widget's font and text colour are the defaults of runs that name none.
  Color back_color = colors::kInfoBack;
  bool bordered = true;

  // A stretch of one format on a laid-out line; x from the text area's left.
  struct Piece {
    int x = 0;
    std::string text;  // Windows-1252, as drawn
    FontSpec font;
    Color color;
  };
  struct Line {
    int top = 0;  // from the document's top
    int height = 0;
    int ascent = 0;
    std::vector<Piece> pieces;
  };

  void SetDocument(RichDocument document);
  const RichDocument& Document() const { return document_; }
  // The lines laid out for the current width and font.
  const std::vector<Line>& Lines() const;
  int ContentHeight() const;
  int ScrollY() const;
  void ScrollTo(int y);
  Rect TextArea() const;       // local coordinates
  Rect ScrollBarRect() const;  // local coordinates

  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;
  bool Focusable() const override { return true; }
  bool OnKeyDown(int key, Mods mods) override;
  void OnMouseDown(int x, int y, int button, int clicks) override;
  void OnMouseUp(int x, int y, int button, bool inside) override;
  void OnMouseMove(int x, int y, bool captured) override;
  bool OnWheel(int steps) override;

 private:
  void Relayout() const;
  int StepHeight() const;
  RichDocument document_;
  mutable bool dirty_ = true;
  mutable std::vector<Line> lines_;
  mutable int content_height_ = 0;
  mutable Rect layout_rect_;
  mutable FontSpec layout_font_;
  mutable Color layout_color_;
  mutable ScrollBar bar_;
};

}  // namespace ui
