// The process's one FreeType library and the one way its faces are opened,
// shared by the game's font rasters (font_raster) and the toolkit's glyph
// cache (font_cache). The library is made on first use and released at exit;
// a holder of faces in a static calls it before making its own static, so
// the faces go first. Null when FreeType fails.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

FT_Library FreeTypeLibrary();

// The largest em, in pixels, a face is sized to; larger requests would only
// make atlases no texture can hold.
constexpr int32_t kMaxFacePixels = 512;

// The face of the font that stands for a family and style on this machine
// (through the lookup of font_lookup), sized to an em of pixel_size pixels
// (brought into 1 to kMaxFacePixels). Empty when no font is installed or the
// file cannot be opened or sized.
class FreeTypeFace {
 public:
  FreeTypeFace(const std::string& family, bool bold, bool italic, int32_t pixel_size);
  ~FreeTypeFace();
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  FT_Face get() const { return face_; }
  explicit operator bool() const { return face_ != nullptr; }

 private:
  FT_Face face_ = nullptr;
};

// Copies the 8-bit grey bitmap of a rendered glyph, row by row, into
// coverage (width times height values); false, with nothing copied, for any
// other kind of bitmap.
bool CopyGreyBitmap(const FT_Bitmap& bitmap, int32_t& width, int32_t& height, std::vector<uint8_t>& coverage);

}  // namespace platform
