// Formatted pages (the game information, text splashes) as the authoring
// tool writes them: rich text with a font table, sizes, bold, italic,
// underline, a colour table, paragraph alignment and text in code pages or
// Unicode escapes. A file that is not rich text reads as plain
// Windows-1252 text, one paragraph a line.
//
// The reader keeps no recursion and no stack deeper than a fixed number of
// groups, and what it builds stays within a fixed multiple of the input.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/widget.h"

namespace ui {

// A stretch of text in one format. Empty font and size 0 mean the view's
// default font; without colour the view's default text colour.
struct RichTextRun {
  std::string text;  // UTF-8
  std::string font;
  int half_points = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool has_color = false;
  Color color;

  bool SameFormat(const RichTextRun& o) const {
    return font == o.font && half_points == o.half_points && bold == o.bold && italic == o.italic &&
           underline == o.underline && has_color == o.has_color && (!has_color || color == o.color);
  }
};

struct RichParagraph {
  Align align = Align::Left;
  std::vector<RichTextRun> runs;
};

struct RichDocument {
  std::vector<RichParagraph> paragraphs;
  // The whole text, paragraphs joined by LF.
  std::string PlainText() const;
};

// Groups nested deeper than this share the format of the last kept level.
constexpr size_t kRichTextMaxDepth = 256;

// Reads rich text, or plain text when the data is not rich text. Malformed
// rich text (unbalanced groups, cut-off escapes, unknown words) gives what
// could be read; it never fails.
RichDocument ParseRichText(std::string_view data);

}  // namespace ui
