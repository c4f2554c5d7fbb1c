/*
 * Reads a font record from the game data into a CFont, always starting from the defaults so that
 * nothing from an earlier load survives.
 */
#include "core/font_class.h"

#include "core/support_stream.h"

void CFont::Reset() { *this = CFont(); }

bool CFont::LoadFromStream(CStream& s) {
  Reset();
  try {
    // Any version other than 800 fails before anything more is read, leaving the font at its
    // defaults.
    if (s.ReadInteger() != 800) return false;
    name = s.ReadString();
    size = s.ReadInteger();
    bold = s.ReadBoolean();
    italic = s.ReadBoolean();
    first = s.ReadInteger();
    last = s.ReadInteger();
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
    if (w < 0 || h < 0) return false;
    uint64_t need = uint64_t(w) * uint64_t(h);
    size_t block = n > 0 ? size_t(n) : 0;
    // For example, w = 4 and h = 2 need 8 bytes: a block of 10 copies the first 8 and then skips
    // all 10, while a block of 6, or one longer than what remains, fails.
    if (block > s.Remaining() || block < need) return false;
    atlas_width = w;
    atlas_height = h;
    alpha.assign(s.Data() + s.Position(), s.Data() + s.Position() + need);
    s.Skip(block);
  } catch (const EStreamError&) {
    return false;
  }
  return true;
}
