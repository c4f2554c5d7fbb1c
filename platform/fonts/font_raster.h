// A desktop font rasterised through FreeType: the face a family name stands
// for on this machine (through the fontconfig lookup of font_lookup), at a size in
// points on a 96 dpi screen, with the metrics a desktop canvas reports (cell
// height, A, B, C widths, text widths) and greyscale drawing of single
// Windows-1252 characters into an 8-bit canvas.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

struct RCharWidths {
  int32_t a = 0;  // from the pen to the ink's left edge
  int32_t b = 0;  // ink width
  int32_t c = 0;  // from the ink's right edge to the next pen position
};

class FontRaster {
 public:
  // Opens the best installed match; without any font on the machine the
  // raster has no face and every measure is 0.
  FontRaster(const std::string& family, int32_t points, bool bold, bool italic);
  ~FontRaster();
  FontRaster(const FontRaster&) = delete;
  FontRaster& operator=(const FontRaster&) = delete;

  // Ascent plus descent in pixels: the height of every line of text.
  int32_t TextHeight() const;
  // False when the face is not scalable (then only TextWidth applies).
  bool CharWidths(uint8_t character, RCharWidths& widths) const;
  int32_t TextWidth(uint8_t character) const;
  // Composites the character, pen at x and line top at y, into a canvas of
  // 8-bit values: each pixel moves towards `ink` by the glyph's coverage.
  // Everything outside the canvas is clipped.
  void DrawChar(uint8_t character, int32_t x, int32_t y, uint8_t* canvas, int32_t canvas_width,
                int32_t canvas_height, uint8_t ink) const;

  // Pixel size of the em for a point size at 96 dpi (0 and absurd sizes are
  // brought into a range the rasteriser handles).
  static int32_t PointsToPixels(int32_t points);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
