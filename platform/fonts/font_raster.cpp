/*
 * Renders single Windows-1252 bytes through a FreeType face sized from a point size at 96 dpi, and
 * reports metrics as the desktop's text calls give them: A/B/C widths, and a height that is ascent
 * plus descent. The constructor fixes the face, whether bold or italic must be synthesized, and
 * the ascent and descent. Impl::Glyph loads, transforms and renders each byte once into a map that
 * CharWidths, TextWidth and DrawChar share. DrawChar blends coverage into an 8-bit canvas, with
 * the baseline at y plus ascent.
 */
#include "platform/fonts/font_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/text/cp1252.h"
#include "platform/fonts/freetype_library.h"

namespace platform {
namespace {

// loaded is set on the first attempt even when loading fails, so a failing byte is not retried and
// keeps whatever fields were filled before the failure.
struct RGlyph {
  bool loaded = false;
  int32_t advance = 0;
  int32_t left = 0;  // from the pen to the bitmap's left edge
  int32_t top = 0;   // from the baseline up to the bitmap's top edge
  int32_t width = 0, height = 0;
  std::vector<uint8_t> coverage;
};

// A units_per_em of 0 or less counts as 2048. Rounding up subtracts a tiny epsilon so a value
// whole up to float error stays put: 1854 units at 16 ppem and 2048 per em is 14.48, giving 15.
int32_t ScaleFontUnits(int32_t units, int32_t ppem, int32_t units_per_em, bool up) {
  const double v = double(units) * ppem / (units_per_em > 0 ? units_per_em : 2048);
  return int32_t(up ? std::ceil(v - 1e-9) : std::nearbyint(v));
}

}  // namespace

struct FontRaster::Impl {
  std::unique_ptr<FreeTypeFace> owner;
  FT_Face face = nullptr;  // owner's face, null without one
  bool scalable = false;
  bool embolden = false;  // the face found lacks the bold asked for
  bool slant = false;     // the face found lacks the italic asked for
  int32_t ascent = 0, descent = 0;
  std::map<uint8_t, RGlyph> glyphs;

  // operator[] inserts a default entry; without a face it stays unloaded, so every byte has zero
  // advance and no bitmap.
  const RGlyph& Glyph(uint8_t character) {
    RGlyph& g = glyphs[character];
    if (g.loaded || face == nullptr) return g;
    g.loaded = true;
    const FT_UInt index = FT_Get_Char_Index(face, Cp1252ToUnicode(character));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (slant) {
        // In 16.16 fixed point x gains about 0.21 of y, so points above the baseline lean right.
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
        FT_Outline_Transform(&slot->outline, &shear);
      }
      // The strength is x_ppem/24 pixels in 26.6 units: at 24 ppem, 64, one pixel. The advance
      // below grows by the same amount, at least 1.
      if (embolden) FT_Outline_Embolden(&slot->outline, face->size->metrics.x_ppem * 64 / 24);
    }
    g.advance = int32_t((slot->advance.x + 32) >> 6);
    if (embolden) g.advance += std::max<int32_t>(1, face->size->metrics.x_ppem / 24);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    // left and top are set only once the bitmap is copied, so a failed copy leaves an advance with
    // no bitmap.
    if (!CopyGreyBitmap(slot->bitmap, g.width, g.height, g.coverage)) return g;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    return g;
  }
};

int32_t FontRaster::PointsToPixels(int32_t points) {
  int64_t p = points < 0 ? -int64_t(points) : int64_t(points);
  // A negative size counts by its magnitude. Adding 36/72 rounds to the nearest pixel: 8 points
  // gives (768 + 36) / 72 = 11.
  if (p == 0) return 16;  // the desktop's default height for a size of 0
  const int64_t pixels = (p * 96 + 36) / 72;
  return int32_t(std::clamp<int64_t>(pixels, 1, kMaxFacePixels));
}

FontRaster::FontRaster(const std::string& family, int32_t points, bool bold, bool italic)
    : impl_(std::make_unique<Impl>()) {
  const int32_t ppem = PointsToPixels(points);
  impl_->owner = std::make_unique<FreeTypeFace>(family, bold, italic, ppem);
  FT_Face face = impl_->owner->get();
  if (face == nullptr) return;
  impl_->face = face;
  impl_->scalable = FT_IS_SCALABLE(face);
  impl_->embolden = bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
  impl_->slant = italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  // The desktop's text metrics come from the face's Windows ascent and
  // descent when it has them, else from its general ascender and descender.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (impl_->scalable && os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    impl_->ascent = ScaleFontUnits(os2->usWinAscent, ppem, face->units_per_EM, true);
    impl_->descent = ScaleFontUnits(os2->usWinDescent, ppem, face->units_per_EM, false);
  } else {
    impl_->ascent = int32_t((face->size->metrics.ascender + 63) >> 6);
    impl_->descent = int32_t((-face->size->metrics.descender + 63) >> 6);
  }
  // Keeps the height at least 1 when the face reports none.
  if (impl_->ascent + impl_->descent < 1) impl_->ascent = ppem;
}

FontRaster::~FontRaster() = default;

int32_t FontRaster::TextHeight() const { return impl_->ascent + impl_->descent; }

bool FontRaster::CharWidths(uint8_t character, RCharWidths& widths) const {
  if (impl_->face == nullptr || !impl_->scalable) return false;
  const RGlyph& g = impl_->Glyph(character);
  // A blank glyph puts its whole advance in C. Otherwise a + b + c equals the advance.
  if (g.width == 0) {
    widths = RCharWidths{0, 0, g.advance};
  } else {
    widths.a = g.left;
    widths.b = g.width;
    widths.c = g.advance - g.left - g.width;
  }
  return true;
}

int32_t FontRaster::TextWidth(uint8_t character) const { return impl_->Glyph(character).advance; }

void FontRaster::DrawChar(uint8_t character, int32_t x, int32_t y, uint8_t* canvas, int32_t canvas_width,
                          int32_t canvas_height, uint8_t ink) const {
  const RGlyph& g = impl_->Glyph(character);
  const int32_t left = x + g.left, top = y + impl_->ascent - g.top;
  for (int32_t row = 0; row < g.height; ++row) {
    const int32_t cy = top + row;
    if (cy < 0 || cy >= canvas_height) continue;
    for (int32_t col = 0; col < g.width; ++col) {
      const int32_t cx = left + col;
      if (cx < 0 || cx >= canvas_width) continue;
      const int32_t cover = g.coverage[size_t(row) * size_t(g.width) + size_t(col)];
      if (cover == 0) continue;
      uint8_t& p = canvas[size_t(cy) * size_t(canvas_width) + size_t(cx)];
      // p moves toward ink by cover/255 of the gap, rounded to nearest. The ±127 rounds away from
      // zero along the gap: full cover lands exactly on ink.
      p = uint8_t(p + ((int32_t(ink) - p) * cover + (ink >= p ? 127 : -127)) / 255);
    }
  }
}

}  // namespace platform
