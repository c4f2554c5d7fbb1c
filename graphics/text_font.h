// TextFont: a font as text drawing sees it. It holds the character range,
// a cell, an advance and an offset per character and an alpha-only atlas
// rendered from a system font, and draws lines of text glyph by glyph. The
// game's font resources build on it; a font whose glyphs are pictures of its
// own draws them by overriding DrawGlyph and DrawGlyphColored.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TextFont {
 public:
  TextFont() = default;
  // Frees the atlas texture.
  virtual ~TextFont();
  // A copy shares no texture: it starts without one.
  TextFont(const TextFont& other);
  TextFont& operator=(const TextFont& other);

  std::string name;
  int32_t size = 12;
  bool bold = false;
  bool italic = false;
  int32_t first = 32;
  int32_t last = 128;
  // Per character code 0..255; only first .. last are meaningful.
  std::array<int32_t, 256> glyph_x{};
  std::array<int32_t, 256> glyph_y{};
  std::array<int32_t, 256> glyph_width{};
  std::array<int32_t, 256> glyph_height{};
  std::array<int32_t, 256> advance{};
  std::array<int32_t, 256> offset{};
  int32_t atlas_width = 0;
  int32_t atlas_height = 0;
  // atlas_width x atlas_height coverage values, rows from the top.
  std::vector<uint8_t> alpha;
  // Texture id of the atlas, -1 for none; made when the graphics are prepared.
  int32_t texture = -1;

  // Takes the face, size, styles and range (first raised to 0, last lowered
  // to 255), renders the atlas from the machine's fonts and makes its texture.
  void RenderSystemFont(const std::string& face, int32_t size, bool bold, bool italic, int32_t first, int32_t last);

  // Lays out and renders the atlas of first .. last from the face, size and
  // styles (rows of cells of one height, the width doubling from 128 until it
  // is at least the height). An atlas too large for any texture is left
  // empty; the metrics stay, so text still measures.
  void BuildGlyphAtlas();
  // The cell layout alone, from the glyph widths of first .. last and the
  // cell height: sets glyph_x and glyph_y and gives the atlas size; false
  // (positions of the last width tried) when it would exceed the widest atlas.
  bool LayOutGlyphCells(int32_t cell_height, int32_t& width, int32_t& height);
  // Makes the atlas texture of a named system font (freeing any old one). A
  // font without a face name (glyphs that are pictures) has no atlas.
  void CreateTexture();
  void FreeTexture();

  int32_t CharAdvance(uint8_t character) const;
  int32_t StringWidth(const std::string& text) const;
  int32_t LineHeight() const;

  // Lines of text whose top-left is (x, y); colours are 0x00BBGGRR, the
  // corner colours c1..c4 belong to the whole line's top-left, top-right,
  // bottom-right and bottom-left; angles in degrees.
  void DrawLine(const std::string& text, double x, double y, int32_t colour, double alpha) const;
  void DrawLineTransformed(const std::string& text, double x, double y, double xscale, double yscale, double angle,
                           int32_t colour, double alpha) const;
  void DrawLineColored(const std::string& text, double x, double y, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                       double alpha) const;
  void DrawLineTransformedColored(const std::string& text, double x, double y, double xscale, double yscale,
                                  double angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4, double alpha) const;

 protected:
  bool InRange(uint8_t character) const { return character >= first && character <= last; }
  // One glyph of first .. last with its top-left at (x, y): its atlas cell.
  virtual void DrawGlyph(uint8_t character, double x, double y, double xscale, double yscale, double angle_degrees,
                         int32_t colour, double alpha) const;
  virtual void DrawGlyphColored(uint8_t character, double x, double y, double xscale, double yscale,
                                double angle_degrees, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                                double alpha) const;

 private:
  void CopyFieldsFrom(const TextFont& other);
};
