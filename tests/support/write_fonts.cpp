/*
 * Writes a font record: name, size, style flags and character range, then six integers per
 * character code for all 256 codes, then the atlas size and its coverage bytes with their length.
 * The fonts section wraps these records through WriteResourceSection.
 */
#include "core/resources/font.h"
#include "tests/support/resource_writers.h"

void WriteFontRecord(CStream& s, const CFont& font) {
  s.WriteInteger(800);
  s.WriteString(font.name);
  s.WriteInteger(font.size);
  s.WriteBoolean(font.bold);
  s.WriteBoolean(font.italic);
  s.WriteInteger(font.first);
  s.WriteInteger(font.last);
  // All 256 slots are written whatever first and last are, so the record has a fixed length up to
  // the atlas.
  for (int c = 0; c < 256; ++c) {
    s.WriteInteger(font.glyph_x[c]);
    s.WriteInteger(font.glyph_y[c]);
    s.WriteInteger(font.glyph_width[c]);
    s.WriteInteger(font.glyph_height[c]);
    s.WriteInteger(font.advance[c]);
    s.WriteInteger(font.offset[c]);
  }
  s.WriteInteger(font.atlas_width);
  s.WriteInteger(font.atlas_height);
  // The block holds the atlas as stored; a shorter array is padded with zero
  // coverage so the record stays readable.
  size_t need = font.atlas_width > 0 && font.atlas_height > 0 ? size_t(font.atlas_width) * size_t(font.atlas_height) : 0;
  // A longer array is written whole. A 4 by 2 atlas with 5 coverage bytes writes a length of 8
  // followed by the 5 bytes and three zeros.
  std::vector<uint8_t> bytes(font.alpha);
  if (bytes.size() < need) bytes.resize(need, 0);
  s.WriteInteger(int32_t(bytes.size()));
  s.WriteBytes(bytes.data(), bytes.size());
}

void WriteFontsSection(CStream& s, const std::vector<WEntry<CFont>>& fonts) {
  WriteResourceSection(s, fonts, WriteFontRecord);
}
