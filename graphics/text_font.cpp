/*
 * Builds a font's glyph atlas from a system face and draws strings glyph by glyph from it.
 * RenderSystemFont stores the face, styles and range; BuildGlyphAtlas reads each character's
 * metrics from platform::FontRaster, LayOutGlyphCells packs the cells into rows, and two
 * renderings of the glyphs yield a coverage map that CreateTexture turns into an alpha texture.
 * Drawing moves a pen by CharAdvance, shifts each glyph by its offset and draws its cell through
 * the virtual DrawGlyph or DrawGlyphColored. A copy never takes over the texture id, and the
 * destructor frees the font's own.
 */
#include "graphics/text_font.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "graphics/color.h"
#include "graphics/textures.h"
#include "platform/fonts/font_raster.h"

namespace {

// The widest atlas laid out; a font that needs more (absurd sizes) keeps its
// metrics but gets no atlas.
constexpr int32_t kMaxAtlasWidth = 4096;

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Table entry of a character code that may come from outside data.
int32_t At(const std::array<int32_t, 256>& table, int32_t character) {
  // Codes outside 0..255, such as a first set out of range through the public field, read as 0
  // instead of reading past the table.
  return character >= 0 && character <= 255 ? table[size_t(character)] : 0;
}

}  // namespace

TextFont::~TextFont() { FreeTexture(); }

TextFont::TextFont(const TextFont& other) { CopyFieldsFrom(other); }

TextFont& TextFont::operator=(const TextFont& other) {
  if (this != &other) {
    FreeTexture();
    CopyFieldsFrom(other);
  }
  return *this;
}

void TextFont::CopyFieldsFrom(const TextFont& other) {
  name = other.name;
  size = other.size;
  bold = other.bold;
  italic = other.italic;
  first = other.first;
  last = other.last;
  glyph_x = other.glyph_x;
  glyph_y = other.glyph_y;
  glyph_width = other.glyph_width;
  glyph_height = other.glyph_height;
  advance = other.advance;
  offset = other.offset;
  atlas_width = other.atlas_width;
  atlas_height = other.atlas_height;
  alpha = other.alpha;
  // Each font frees only its own id, so a copy gets none and needs CreateTexture before it can
  // draw from an atlas.
  texture = -1;
}

void TextFont::RenderSystemFont(const std::string& face, int32_t size_points, bool bold_style, bool italic_style,
                                int32_t first_char, int32_t last_char) {
  name = face;
  size = size_points;
  bold = bold_style;
  italic = italic_style;
  first = std::max(first_char, 0);
  last = std::min(last_char, 255);
  BuildGlyphAtlas();
  CreateTexture();
}

// Cells go left to right with a one-pixel gap, rows H + 1 apart; a row breaks when the next glyph
// would reach W, unless the row is still empty, so a glyph wider than W gets a row alone. With H
// 16 and 96 glyphs 10 wide: at W 128 there are 11 per row, 9 rows and height 153, too tall; at W
// 256 there are 23 per row, 5 rows and height 85, which fits.
bool TextFont::LayOutGlyphCells(int32_t H, int32_t& width, int32_t& height) {
  int32_t W = 128;
  for (;;) {
    int32_t sum = 0, y = 0;
    for (int32_t c = std::max(first, 0); c <= std::min(last, 255); ++c) {
      const size_t i = size_t(c);
      if (sum >= 1 && sum + glyph_width[i] >= W) {
        y += H + 1;
        sum = 0;
      }
      glyph_x[i] = sum;
      glyph_y[i] = y;
      sum += glyph_width[i] + 1;
    }
    width = W;
    height = y + H + 1;
    if (W >= height) return true;
    if (W >= kMaxAtlasWidth) return false;
    W *= 2;
  }
}

void TextFont::BuildGlyphAtlas() {
  // Reset first, so a failed layout leaves no earlier atlas behind.
  atlas_width = atlas_height = 0;
  alpha.clear();
  const platform::FontRaster raster(name, size, bold, italic);
  const int32_t H = raster.TextHeight();
  std::array<bool, 256> has_abc{};
  std::array<int32_t, 256> a_width{};
  const int32_t lo = std::max(first, 0), hi = std::min(last, 255);
  for (int32_t c = lo; c <= hi; ++c) {
    const size_t i = size_t(c);
    platform::RCharWidths abc;
    has_abc[i] = raster.CharWidths(uint8_t(c), abc);
    // With A, B and C widths the cell holds only the B part plus one pixel, the pen moves by all
    // three, and the glyph is drawn A further on. Without them the cell widens by H / 2 + 1 for
    // italics, which lean past the plain width (H 16, width 8: a cell of 18).
    if (has_abc[i]) {
      glyph_width[i] = abc.b + 1;
      advance[i] = abc.a + abc.b + abc.c;
      offset[i] = abc.a;
      a_width[i] = abc.a;
    } else {
      const int32_t w = raster.TextWidth(uint8_t(c));
      glyph_width[i] = w + 1 + (italic ? H / 2 + 1 : 0);
      advance[i] = w;
      offset[i] = 0;
    }
    glyph_height[i] = H;
  }
  int32_t W = 0, height = 0;
  if (!LayOutGlyphCells(H, W, height)) return;  // metrics laid out, no atlas
  // Two passes, white on black and black on white; their average cancels the
  // colour fringes a smoothing engine may leave.
  std::vector<uint8_t> canvas(size_t(W) * size_t(height), 0);
  auto draw_all = [&](uint8_t ink) {
    for (int32_t c = lo; c <= hi; ++c) {
      const size_t i = size_t(c);
      // Drawing the character A to the left puts its B part at the cell's left edge; the offset of
      // A restores that shift when the glyph is drawn.
      raster.DrawChar(uint8_t(c), glyph_x[i] - (has_abc[i] ? a_width[i] : 0), glyph_y[i], canvas.data(), W, height,
                      ink);
    }
  };
  draw_all(255);
  // The first pass is copied out before the canvas is refilled with white for the second.
  alpha = canvas;
  std::fill(canvas.begin(), canvas.end(), uint8_t(255));
  draw_all(0);
  // The second pass holds 255 minus the coverage, so a pixel read as 200 and then 60 becomes (200
  // + 255 - 60) / 2 = 197.
  for (size_t p = 0; p < alpha.size(); ++p) alpha[p] = uint8_t((alpha[p] + 255 - canvas[p]) / 2);
  atlas_width = W;
  atlas_height = height;
}

void TextFont::CreateTexture() {
  FreeTexture();
  if (name.empty()) return;
  // An atlas that was never laid out, or a coverage map too short for its size, gives no texture;
  // so does a missing device, for which CreateTextureFromAlphaMap returns -1.
  if (atlas_width < 1 || atlas_height < 1 || alpha.size() < size_t(atlas_width) * size_t(atlas_height)) return;
  texture = CreateTextureFromAlphaMap(atlas_width, atlas_height, alpha.data());
}

void TextFont::FreeTexture() {
  // The global ::FreeTexture releases the table entry; resetting to -1 makes a second call do
  // nothing.
  if (texture >= 0) ::FreeTexture(texture);
  texture = -1;
}

int32_t TextFont::CharAdvance(uint8_t character) const {
  // A character out of range advances like a blank when the blank is in range, otherwise like
  // first: a font of 48..57 advances 'A' by advance[48].
  if (InRange(character)) return advance[character];
  if (InRange(32)) return advance[32];
  return At(advance, first);
}

int32_t TextFont::StringWidth(const std::string& text) const {
  int32_t width = 0;
  for (char ch : text) width += CharAdvance(uint8_t(ch));
  return width;
}

// BuildGlyphAtlas gives every cell the same height, so the first character's height stands for the
// font's; 0 when first is outside 0..255.
int32_t TextFont::LineHeight() const { return At(glyph_height, first); }

void TextFont::DrawGlyph(uint8_t c, double x, double y, double xscale, double yscale, double angle_degrees,
                      int32_t colour, double alpha_value) const {
  if (!InRange(c) || texture < 0) return;
  DrawTexturePart(texture, colour, glyph_x[c], glyph_y[c], glyph_width[c], glyph_height[c], x, y, xscale, yscale,
                  Radians(angle_degrees), alpha_value);
}

void TextFont::DrawGlyphColored(uint8_t c, double x, double y, double xscale, double yscale, double angle_degrees,
                             int32_t c1, int32_t c2, int32_t c3, int32_t c4, double alpha_value) const {
  if (!InRange(c) || texture < 0) return;
  DrawTextureGeneral(texture, c1, c2, glyph_x[c], glyph_y[c], glyph_width[c], glyph_height[c], x, y, xscale, yscale,
                     Radians(angle_degrees), c3, c4, alpha_value);
}

void TextFont::DrawLine(const std::string& text, double x, double y, int32_t colour, double alpha_value) const {
  double pen = x;
  for (char ch : text) {
    const uint8_t c = uint8_t(ch);
    // A character out of range draws nothing but still moves the pen by the fallback advance.
    if (InRange(c)) DrawGlyph(c, pen + offset[c], y, 1, 1, 0, colour, alpha_value);
    pen += CharAdvance(c);
  }
}

void TextFont::DrawLineTransformed(const std::string& text, double x, double y, double xscale, double yscale,
                                double angle, int32_t colour, double alpha_value) const {
  // Screen y grows downward, so the pen moves along (cos, -sin) and a positive angle turns the
  // line counterclockwise: at 90 degrees, xscale 2 and advance 7 the pen goes 14 up.
  const double s = std::sin(Radians(angle)), co = std::cos(Radians(angle));
  double px = x, py = y;
  for (char ch : text) {
    const uint8_t c = uint8_t(ch);
    if (InRange(c))
      DrawGlyph(c, px + offset[c] * co * xscale, py - offset[c] * s * xscale, xscale, yscale, angle, colour,
                alpha_value);
    const int32_t a = CharAdvance(c);
    px += a * co * xscale;
    py -= a * s * xscale;
  }
}

namespace {

// The corner colours of one glyph spanning the fractions t0 .. t1 of a line
// coloured c1 (top-left), c2 (top-right), c3 (bottom-right), c4 (bottom-left).
struct RGlyphColours {
  int32_t tl, tr, br, bl;
};

// The fractions are pen positions over the line width: total 100, done 25 and advance 25 give t0
// 0.25 and t1 0.5. The top corners mix c1 with c2 and the bottom ones c4 with c3, through
// MergeColors.
RGlyphColours GlyphColours(int32_t c1, int32_t c2, int32_t c3, int32_t c4, int32_t done, int32_t adv, int32_t total) {
  // A line of no width has no fractions; its glyphs take the left colours.
  const double t0 = total != 0 ? double(done) / total : 0.0;
  const double t1 = total != 0 ? double(done + adv) / total : 0.0;
  return {MergeColors(c1, c2, t0), MergeColors(c1, c2, t1), MergeColors(c4, c3, t1), MergeColors(c4, c3, t0)};
}

}  // namespace

void TextFont::DrawLineColored(const std::string& text, double x, double y, int32_t c1, int32_t c2, int32_t c3,
                            int32_t c4, double alpha_value) const {
  // The total is taken first so that the fractions refer to the whole line, and done counts
  // out-of-range characters too, keeping the colours in step with the pen.
  const int32_t total = StringWidth(text);
  int32_t done = 0;
  double pen = x;
  for (char ch : text) {
    const uint8_t c = uint8_t(ch);
    const int32_t a = CharAdvance(c);
    if (InRange(c)) {
      const RGlyphColours k = GlyphColours(c1, c2, c3, c4, done, a, total);
      DrawGlyphColored(c, pen + offset[c], y, 1, 1, 0, k.tl, k.tr, k.br, k.bl, alpha_value);
    }
    pen += a;
    done += a;
  }
}

void TextFont::DrawLineTransformedColored(const std::string& text, double x, double y, double xscale, double yscale,
                                       double angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                                       double alpha_value) const {
  const double s = std::sin(Radians(angle)), co = std::cos(Radians(angle));
  const int32_t total = StringWidth(text);
  int32_t done = 0;
  double px = x, py = y;
  for (char ch : text) {
    const uint8_t c = uint8_t(ch);
    const int32_t a = CharAdvance(c);
    if (InRange(c)) {
      const RGlyphColours k = GlyphColours(c1, c2, c3, c4, done, a, total);
      DrawGlyphColored(c, px + offset[c] * co * xscale, py - offset[c] * s * xscale, xscale, yscale, angle, k.tl,
                       k.tr, k.br, k.bl, alpha_value);
    }
    px += a * co * xscale;
    py -= a * s * xscale;
    done += a;
  }
}
