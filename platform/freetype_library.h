// The process's one FreeType library, shared by the game's font rasters
// (font_raster) and the toolkit's glyph cache (font_cache). Made on first
// use and released at exit; a holder of faces in a static calls it before
// making its own static, so the faces go first. Null when FreeType fails.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

namespace platform {

FT_Library FreeTypeLibrary();

}  // namespace platform
