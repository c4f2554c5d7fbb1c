/*
 * Turns a text into lines and draws them line by line through a TextFont. Every Render function
 * calls PrepareLines, which runs BreakTextLines (ExpandHashNewlines, line ends folded to CR, each
 * CR-separated segment word-wrapped at the width) and resolves a negative separation.
 * LayOutUpright or LayOutTransformed then works out each line's start from the alignment in g_text
 * and hands it to a lambda that calls the matching TextFont line routine. The plain variants take
 * colour and alpha from GetDrawColor and GetDrawAlpha; the coloured ones take four corner colours
 * and their own alpha.
 */
#include "graphics/text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/hash_newlines.h"
#include "graphics/draw_device.h"
#include "graphics/shapes.h"
#include "graphics/text_font.h"

TextState g_text;

namespace {

// Kept to the end of the program; never freed, so no texture is released
// after the device has gone.
TextFont* g_default_font = nullptr;

// Any value outside 0..2 falls back to 0 (left or top), so 3 and -1 both give 0.
int32_t ValidAlign(int32_t align) { return align >= 0 && align <= 2 ? align : 0; }

// Line ends become single carriage returns: CR LF is one break, a lone LF one.
std::string NormaliseLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      // An LF right after a CR is dropped, because that CR, already copied by the else branch,
      // marks the break; "a\r\nb" and "a\nb" both become "a\rb", and a lone CR stays as it is.
      if (i > 0 && text[i - 1] == '\r') continue;
      out += '\r';
    } else {
      out += text[i];
    }
  }
  return out;
}

// Words end after a blank or a hyphen, which stay with the word before them.
std::vector<std::string> SplitWords(const std::string& segment) {
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == ' ' || segment[i] == '-') {
      words.push_back(segment.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  // The piece after the last blank or hyphen: "ab cd-ef" gives "ab ", "cd-" and "ef", and an empty
  // segment gives no words.
  if (start < segment.size()) words.push_back(segment.substr(start));
  return words;
}

// Greedy wrapping: each line starts with the next word even when that word alone is wider than the
// width, so no line is empty and the loop always moves on. Further words join while the total,
// trailing blanks included, stays at most the width. With width 50 and word widths 30, 20, 10: 30
// takes 20 (50 is not over), then 50 < 50 fails and 10 starts a second line.
void WrapSegment(const TextFont& font, const std::string& segment, int32_t width, std::vector<std::string>& lines) {
  const std::vector<std::string> words = SplitWords(segment);
  size_t next = 0;
  while (next < words.size()) {
    std::string line = words[next++];
    int64_t line_width = font.StringWidth(line);
    while (line_width < width && next < words.size()) {
      const int64_t word_width = font.StringWidth(words[next]);
      if (line_width + word_width > width) break;
      line += words[next++];
      line_width += word_width;
    }
    lines.push_back(std::move(line));
  }
}

// Breaks the text and resolves a negative separation to the line height.
void PrepareLines(const TextFont& font, const std::string& text, int32_t width, int32_t& separation,
                  std::vector<std::string>& lines) {
  BreakTextLines(font, text, width, lines);
  // The separation is a reference so that the caller's layout uses the resolved value.
  if (separation < 0) separation = font.LineHeight();
}

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Line starts of an upright text: vertical alignment moves the first line up
// by all (bottom) or half (middle) of the lines' height, horizontal alignment
// moves each line left by all or half of its width.
template <class DrawFn>
void LayOutUpright(const TextFont& font, const std::vector<std::string>& lines, int32_t s, double x, double y,
                   DrawFn draw) {
  const int64_t n = int64_t(lines.size());
  if (g_text.valign == 1) y -= double(n * s / 2);
  if (g_text.valign == 2) y -= double(n * s);
  for (const std::string& line : lines) {
    int32_t dx = 0;
    if (g_text.halign == 1) dx = -(font.StringWidth(line) / 2);
    if (g_text.halign == 2) dx = -font.StringWidth(line);
    draw(line, x + dx, y);
    y += s;
  }
}

// The same for a scaled and turned text: the line advance turns with the
// text, and the alignment shifts run along and across its direction.
template <class DrawFn>
void LayOutTransformed(const TextFont& font, const std::vector<std::string>& lines, int32_t s, double x, double y,
                       double xscale, double yscale, double angle, DrawFn draw) {
  // The line advance runs along (sin a, cos a) times yscale * s. At angle 0 it points straight
  // down; at 90 degrees with yscale 1 and s 10 it is (10, 0), so lines stack rightwards while the
  // text reads upwards.
  const double a = Radians(angle);
  const double step_x = std::sin(a) * yscale * s, step_y = std::cos(a) * yscale * s;
  const double n = double(lines.size());
  if (g_text.valign == 1) {
    y -= std::nearbyint(n * step_y / 2);
    x -= std::nearbyint(n * step_x / 2);
  }
  if (g_text.valign == 2) {
    y -= std::nearbyint(n * step_y);
    x -= std::nearbyint(n * step_x);
  }
  for (const std::string& line : lines) {
    double d = 0;
    if (g_text.halign == 1) d = -std::nearbyint(xscale * font.StringWidth(line) / 2);
    if (g_text.halign == 2) d = -std::nearbyint(xscale * font.StringWidth(line));
    // The shift d runs along the text's own direction (cos a, -sin a), the direction the font's
    // transformed line routines advance in.
    draw(line, x + std::cos(a) * d, y - std::sin(a) * d);
    x += step_x;
    y += step_y;
  }
}

}  // namespace

TextFont* CreateDefaultFont() {
  // Built on the first call only; every later call returns the same object.
  if (g_default_font == nullptr) {
    g_default_font = new TextFont();
    g_default_font->RenderSystemFont("Arial", 12, false, false, 32, 127);
  }
  // A font made before the device existed gets its texture once there is one.
  if (g_default_font->texture < 0 && DeviceExists()) g_default_font->CreateTexture();
  return g_default_font;
}

void SetTextHAlign(int32_t align) { g_text.halign = ValidAlign(align); }
void SetTextVAlign(int32_t align) { g_text.valign = ValidAlign(align); }

// The list is cleared first. Empty text gives no lines, and a break at the very end adds none
// ("a\r" is one line), while two breaks in a row give empty lines ("\r\r" is two). A width of 0
// puts each word on a line of its own.
void BreakTextLines(const TextFont& font, const std::string& text, int32_t width, std::vector<std::string>& lines) {
  lines.clear();
  const std::string normal = NormaliseLineEnds(ExpandHashNewlines(text));
  size_t start = 0;
  while (start < normal.size()) {
    size_t end = normal.find('\r', start);
    if (end == std::string::npos) end = normal.size();
    const std::string segment = normal.substr(start, end - start);
    if (width < 0 || segment.empty()) {
      lines.push_back(segment);
    } else {
      WrapSegment(font, segment, width, lines);
    }
    start = end + 1;
  }
}

int32_t MeasureTextWidth(const TextFont& font, const std::string& text, int32_t, int32_t width) {
  std::vector<std::string> lines;
  BreakTextLines(font, text, width, lines);
  // Starts at 1, so a text without lines, or with only empty lines, measures 1.
  int32_t widest = 1;
  for (const std::string& line : lines) widest = std::max(widest, font.StringWidth(line));
  return widest;
}

int32_t MeasureTextHeight(const TextFont& font, const std::string& text, int32_t separation, int32_t width) {
  std::vector<std::string> lines;
  BreakTextLines(font, text, width, lines);
  if (lines.empty()) return 1;
  const int32_t h = font.LineHeight();
  const int64_t s = separation < 0 ? h : separation;
  // The last line counts its full height and each other line the separation: line height 16 with 3
  // lines gives 48 at separation -1 and 56 at separation 20. The product is formed in 64 bits.
  return int32_t(h + s * int64_t(lines.size() - 1));
}

void RenderText(const TextFont& font, const std::string& text, int32_t separation, int32_t width, double x, double y) {
  std::vector<std::string> lines;
  PrepareLines(font, text, width, separation, lines);
  // Read once, so every line gets the same colour and alpha.
  const int32_t colour = GetDrawColor();
  const double alpha = GetDrawAlpha();
  LayOutUpright(font, lines, separation, x, y,
                [&](const std::string& line, double lx, double ly) { font.DrawLine(line, lx, ly, colour, alpha); });
}

void RenderTextColored(const TextFont& font, const std::string& text, int32_t separation, int32_t width, double x,
                       double y, int32_t c1, int32_t c2, int32_t c3, int32_t c4, double alpha) {
  std::vector<std::string> lines;
  PrepareLines(font, text, width, separation, lines);
  // The corner colours apply per line: each line gets the whole gradient across its own width.
  LayOutUpright(font, lines, separation, x, y, [&](const std::string& line, double lx, double ly) {
    font.DrawLineColored(line, lx, ly, c1, c2, c3, c4, alpha);
  });
}

void RenderTextTransformed(const TextFont& font, const std::string& text, int32_t separation, int32_t width, double x,
                           double y, double xscale, double yscale, double angle) {
  std::vector<std::string> lines;
  PrepareLines(font, text, width, separation, lines);
  const int32_t colour = GetDrawColor();
  const double alpha = GetDrawAlpha();
  LayOutTransformed(font, lines, separation, x, y, xscale, yscale, angle,
                    [&](const std::string& line, double lx, double ly) {
                      font.DrawLineTransformed(line, lx, ly, xscale, yscale, angle, colour, alpha);
                    });
}

void RenderTextTransformedColored(const TextFont& font, const std::string& text, int32_t separation, int32_t width,
                                  double x, double y, double xscale, double yscale, double angle, int32_t c1,
                                  int32_t c2, int32_t c3, int32_t c4, double alpha) {
  std::vector<std::string> lines;
  PrepareLines(font, text, width, separation, lines);
  LayOutTransformed(font, lines, separation, x, y, xscale, yscale, angle,
                    [&](const std::string& line, double lx, double ly) {
                      font.DrawLineTransformedColored(line, lx, ly, xscale, yscale, angle, c1, c2, c3, c4, alpha);
                    });
}
