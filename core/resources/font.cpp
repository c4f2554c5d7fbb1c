/*
 * Reads a font record, builds fonts from a system font or from a sprite, and draws single glyphs.
 * A system font is handed to TextFont, and a sprite font draws frames of its sprite. A sprite font
 * keeps only per-character metrics and the sprite index. The sprite is looked up on every draw, so
 * a sprite that is gone makes its glyphs draw nothing.
 */
#include "core/resources/font.h"

#include <algorithm>

#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "base/stream.h"
#include "graphics/bitmap.h"

// Assigning a default-constructed CFont returns every field to its initializer.
void CFont::Reset() { *this = CFont(); }

bool CFont::LoadFromStream(CStream& s) {
  Reset();
  // Any read past the end throws EStreamError, which is caught below and turned into false.
  try {
    if (s.ReadInteger() != 800) return false;
    name = s.ReadString();
    size = s.ReadInteger();
    bold = s.ReadBoolean();
    italic = s.ReadBoolean();
    first = s.ReadInteger();
    last = s.ReadInteger();
    // Metrics for all 256 codes are read whatever first and last say.
    for (int c = 0; c < 256; ++c) {
      glyph_x[c] = s.ReadInteger();
      glyph_y[c] = s.ReadInteger();
      glyph_width[c] = s.ReadInteger();
      glyph_height[c] = s.ReadInteger();
      advance[c] = s.ReadInteger();
      offset[c] = s.ReadInteger();
    }
    int32_t w = s.ReadInteger();
    int32_t h = s.ReadInteger();
    // The alpha values are the first w x h bytes of a raw block; check the
    // block holds them before allocating.
    int32_t n = s.ReadInteger();
    // For example, w 16 and h 8 need 128 bytes. The block length must be at least 128 and no more
    // than what remains, and a negative length counts as 0, which fails unless need is 0.
    if (w < 0 || h < 0) return false;
    uint64_t need = uint64_t(w) * uint64_t(h);
    size_t block = n > 0 ? size_t(n) : 0;
    if (block > s.Remaining() || block < need) return false;
    atlas_width = w;
    atlas_height = h;
    // Only the first need bytes are kept; the skip then moves past the whole block, including any
    // extra bytes.
    alpha.assign(s.Data() + s.Position(), s.Data() + s.Position() + need);
    s.Skip(block);
  } catch (const EStreamError&) {
    return false;
  }
  return true;
}

std::unique_ptr<CFont> CFont::CreateFromSystemFont(const std::string& face, int32_t size, bool bold, bool italic,
                                                   int32_t first, int32_t last) {
  auto font = std::make_unique<CFont>();
  font->RenderSystemFont(face, size, bold, italic, first, last);
  return font;
}

std::unique_ptr<CFont> CFont::CreateFromSprite(int32_t sprite_index, int32_t first, bool proportional,
                                               int32_t separation) {
  auto font = std::make_unique<CFont>();
  const CSprite* spr = GetSprite(sprite_index);
  // A missing sprite yields a default font with sprite -1 and an empty atlas.
  if (spr == nullptr) return font;
  font->sprite = sprite_index;
  // first is clamped to 0 to 255, and last covers one character per frame, capped at 255. For
  // example, first 32 with 96 frames gives last 127; zero frames give last = first - 1, so the
  // loop never runs.
  font->first = std::max(std::min(first, 255), 0);
  font->last = std::min(font->first + spr->frame_count - 1, 255);
  const int32_t width = spr->GetWidth(), height = spr->GetHeight();
  for (int32_t c = font->first; c <= font->last; ++c) {
    const size_t frame = size_t(c - font->first);
    RBoundingBox box{0, 0, width, height};
    // Proportional glyphs narrow the box to the frame's alpha box; otherwise the full frame width
    // is used.
    if (proportional) spr->GetFrameAlphaBox(int32_t(frame), box);
    font->glyph_height[size_t(c)] = height;
    // The advance is the box width plus separation, computed in 64 bits and clamped to int32. For
    // example, a box from 2 to 10 with separation 1 gives 9, and the offset becomes -2.
    font->advance[size_t(c)] = int32_t(std::clamp<int64_t>(int64_t(box.right) - box.left + separation, INT32_MIN, INT32_MAX));
    font->offset[size_t(c)] = -box.left;
  }
  return font;
}

void CFont::DrawGlyph(uint8_t c, double x, double y, double xscale, double yscale, double angle_degrees,
                      int32_t colour, double alpha_value) const {
  if (sprite < 0) {
    TextFont::DrawGlyph(c, x, y, xscale, yscale, angle_degrees, colour, alpha_value);
    return;
  }
  // A character that InRange rejects draws nothing.
  if (!InRange(c)) return;
  if (const CSprite* spr = GetSprite(sprite))
    spr->DrawExt(c - first, x, y, xscale, yscale, angle_degrees, colour, alpha_value);
}

void CFont::DrawGlyphColored(uint8_t c, double x, double y, double xscale, double yscale, double angle_degrees,
                             int32_t c1, int32_t c2, int32_t c3, int32_t c4, double alpha_value) const {
  if (sprite < 0) {
    TextFont::DrawGlyphColored(c, x, y, xscale, yscale, angle_degrees, c1, c2, c3, c4, alpha_value);
    return;
  }
  if (!InRange(c)) return;
  // The whole frame rectangle is drawn with the four corner colours.
  if (const CSprite* spr = GetSprite(sprite))
    spr->DrawGeneral(c - first, 0, 0, spr->GetWidth(), spr->GetHeight(), x, y, xscale, yscale, angle_degrees, c1, c2,
                     c3, c4, alpha_value);
}
