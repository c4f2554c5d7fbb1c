/*
 * Lays a rich-text document out into wrapped lines and paints them in a vertically scrolling text
 * area. Relayout turns each run into Windows-1252, resolves its font against the widget's font and
 * feeds it to a ParagraphLayout, which word-wraps into the view's line list while advancing a y
 * shared across paragraphs; the total height then sets the scroll bar's range. Every accessor,
 * paint and input handler calls Relayout first, which rebuilds only when the document changed or
 * the rectangle, font or text colour differ from those of the last layout. Painting finds the
 * first visible line by binary search and draws lines until one starts below the area.
 */
#include "ui/rich_text_view.h"

#include <algorithm>

#include "platform/text/cp1252.h"
#include "ui/canvas.h"

namespace ui {
namespace {

constexpr int kTabStop = 48;
constexpr int kMaxPixelSize = 256;

// Sizes come in half points; the screen has 96 pixels an inch.
FontSpec RunFont(const RichTextRun& run, const FontSpec& base) {
  FontSpec spec = base;
  if (!run.font.empty()) spec.family = platform::Utf8ToCp1252(run.font);
  // Pixels are half_points * 96 / 144, rounded to nearest by the added 1: 24 half points (12 pt)
  // give 49 / 3 = 16, and 25 give 51 / 3 = 17; the result is kept within 1 to 256.
  if (run.half_points > 0) spec.pixel_size = std::clamp((run.half_points * 2 + 1) / 3, 1, kMaxPixelSize);
  // Styles only add: a bold base font stays bold for runs that are not bold.
  spec.bold = base.bold || run.bold;
  spec.italic = base.italic || run.italic;
  spec.underline = base.underline || run.underline;
  return spec;
}

// Fills the lines of one paragraph, breaking between words.
class ParagraphLayout {
 public:
  // A zero or negative width becomes 1, so a very narrow view still lays text out with the
  // character-breaking path instead of looping on nothing.
  ParagraphLayout(int width, Align align, std::vector<RichTextView::Line>& lines, int& y)
      : width_(std::max(width, 1)), align_(align), lines_(lines), y_(y) {}

  void AddRun(const std::string& text, const FontSpec& spec, const Color& color) {
    const Font& font = GetFont(spec);
    size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '\t') {
        ++i;
        // Moves to the next multiple of 48 strictly after x: both 48 and 50 go to 96. If that
        // passes the width, the line breaks and the tab is lost, leaving x at the next line's
        // start.
        x_ = (x_ / kTabStop + 1) * kTabStop;
        if (x_ > width_) Break();
        Note(font);
        continue;
      }
      size_t j = i;
      // Spaces are placed without ink: they move x, even past the width, but never break the line
      // nor set ink_right_, so trailing spaces do not shift centred or right-aligned lines.
      if (c == ' ') {
        while (j < text.size() && text[j] == ' ') ++j;
        Place(text.substr(i, j - i), spec, font, color, false);
      } else {
        while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
        AddWord(text.substr(i, j - i), spec, font, color);
      }
      i = j;
    }
  }

  // Ends the paragraph; an empty paragraph is one line of the font.
  void Finish(const Font& empty_font) {
    // Break always emits a line, so an empty paragraph still takes the line height of the font it
    // is given.
    if (line_.pieces.empty() && line_.height == 0) Note(empty_font);
    Break();
  }

 private:
  void AddWord(const std::string& word, const FontSpec& spec, const Font& font, const Color& color) {
    const int w = font.TextWidth(word);
    // Breaks only when the line already holds ink; a word at the start of a line, or after nothing
    // but spaces and tabs, stays and is then placed whole or split by characters.
    if (x_ + w > width_ && ink_right_ > 0) Break();
    if (w <= width_ - x_) {
      Place(word, spec, font, color, true);
      return;
    }
    // Wider than the line: broken between characters.
    for (char ch : word) {
      const int cw = font.CharWidth(static_cast<unsigned char>(ch));
      // Each character breaks only when x is past 0, so every line takes at least one character:
      // width 10 with 6-pixel characters puts one per line.
      if (x_ + cw > width_ && x_ > 0) Break();
      Place(std::string(1, ch), spec, font, color, true);
    }
  }

  void Place(const std::string& text, const FontSpec& spec, const Font& font, const Color& color, bool ink) {
    Note(font);
    auto& pieces = line_.pieces;
    // Pieces merge only when font and colour match and the new text starts where the last ended; a
    // tab moves x_ but not end_x_, so text after it starts a new piece at the tab stop.
    if (!pieces.empty() && pieces.back().font == spec && pieces.back().color == color && end_x_ == x_) {
      pieces.back().text += text;
    } else {
      pieces.push_back({x_, text, spec, color});
    }
    x_ += font.TextWidth(text);
    end_x_ = x_;
    if (ink) ink_right_ = x_;
  }

  void Note(const Font& font) {
    line_.height = std::max(line_.height, font.LineHeight());
    line_.ascent = std::max(line_.ascent, font.Ascent());
  }

  void Break() {
    // Uses the right edge of ink, not x: width 200 with ink to 120 shifts centred lines by 40 and
    // right-aligned ones by 80; overflowing lines give a negative shift, which becomes 0.
    const int shift = align_ == Align::Center ? (width_ - ink_right_) / 2
                      : align_ == Align::Right ? width_ - ink_right_
                                               : 0;
    for (auto& piece : line_.pieces) piece.x += std::max(shift, 0);
    line_.top = y_;
    y_ += line_.height;
    lines_.push_back(std::move(line_));
    line_ = RichTextView::Line{};
    x_ = end_x_ = ink_right_ = 0;
  }

  int width_;
  Align align_;
  std::vector<RichTextView::Line>& lines_;
  int& y_;
  RichTextView::Line line_;
  int x_ = 0, end_x_ = 0, ink_right_ = 0;
};

}  // namespace

void RichTextView::SetDocument(RichDocument document) {
  document_ = std::move(document);
  dirty_ = true;
  bar_.SetPosition(0);
}

Rect RichTextView::TextArea() const {
  const int edge = bordered ? 2 : 0;
  return {edge + 2, edge + 1, std::max(0, rect.w - 2 * edge - 4 - ScrollBar::kWidth), std::max(0, rect.h - 2 * edge - 2)};
}

Rect RichTextView::ScrollBarRect() const {
  const int edge = bordered ? 2 : 0;
  return {rect.w - edge - ScrollBar::kWidth, edge, ScrollBar::kWidth, std::max(0, rect.h - 2 * edge)};
}

void RichTextView::Relayout() const {
  const Rect area = TextArea();
  // Cached layout is kept while nothing it depends on has changed; the const accessors can
  // therefore call this freely.
  if (!dirty_ && layout_rect_ == rect && layout_font_ == font && layout_color_ == text_color) return;
  lines_.clear();
  int y = 0;
  for (const RichParagraph& paragraph : document_.paragraphs) {
    ParagraphLayout layout(area.w, paragraph.align, lines_, y);
    for (const RichTextRun& run : paragraph.runs)
      layout.AddRun(platform::Utf8ToCp1252(run.text), RunFont(run, font), run.has_color ? run.color : text_color);
    // The closing line height comes from the first run's font, or the widget's font when the
    // paragraph has no runs.
    layout.Finish(GetFont(paragraph.runs.empty() ? font : RunFont(paragraph.runs.front(), font)));
  }
  content_height_ = y;
  // Content 500 high in a 300-high area gives positions 0 to 200 with a page of 300; SetRange also
  // pulls the current position back into range.
  bar_.SetRange(std::max(0, content_height_ - area.h), std::max(area.h, 1));
  dirty_ = false;
  layout_rect_ = rect;
  layout_font_ = font;
  layout_color_ = text_color;
}

const std::vector<RichTextView::Line>& RichTextView::Lines() const {
  Relayout();
  return lines_;
}

int RichTextView::ContentHeight() const {
  Relayout();
  return content_height_;
}

int RichTextView::ScrollY() const {
  Relayout();
  return bar_.Position();
}

void RichTextView::ScrollTo(int y) {
  Relayout();
  bar_.SetPosition(y);
}

int RichTextView::StepHeight() const { return std::max(GetFont(font).LineHeight(), 1); }

void RichTextView::Paint(Canvas& cv, const Rect& r, const PaintState&) const {
  Relayout();
  cv.Fill(r, back_color);
  if (bordered) cv.Edge(r, false);
  const Rect area = TextArea();
  const Rect box{r.x + area.x, r.y + area.y, area.w, area.h};
  const Rect saved = cv.Clip();
  cv.SetClip(Intersect(saved, box));
  const int top = bar_.Position();
  // The first line that reaches into view, found by its top.
  auto first = std::upper_bound(lines_.begin(), lines_.end(), top,
                                [](int y, const Line& line) { return y < line.top + line.height; });
  for (auto line = first; line != lines_.end() && line->top < top + area.h; ++line) {
    for (const Piece& piece : line->pieces) {
      const Font& f = GetFont(piece.font);
      const int x = box.x + piece.x;
      // Aligns every piece on the line's shared baseline: with line ascent 14 and piece ascent 10
      // the piece is drawn 4 pixels lower.
      const int y = box.y + line->top - top + line->ascent - f.Ascent();
      cv.Text(f, x, y, piece.text, piece.color);
      // The underline sits one pixel below the baseline and spans the piece's measured width.
      if (piece.font.underline) cv.HLine(x, x + f.TextWidth(piece.text), y + f.Ascent() + 1, piece.color);
    }
  }
  cv.SetClip(saved);
  const Rect bar = ScrollBarRect();
  PaintScrollBar(cv, bar_, {r.x + bar.x, r.y + bar.y, bar.w, bar.h});
}

bool RichTextView::OnKeyDown(int key, Mods mods) {
  if (mods.alt || mods.ctrl) return false;
  Relayout();
  const int top = bar_.Position();
  switch (key) {
    case vk::kUp: bar_.SetPosition(top - StepHeight()); return true;
    case vk::kDown: bar_.SetPosition(top + StepHeight()); return true;
    // Page Up and Page Down move by the bar's page, the text area's height.
    case vk::kPrior: bar_.SetPosition(top - bar_.Page()); return true;
    case vk::kNext: bar_.SetPosition(top + bar_.Page()); return true;
    case vk::kHome: bar_.SetPosition(0); return true;
    case vk::kEnd: bar_.SetPosition(bar_.MaxPosition()); return true;
    default: return false;
  }
}

void RichTextView::OnMouseDown(int x, int y, int button, int) {
  Relayout();
  // Only the left button, and only inside the scroll bar's rectangle, starts a bar action.
  if (button == 1 && ScrollBarRect().Contains(x, y)) bar_.MouseDown(ScrollBarRect(), x, y);
}

void RichTextView::OnMouseMove(int, int y, bool captured) {
  if (captured) bar_.MouseDrag(ScrollBarRect(), y);
}

void RichTextView::OnMouseUp(int, int, int, bool) { bar_.MouseUp(); }

bool RichTextView::OnWheel(int steps) {
  Relayout();
  // Each wheel step moves three lines of the widget's font; positive steps scroll towards the top.
  bar_.SetPosition(bar_.Position() - 3 * StepHeight() * steps);
  return true;
}

}  // namespace ui
