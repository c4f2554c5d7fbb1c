// CFont: a font resource. A system font carries a pre-rendered alpha-only
// atlas with a cell, an advance and an offset per character (TextFont); a
// sprite font uses the frames of a sprite as its glyphs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/text_font.h"

class CStream;

class CFont : public TextFont {
 public:
  // Sprite index of a sprite font; -1 for a system font.
  int32_t sprite = -1;

  // A system font rendered from the machine's fonts, with its texture.
  static std::unique_ptr<CFont> CreateFromSystemFont(const std::string& face, int32_t size, bool bold, bool italic,
                                                     int32_t first, int32_t last);
  // A font whose glyphs are the frames of a sprite (no atlas, no texture).
  static std::unique_ptr<CFont> CreateFromSprite(int32_t sprite_index, int32_t first, bool proportional,
                                                 int32_t separation);

  // Back to the defaults; the atlas is emptied and the texture freed.
  void Reset();

  // Reads the game-data font record. False for another version (nothing more
  // read) and for data that ends early or whose atlas exceeds what remains.
  bool LoadFromStream(CStream& s);

 protected:
  // A sprite font draws the sprite's frame (character - first); a system font
  // its atlas cell.
  void DrawGlyph(uint8_t character, double x, double y, double xscale, double yscale, double angle_degrees,
                 int32_t colour, double alpha) const override;
  void DrawGlyphColored(uint8_t character, double x, double y, double xscale, double yscale, double angle_degrees,
                        int32_t c1, int32_t c2, int32_t c3, int32_t c4, double alpha) const override;
};
