// CFont: a font resource. A system font carries a pre-rendered alpha-only
// atlas with a cell, an advance and an offset per character; a sprite font
// uses the frames of a sprite as its glyphs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CStream;

class CFont {
 public:
  std::string name;
  int32_t size = 12;
  bool bold = false;
  bool italic = false;
  int32_t first = 32;
  int32_t last = 128;
  // Sprite index of a sprite font; -1 for a system font.
  int32_t sprite = -1;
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

  // Back to the defaults; the atlas is emptied and the texture forgotten.
  void Reset();

  // Reads the game-data font record. False for another version (nothing more
  // read) and for data that ends early or whose atlas exceeds what remains.
  bool LoadFromStream(CStream& s);
};
