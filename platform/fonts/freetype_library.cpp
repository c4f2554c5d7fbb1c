/*
 * Keeps the one FreeType library in a function-local static, opens faces found by the font lookup,
 * and copies rendered grey glyphs into packed buffers. Each face constructor asks for the library
 * first, then looks up the file; a face stays null when the library, the lookup, the opening or
 * the sizing fails.
 */
#include "platform/fonts/freetype_library.h"

#include <algorithm>

#include "platform/fonts/font_lookup.h"

namespace platform {

namespace {

struct LibraryHolder {
  FT_Library library = nullptr;
  LibraryHolder() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  ~LibraryHolder() {
    if (library) FT_Done_FreeType(library);
  }
};

}  // namespace

FT_Library FreeTypeLibrary() {
  static LibraryHolder holder;
  return holder.library;
}

FreeTypeFace::FreeTypeFace(const std::string& family, bool bold, bool italic, int32_t pixel_size) {
  FT_Library lib = FreeTypeLibrary();
  auto file = LookupFontFile(family, bold, italic);
  if (lib == nullptr || !file) return;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, file->path.c_str(), file->face_index, &face) != 0) return;
  // The request is clamped to 1..kMaxFacePixels first: 0 becomes 1, 2000 becomes 512. When sizing
  // fails, the face just opened is released and face_ stays null.
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::clamp(pixel_size, 1, kMaxFacePixels))) != 0) {
    FT_Done_Face(face);
    return;
  }
  face_ = face;
}

FreeTypeFace::~FreeTypeFace() {
  if (face_ != nullptr) FT_Done_Face(face_);
}

bool CopyGreyBitmap(const FT_Bitmap& bitmap, int32_t& width, int32_t& height, std::vector<uint8_t>& coverage) {
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr) return false;
  width = int32_t(bitmap.width);
  height = int32_t(bitmap.rows);
  coverage.resize(size_t(width) * size_t(height));
  for (int32_t row = 0; row < height; ++row) {
    // Rows start pitch bytes apart, which may be more than width. Only width bytes of each row are
    // copied, so the coverage rows are packed.
    const uint8_t* src = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
    std::copy(src, src + width, coverage.begin() + ptrdiff_t(row) * width);
  }
  return true;
}

}  // namespace platform
