// Text drawing: the alignment, the default font, breaking a text into lines
// ("#" and line ends, word wrapping at a width), measuring, and drawing line
// by line through the font's glyph routines. Which font a text uses is the
// caller's choice (core/resources/font_table.h picks the game's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TextFont;

// Alignment values (fa_left / fa_top 0, fa_center / fa_middle 1, fa_right /
// fa_bottom 2), and the game's font that text is drawn with: an index of
// its font table, which core/resources/font_table.h sets and reads (-1: the
// default font below).
struct TextState {
  int32_t halign = 0;
  int32_t valign = 0;
  int32_t font = -1;
};
extern TextState g_text;

// The default font ("Arial", 12 points, characters 32 to 127), made on
// first need and kept to the end of the program.
TextFont* CreateDefaultFont();

void SetTextHAlign(int32_t align);
void SetTextVAlign(int32_t align);

// Lines of the text in the font; a negative width wraps nothing.
void BreakTextLines(const TextFont& font, const std::string& text, int32_t width, std::vector<std::string>& lines);
// The widest line, at least 1 (the separation plays no part).
int32_t MeasureTextWidth(const TextFont& font, const std::string& text, int32_t separation, int32_t width);
// Line height + separation * (lines - 1), a negative separation meaning the
// line height; 1 for a text without lines.
int32_t MeasureTextHeight(const TextFont& font, const std::string& text, int32_t separation, int32_t width);

void RenderText(const TextFont& font, const std::string& text, int32_t separation, int32_t width, double x, double y);
void RenderTextTransformed(const TextFont& font, const std::string& text, int32_t separation, int32_t width, double x,
                           double y, double xscale, double yscale, double angle);
void RenderTextColored(const TextFont& font, const std::string& text, int32_t separation, int32_t width, double x,
                       double y, int32_t c1, int32_t c2, int32_t c3, int32_t c4, double alpha);
void RenderTextTransformedColored(const TextFont& font, const std::string& text, int32_t separation, int32_t width,
                                  double x, double y, double xscale, double yscale, double angle, int32_t c1,
                                  int32_t c2, int32_t c3, int32_t c4, double alpha);
